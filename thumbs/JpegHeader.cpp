#include "thumbs/JpegHeader.h"

#include "thumbs/ByteReader.h"

#include <QDate>
#include <QTime>

#include <libexif/exif-data.h>

#include <memory>
#include <optional>

namespace galerix::thumbs {

namespace {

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
bool readFrame(const JpegSegment &segment, JpegLayout &frame)
{
    const ByteReader body(segment.body);
    const qsizetype bodySize = segment.body.size();
    if (!decodable(segment.marker) || bodySize < 6)
        return false;
    const int precision = body.u8(0);
    frame.height = body.u16(1);
    frame.width = body.u16(3);
    frame.components = body.u8(5);
    if (precision != 8 || frame.width == 0 || frame.height == 0
        || (frame.components != 1 && frame.components != 3 && frame.components != 4)
        || bodySize < 6 + 3 * frame.components)
        return false;
    int maxH = 1, maxV = 1, blocks = 0;
    for (int i = 0; i < frame.components; ++i) {
        const uchar sampling = body.u8(6 + 3 * i + 1);
        const int h = sampling >> 4, v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return false;
        maxH = qMax(maxH, h);
        maxV = qMax(maxV, v);
        blocks += h * v;
    }
    frame.samplesPerPixel = double(blocks) / (maxH * maxV);
    frame.wholeFrame = progressive(segment.marker);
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

bool readJpegHeader(int fd, PictureFacts &facts, JpegLayout *layout, PictureMetadata *metadata)
{
    PictureFacts found;
    JpegLayout frame;
    int orientation = 1;
    bool haveFrame = false, haveExif = false;
    // A header libvips must read instead: with metadata asked for, the walk
    // goes on to the first scan for it.
    bool refused = false;
    std::optional<JpegMetadataCollector> collector;
    if (metadata)
        collector.emplace(*metadata);
    const bool reachedScan = walkJpegSegments(fd, [&](const JpegSegment &segment) {
        const uchar marker = segment.marker;
        const QByteArrayView body = segment.body;
        if (marker == 0xDA) {
            if (!haveFrame || body.isEmpty())
                return false;
            // A first scan of fewer components than the frame means more scans follow.
            frame.wholeFrame = frame.wholeFrame || uchar(body[0]) < frame.components;
            return true;
        }
        if (collector)
            collector->take(segment);
        if (marker == 0xE1 && !haveExif && body.size() > 4 && body.startsWith("Exif")) {
            // Only the first such block counts, even when libexif cannot read it.
            haveExif = true;
            orientation = readExif(reinterpret_cast<const uchar *>(body.data()), body.size(), found);
            if (orientation == UnsureOrientation)
                refused = true;
        } else if (isFrameHeader(marker)) {
            if (haveFrame || !readFrame(segment, frame))
                refused = true;
            haveFrame = true;
        }
        return !refused || metadata;
    });
    if (!reachedScan || refused)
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
