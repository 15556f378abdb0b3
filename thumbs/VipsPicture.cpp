#include "thumbs/VipsPicture.h"

#include "thumbs/JpegHeader.h"
#include "thumbs/PictureLayout.h"
#include "thumbs/PictureMetadata.h"

#include <vips/vips.h>

// After vips.h, which it needs first.
#include <vips/vector.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace galerix::thumbs {

namespace {

struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using SourcePtr = std::unique_ptr<VipsSource, Unref>;
using ImagePtr = std::unique_ptr<VipsImage, Unref>;

// Each attempt reads from the start: the descriptor's offset is shared with
// the source libvips makes of it.
SourcePtr sourceAtStart(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return nullptr;
    return SourcePtr(vips_source_new_from_descriptor(fd));
}

// The global error buffer would only grow with texts nobody reads: problems
// carry their own translated reasons.
bool failed()
{
    vips_error_clear();
    return false;
}

// Most refusals come before libvips is even started: its error buffer is
// cleared where one of its calls failed.
bool refuse(Refusal *why, Refusal reason)
{
    if (why)
        *why = reason;
    return false;
}

// Never more than the magic numbers: a file of ten gigabytes is told as
// quickly as one of ten bytes.
QByteArray firstBytes(int fd)
{
    QByteArray bytes(SniffBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

qint64 fileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
}

using Loader = int (*)(VipsSource *, VipsImage **, ...);

Loader loaderOf(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Jpeg: return vips_jpegload_source;
    case PictureKind::Gif: return vips_gifload_source;
    case PictureKind::Png: return vips_pngload_source;
    case PictureKind::Webp: return vips_webpload_source;
    case PictureKind::Tiff: return vips_tiffload_source;
    case PictureKind::Heif: return vips_heifload_source;
    case PictureKind::Unknown: break;
    }
    return nullptr;
}

// The header by the kind's own loader; no other loader ever sees the file.
ImagePtr openHeader(int fd, PictureKind kind, bool heifThumbnail = false)
{
    const Loader loader = loaderOf(kind);
    const SourcePtr source = sourceAtStart(fd);
    VipsImage *image = nullptr;
    if (!loader || !source)
        return nullptr;
    const int status = heifThumbnail ? vips_heifload_source(source.get(), &image, "thumbnail", TRUE, nullptr)
                                     : loader(source.get(), &image, nullptr);
    if (status != 0)
        return failed(), nullptr;
    return ImagePtr(image);
}

bool isInterlaced(VipsImage *image)
{
    int interlaced = 0;
    return vips_image_get_typeof(image, "interlaced") != 0
        && vips_image_get_int(image, "interlaced", &interlaced) == 0 && interlaced != 0;
}

PictureLayout jpegLayout(const JpegLayout &frame)
{
    PictureLayout layout;
    layout.kind = PictureKind::Jpeg;
    layout.width = frame.width;
    layout.height = frame.height;
    layout.pixelBytes = frame.components;
    layout.shrinkOnLoad = true;
    // Two bytes a coefficient, one coefficient a sample.
    if (frame.wholeFrame)
        layout.wholeBytes = qint64(double(frame.width) * frame.height * frame.samplesPerPixel * 2);
    return layout;
}

// GIF and WebP loaders read the whole file into memory before anything else.
bool readWhole(PictureKind kind)
{
    return kind == PictureKind::Gif || kind == PictureKind::Webp;
}

// What decoding the picture asks, from its own headers and from its loader's
// reading of them (`header`).
PictureLayout layoutOf(int fd, QByteArrayView first, PictureKind kind, VipsImage *header)
{
    if (kind == PictureKind::Jpeg) {
        PictureFacts ignored;
        JpegLayout frame;
        if (readJpegHeader(fd, ignored, &frame))
            return jpegLayout(frame);
    }
    PictureLayout layout;
    layout.kind = kind;
    layout.width = vips_image_get_width(header);
    layout.height = vips_image_get_height(header);
    layout.pixelBytes
        = qint64(vips_image_get_bands(header)) * qint64(vips_format_sizeof(vips_image_get_format(header)));
    const double pixels = double(layout.width) * double(layout.height);
    const qint64 file = readWhole(kind) ? fileSize(fd) : 0;
    switch (kind) {
    case PictureKind::Jpeg: // headers only libvips could read: assume the worst
        layout.shrinkOnLoad = true;
        if (isInterlaced(header))
            layout.wholeBytes = qint64(pixels * 2 * double(layout.pixelBytes));
        break;
    case PictureKind::Gif: layout.wholeBytes = qint64(pixels * FrameBytesPerPixel) + file; break;
    case PictureKind::Webp:
        // A simple lossy WebP decodes already shrunk; lossless ones, and
        // those with alpha or frames, go through a canvas of full size.
        layout.shrinkOnLoad = first.size() >= 16 && first.sliced(12, 4) == "VP8 ";
        layout.wholeBytes = (layout.shrinkOnLoad ? 0 : qint64(pixels * FrameBytesPerPixel)) + file;
        break;
    case PictureKind::Png:
        if (isInterlaced(header))
            layout.wholeBytes = qint64(pixels * double(layout.pixelBytes));
        break;
    case PictureKind::Tiff:
        if (!readTiffBlocks(fd, layout))
            layout.blockRows = layout.height; // a directory libtiff alone reads: assume one strip
        break;
    case PictureKind::Heif:
        if (const ImagePtr small = openHeader(fd, kind, true)) {
            layout.thumbWidth = vips_image_get_width(small.get());
            layout.thumbHeight = vips_image_get_height(small.get());
        }
        break;
    case PictureKind::Unknown: break;
    }
    return layout;
}

// "2021:05:04 10:20:30 (2021:05:04 10:20:30, ASCII, 20 components, 20 bytes)":
// the camera's own text comes first.
bool readTaken(VipsImage *image, const char *field, PictureFacts &facts)
{
    if (vips_image_get_typeof(image, field) == 0)
        return false;
    const char *text = nullptr;
    if (vips_image_get_string(image, field, &text) != 0 || !text)
        return failed();
    return setTakenFromExif(QByteArrayView(text, qstrlen(text)), facts);
}

bool isJpegName(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    const QByteArray extension = name.sliced(dot + 1).toByteArray().toLower();
    return extension == "jpg" || extension == "jpeg";
}

// libvips' warnings, counted on the thread that gets them.
thread_local int threadWarnings = 0;

// A damaged picture becomes a problem with its own text; libvips' warnings
// would only repeat it on standard error.
void countWarning(const gchar *, GLogLevelFlags level, const gchar *, gpointer)
{
    if (level & G_LOG_LEVEL_WARNING)
        ++threadWarnings;
}

// sRGB (or grey), 8 bits, whatever the picture came in.
ImagePtr toSrgb(ImagePtr image)
{
    VipsImage *out = nullptr;
    if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0) {
        if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "depth", 8, nullptr) == 0)
            image.reset(out);
        else
            vips_error_clear(); // a broken profile: treat the picture as if it had none
    }
    const VipsInterpretation kind = vips_image_guess_interpretation(image.get());
    if (kind != VIPS_INTERPRETATION_sRGB && kind != VIPS_INTERPRETATION_B_W) {
        if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
            return failed(), nullptr;
        image.reset(out);
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
        if (vips_cast_uchar(image.get(), &out, nullptr) != 0)
            return failed(), nullptr;
        image.reset(out);
    }
    return image;
}

// The memory that the pictures being decoded hold, shared by all threads:
// each decode waits until its share fits beside the others'.
class DecodeShare
{
public:
    explicit DecodeShare(qint64 bytes)
        : m_bytes(bytes)
    {
        std::unique_lock lock(mutex());
        condition().wait(lock, [this] { return inUse() + m_bytes <= DecodeMemory; });
        inUse() += m_bytes;
    }
    ~DecodeShare()
    {
        {
            std::lock_guard lock(mutex());
            inUse() -= m_bytes;
        }
        condition().notify_all();
    }
    DecodeShare(const DecodeShare &) = delete;
    DecodeShare &operator=(const DecodeShare &) = delete;

private:
    static std::mutex &mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static std::condition_variable &condition()
    {
        static std::condition_variable instance;
        return instance;
    }
    static qint64 &inUse()
    {
        static qint64 bytes = 0;
        return bytes;
    }

    qint64 m_bytes;
};

// A picture as its own loader reads its header, and what decoding it takes.
struct Measured
{
    PictureKind kind = PictureKind::Unknown;
    ImagePtr header;
    PictureLayout layout;
};

// The metadata blocks libvips keeps with a header it has read.
void takeBlocks(VipsImage *image, PictureMetadata &metadata)
{
    const auto blob = [&](const char *field, QByteArray &bytes) {
        const void *data = nullptr;
        size_t length = 0;
        if (vips_image_get_typeof(image, field) != 0
            && vips_image_get_blob(image, field, &data, &length) == 0)
            bytes = QByteArray(static_cast<const char *>(data), qsizetype(length));
    };
    blob(VIPS_META_XMP_NAME, metadata.xmp);
    blob(VIPS_META_IPTC_NAME, metadata.iptc);
    blob(VIPS_META_EXIF_NAME, metadata.exif);
    metadata.iptc = iptcFromLoaderBlock(metadata.iptc);
}

// Refusal::None and the measure, or why the picture is not read at all. A
// plain JPEG's own headers are measure enough when libvips' reading of them
// is not `wanted`.
Refusal measure(int fd, Measured &measured, bool wanted)
{
    const QByteArray first = firstBytes(fd);
    measured.kind = sniffKind(first);
    if (measured.kind == PictureKind::Unknown)
        return Refusal::NotPicture;
    if (readWhole(measured.kind) && fileSize(fd) > DecodeMemory)
        return Refusal::TooLarge;
    PictureFacts ignored;
    JpegLayout frame;
    if (!wanted && measured.kind == PictureKind::Jpeg && readJpegHeader(fd, ignored, &frame)) {
        measured.layout = jpegLayout(frame);
        return Refusal::None;
    }
    ensureVips();
    measured.header = openHeader(fd, measured.kind);
    if (!measured.header)
        return Refusal::NotPicture;
    measured.layout = layoutOf(fd, first, measured.kind, measured.header.get());
    return Refusal::None;
}

// The thumbnail itself: the decoding, upright and in sRGB, and its file.
Refusal decode(int fd, PictureKind kind, int box, Thumbnail &thumbnail)
{
    const SourcePtr source = sourceAtStart(fd);
    if (!source)
        return Refusal::Damaged;
    // libvips picks its loader again by itself: it must be the one measured.
    const char *loader = vips_foreign_find_load_source(source.get());
    if (!loader || !g_str_has_prefix(loader, loaderClass(kind)))
        return Refusal::NotPicture;
    VipsImage *shrunk = nullptr;
    // Strict: a JPEG cut short and closed with an end marker, or missing its
    // data altogether, decodes "fine" into grey otherwise; its decoder only warns.
    if (vips_thumbnail_source(source.get(), &shrunk, box, "height", box, "size", VIPS_SIZE_DOWN,
                              "option_string", "fail_on=warning", nullptr)
        != 0)
        return Refusal::Damaged;
    ImagePtr image = toSrgb(ImagePtr(shrunk));
    if (!image)
        return Refusal::Damaged;
    void *buffer = nullptr;
    size_t length = 0;
    const bool png = vips_image_hasalpha(image.get());
    const int status = png
        ? vips_pngsave_buffer(image.get(), &buffer, &length, "strip", TRUE, nullptr)
        : vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 85, "strip", TRUE, nullptr);
    const std::unique_ptr<void, decltype(&g_free)> saved(buffer, g_free);
    const int width = vips_image_get_width(image.get()), height = vips_image_get_height(image.get());
    // libvips checks libjpeg's warnings before each band of rows it decodes:
    // those about the last band only come, as a warning of its own, when the
    // decoder closes here.
    const int warnings = threadWarnings;
    image.reset();
    if (status != 0 || (kind == PictureKind::Jpeg && threadWarnings != warnings))
        return Refusal::Damaged;
    thumbnail.png = png;
    thumbnail.bytes = QByteArray(static_cast<const char *>(buffer), qsizetype(length));
    thumbnail.width = width;
    thumbnail.height = height;
    return Refusal::None;
}

} // namespace

void ensureVips()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("galerix") != 0)
            vips_error_clear();
        // Only the loaders of the listed picture types may read a file anyone
        // may have put in a folder: never the text, matrix or raw ones that
        // make a picture of anything, nor those libvips does not vouch for.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (PictureKind kind : {PictureKind::Jpeg, PictureKind::Gif, PictureKind::Png, PictureKind::Webp,
                                 PictureKind::Tiff, PictureKind::Heif})
            vips_operation_block_set(loaderClass(kind), FALSE);
        vips_block_untrusted_set(TRUE);
        // One picture per worker thread; nothing is read twice in a run.
        vips_cache_set_max(0);
        vips_concurrency_set(1);
        // Without its cache every thumbnail builds and frees its own vector
        // code, and orc frees that code unsafely when threads do it at once:
        // a tree of albums, thread pool after thread pool, crashed in
        // orc_code_free. The plain C paths give the same pixels.
        vips_vector_set_enabled(FALSE);
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), countWarning,
                          nullptr);
    });
}

bool readHeader(int fd, const QByteArrayView &name, PictureFacts &facts, Refusal *why,
                PictureMetadata *metadata)
{
    PictureFacts found;
    JpegLayout frame;
    if (isJpegName(name) && readJpegHeader(fd, found, &frame, metadata)) {
        if (decodeMemory(jpegLayout(frame), 0) > DecodeMemory)
            return refuse(why, Refusal::TooLarge);
        facts.takeHeader(found);
        return true;
    }
    Measured measured;
    if (const Refusal refusal = measure(fd, measured, true); refusal != Refusal::None)
        return refuse(why, refusal);
    // Never decoded here, but a picture that no box can make small enough
    // is no picture the page can tell anything about.
    if (decodeMemory(measured.layout, 0) > DecodeMemory)
        return refuse(why, Refusal::TooLarge);
    VipsImage *image = measured.header.get();
    if (metadata && image)
        takeBlocks(image, *metadata);
    const bool swap = vips_image_get_orientation_swap(image);
    found.readable = true;
    found.width = swap ? vips_image_get_height(image) : vips_image_get_width(image);
    found.height = swap ? vips_image_get_width(image) : vips_image_get_height(image);
    if (!readTaken(image, "exif-ifd2-DateTimeOriginal", found))
        readTaken(image, "exif-ifd0-DateTime", found);
    facts.takeHeader(found);
    return true;
}

bool makeThumbnail(int fd, int box, Thumbnail &thumbnail, Refusal *why)
{
    Measured measured;
    if (const Refusal refusal = measure(fd, measured, false); refusal != Refusal::None)
        return refuse(why, refusal);
    const qint64 memory = decodeMemory(measured.layout, box);
    if (memory > DecodeMemory)
        return refuse(why, Refusal::TooLarge);
    measured.header.reset();
    ensureVips();
    const DecodeShare share(memory);
    if (const Refusal refusal = decode(fd, measured.kind, box, thumbnail); refusal != Refusal::None)
        return failed(), refuse(why, refusal);
    return true;
}

bool readMetadataBlocks(int fd, PictureMetadata &metadata)
{
    const PictureKind kind = sniffKind(firstBytes(fd));
    if (kind == PictureKind::Unknown || (readWhole(kind) && fileSize(fd) > DecodeMemory))
        return false;
    ensureVips();
    const ImagePtr image = openHeader(fd, kind);
    if (!image)
        return false;
    takeBlocks(image.get(), metadata);
    failed();
    return true;
}

PictureMetadata readPictureMetadata(int fd)
{
    uchar start[2] = {};
    if (::pread(fd, start, 2, 0) == 2 && start[0] == 0xFF && start[1] == 0xD8)
        return readJpegMetadata(fd);
    PictureMetadata metadata;
    readMetadataBlocks(fd, metadata);
    return metadata;
}

} // namespace galerix::thumbs
