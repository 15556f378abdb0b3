#include "thumbs/JpegHeader.h"

#include "thumbs/Captions.h"

#include <QDate>
#include <QTime>

#include <libexif/exif-data.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace galerix::thumbs {

namespace {

// Most headers fit the first read; a camera's EXIF block (with its own
// small preview, up to 64 KiB) takes a second one.
constexpr qsizetype FirstRead = 16 * 1024;
constexpr qsizetype MaxHeader = 4 * 1024 * 1024;

// The bytes of the file's start, read as the walk needs them.
class HeadBytes
{
public:
    explicit HeadBytes(int fd)
        : m_fd(fd)
    {
    }

    // Whether [0, end) is read; false past the end of the file or the limit.
    bool ensure(qsizetype end)
    {
        if (end <= m_bytes.size())
            return true;
        if (end > MaxHeader || m_atEnd)
            return false;
        const qsizetype want = qMin(MaxHeader, qMax(end + 4096, qMax(FirstRead, 2 * m_bytes.size())));
        const qsizetype had = m_bytes.size();
        m_bytes.resize(want);
        qsizetype got = had;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_bytes.data() + got, size_t(want - got), off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_atEnd = true;
                break;
            }
            got += n;
        }
        m_bytes.resize(got);
        return end <= got;
    }

    uchar at(qsizetype i) const { return uchar(m_bytes[i]); }
    int be16(qsizetype i) const { return (at(i) << 8) | at(i + 1); }
    const uchar *data(qsizetype i) const { return reinterpret_cast<const uchar *>(m_bytes.constData()) + i; }

private:
    int m_fd;
    QByteArray m_bytes;
    bool m_atEnd = false;
};

bool isFrameHeader(uchar marker)
{
    // SOF0..SOF15 but DHT, JPG and DAC, which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The frame kinds libjpeg-turbo decodes: baseline, extended, progressive,
// and their arithmetic-coded twins.
bool decodable(uchar marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

bool progressive(uchar marker)
{
    return marker == 0xC2 || marker == 0xCA;
}

struct ExifFree
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

const ExifEntry *entryIn(ExifData *exif, ExifIfd ifd, ExifTag tag)
{
    return exif->ifd[ifd] ? exif_content_get_entry(exif->ifd[ifd], tag) : nullptr;
}

bool takenFrom(const ExifEntry *entry, PictureFacts &facts)
{
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data)
        return false;
    return setTakenFromExif(
        QByteArrayView(reinterpret_cast<const char *>(entry->data), qsizetype(entry->size)), facts);
}

// libvips reads the orientation after libexif's fix has made a SHORT of any
// whole number (keeping its low 16 bits), as text from which it takes the
// leading number.
constexpr int UnsureOrientation = 0;
int orientationOf(const ExifEntry *entry, ExifByteOrder order)
{
    if (!entry)
        return 1;
    if (!entry->data || entry->components == 0 || entry->components >= 10
        || entry->size < exif_format_get_size(entry->format))
        return UnsureOrientation;
    quint16 value = 0;
    switch (entry->format) {
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_SBYTE: value = entry->data[0]; break;
    case EXIF_FORMAT_SHORT: value = exif_get_short(entry->data, order); break;
    case EXIF_FORMAT_SSHORT: value = quint16(exif_get_sshort(entry->data, order)); break;
    case EXIF_FORMAT_LONG: value = quint16(exif_get_long(entry->data, order)); break;
    case EXIF_FORMAT_SLONG: value = quint16(exif_get_slong(entry->data, order)); break;
    default: return UnsureOrientation; // text or fractions: read libvips' own way
    }
    return value >= 1 && value <= 8 ? value : 1;
}

// The orientation (1 when missing or out of range, as libvips takes it) and
// the time taken, from the block that starts "Exif"; UnsureOrientation when
// only libvips can tell.
int readExif(const uchar *block, qsizetype size, PictureFacts &facts)
{
    const std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
    if (!exif)
        return UnsureOrientation;
    // Loaded with libvips' options, so that both see the same tags. (libvips
    // then runs libexif's whole fix, which costs ten times the loading; the
    // two tags read here come out of it as orientationOf and takenFrom read them.)
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), block, unsigned(size));

    const int orientation = orientationOf(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION),
                                          exif_data_get_byte_order(exif.get()));
    if (!takenFrom(entryIn(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), facts))
        takenFrom(entryIn(exif.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME), facts);
    return orientation;
}

// The frame header's size, components and their sampling; false for a frame
// libvips would refuse.
bool readFrame(const HeadBytes &head, qsizetype body, qsizetype bodySize, uchar marker, JpegLayout &frame)
{
    if (!decodable(marker) || bodySize < 6)
        return false;
    const int precision = head.at(body);
    frame.height = head.be16(body + 1);
    frame.width = head.be16(body + 3);
    frame.components = head.at(body + 5);
    if (precision != 8 || frame.width == 0 || frame.height == 0
        || (frame.components != 1 && frame.components != 3 && frame.components != 4)
        || bodySize < 6 + 3 * frame.components)
        return false;
    int maxH = 1, maxV = 1, blocks = 0;
    for (int i = 0; i < frame.components; ++i) {
        const uchar sampling = head.at(body + 6 + 3 * i + 1);
        const int h = sampling >> 4, v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return false;
        maxH = qMax(maxH, h);
        maxV = qMax(maxV, v);
        blocks += h * v;
    }
    frame.samplesPerPixel = double(blocks) / (maxH * maxV);
    frame.wholeFrame = progressive(marker);
    return true;
}

} // namespace

bool setTakenFromExif(QByteArrayView text, PictureFacts &facts)
{
    // A page of thousands of photos parses thousands of these: by hand, not
    // through QDateTime's general parser and the time zone it consults.
    if (text.size() < 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return false;
    bool ok = true;
    const auto number = [&](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                ok = false;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!ok || !date.isValid() || !QTime::isValid(hour, minute, second))
        return false;
    facts.hasTaken = true;
    facts.takenDate = date;
    facts.takenTime = QTime(hour, minute, second);
    return true;
}

namespace {

constexpr QByteArrayView XmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr QByteArrayView PhotoshopSignature("Photoshop 3.0\0", 14);

bool startsWith(const HeadBytes &head, qsizetype body, qsizetype bodySize, QByteArrayView signature)
{
    return bodySize >= signature.size()
        && std::memcmp(head.data(body), signature.data(), size_t(signature.size())) == 0;
}

// The XMP packet (the first), the IPTC records (from every Photoshop segment,
// whose resources may be split among several) and the EXIF block (the first).
void collectMetadata(const HeadBytes &head, uchar marker, qsizetype body, qsizetype bodySize,
                     QByteArray &photoshop, PictureMetadata &metadata)
{
    const auto bytesFrom = [&](qsizetype skip) {
        return QByteArray(reinterpret_cast<const char *>(head.data(body + skip)), bodySize - skip);
    };
    if (marker == 0xE1 && metadata.xmp.isEmpty() && startsWith(head, body, bodySize, XmpSignature)) {
        metadata.xmp = bytesFrom(XmpSignature.size());
    } else if (marker == 0xE1 && metadata.exif.isEmpty() && startsWith(head, body, bodySize, "Exif")) {
        metadata.exif = bytesFrom(0);
    } else if (marker == 0xED && startsWith(head, body, bodySize, PhotoshopSignature)) {
        photoshop += bytesFrom(PhotoshopSignature.size());
        metadata.iptc = iptcFromPhotoshop(photoshop);
    }
}

} // namespace

bool readJpegHeader(int fd, PictureFacts &facts, JpegLayout *layout, PictureMetadata *metadata)
{
    HeadBytes head(fd);
    if (!head.ensure(4) || head.at(0) != 0xFF || head.at(1) != 0xD8)
        return false;
    PictureFacts found;
    JpegLayout frame;
    int orientation = 1;
    bool haveFrame = false, haveExif = false;
    // A header libvips must read instead: with metadata asked for, the walk
    // goes on to the first scan for it.
    bool refused = false;
    QByteArray photoshop;
    qsizetype pos = 2;
    // libjpeg reads every marker up to the first scan, and libvips takes the
    // EXIF block from among them wherever it stands.
    for (;;) {
        // A marker: one or more 0xFF, then its code.
        if (!head.ensure(pos + 2) || head.at(pos) != 0xFF)
            return false;
        while (head.at(pos + 1) == 0xFF) {
            if (!head.ensure(++pos + 2))
                return false;
        }
        const uchar marker = head.at(pos + 1);
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD9 || marker == 0xD8)
            return false; // the end of the picture, or a second start, before any scan
        if (!head.ensure(pos + 2))
            return false;
        const int length = head.be16(pos);
        if (length < 2 || !head.ensure(pos + length))
            return false;
        const qsizetype body = pos + 2;
        const qsizetype bodySize = length - 2;
        if (marker == 0xDA) {
            if (!haveFrame || bodySize < 1)
                return false;
            // A first scan of fewer components than the frame means more scans follow.
            frame.wholeFrame = frame.wholeFrame || head.at(body) < frame.components;
            break;
        }
        if (metadata)
            collectMetadata(head, marker, body, bodySize, photoshop, *metadata);
        if (marker == 0xE1 && !haveExif && bodySize > 4 && std::memcmp(head.data(body), "Exif", 4) == 0) {
            // Only the first such block counts, even when libexif cannot read it.
            haveExif = true;
            orientation = readExif(head.data(body), bodySize, found);
            if (orientation == UnsureOrientation)
                refused = true;
        } else if (isFrameHeader(marker)) {
            if (haveFrame || !readFrame(head, body, bodySize, marker, frame))
                refused = true;
            haveFrame = true;
        }
        if (refused && !metadata)
            return false;
        pos += length;
    }
    if (refused)
        return false;
    const bool swap = orientation >= 5;
    found.readable = true;
    found.width = swap ? frame.height : frame.width;
    found.height = swap ? frame.width : frame.height;
    facts.takeHeader(found);
    if (layout)
        *layout = frame;
    return true;
}

} // namespace galerix::thumbs
