#include "thumbs/VipsPicture.h"

#include "thumbs/JpegHeader.h"

#include <QDateTime>

#include <vips/vips.h>

#include <unistd.h>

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

using Loader = int (*)(VipsSource *, VipsImage **, ...);

Loader loaderFor(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return nullptr;
    const QByteArray extension = name.sliced(dot + 1).toByteArray().toLower();
    if (extension == "jpg" || extension == "jpeg" || extension == "jpe")
        return vips_jpegload_source;
    if (extension == "gif")
        return vips_gifload_source;
    if (extension == "png")
        return vips_pngload_source;
    if (extension == "webp")
        return vips_webpload_source;
    if (extension == "tif" || extension == "tiff")
        return vips_tiffload_source;
    return nullptr;
}

ImagePtr openHeader(int fd, QByteArrayView name)
{
    if (Loader loader = loaderFor(name)) {
        VipsImage *image = nullptr;
        if (SourcePtr source = sourceAtStart(fd); source && loader(source.get(), &image, nullptr) == 0)
            return ImagePtr(image);
        vips_error_clear();
    }
    SourcePtr source = sourceAtStart(fd);
    if (!source)
        return nullptr;
    return ImagePtr(vips_image_new_from_source(source.get(), "", nullptr));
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

void silence(const gchar *, GLogLevelFlags, const gchar *, gpointer) { }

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

} // namespace

void ensureVips()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("galerix") != 0)
            vips_error_clear();
        // Loaders libvips does not vouch for (ImageMagick and the like) stay
        // away from files anyone may have put in a folder.
        vips_block_untrusted_set(TRUE);
        // One picture per worker thread; nothing is read twice in a run.
        vips_cache_set_max(0);
        vips_concurrency_set(1);
        // A damaged picture becomes a problem with its own text; libvips'
        // warnings would only repeat it on standard error.
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), silence, nullptr);
    });
}

bool readHeader(int fd, const QByteArrayView &name, PictureFacts &facts)
{
    if (isJpegName(name) && readJpegHeader(fd, facts))
        return true;
    ensureVips();
    const ImagePtr image = openHeader(fd, name);
    if (!image)
        return failed();
    const bool swap = vips_image_get_orientation_swap(image.get());
    facts.readable = true;
    facts.width = swap ? vips_image_get_height(image.get()) : vips_image_get_width(image.get());
    facts.height = swap ? vips_image_get_width(image.get()) : vips_image_get_height(image.get());
    if (!readTaken(image.get(), "exif-ifd2-DateTimeOriginal", facts))
        readTaken(image.get(), "exif-ifd0-DateTime", facts);
    return true;
}

bool makeThumbnail(int fd, int box, Thumbnail &thumbnail)
{
    ensureVips();
    const SourcePtr source = sourceAtStart(fd);
    if (!source)
        return false;
    VipsImage *shrunk = nullptr;
    // A cut-short JPEG would otherwise come out with a grey lower part.
    if (vips_thumbnail_source(source.get(), &shrunk, box, "height", box, "size", VIPS_SIZE_DOWN, "option_string",
                              "fail_on=truncated", nullptr)
        != 0)
        return failed();
    const ImagePtr image = toSrgb(ImagePtr(shrunk));
    if (!image)
        return false;
    void *buffer = nullptr;
    size_t length = 0;
    thumbnail.png = vips_image_hasalpha(image.get());
    const int status = thumbnail.png
        ? vips_pngsave_buffer(image.get(), &buffer, &length, "strip", TRUE, nullptr)
        : vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 85, "strip", TRUE, nullptr);
    if (status != 0)
        return failed();
    thumbnail.bytes = QByteArray(static_cast<const char *>(buffer), qsizetype(length));
    g_free(buffer);
    thumbnail.width = vips_image_get_width(image.get());
    thumbnail.height = vips_image_get_height(image.get());
    return true;
}

} // namespace galerix::thumbs
