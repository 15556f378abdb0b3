#include "thumbs/PictureLayout.h"

#include "thumbs/ByteReader.h"
#include "thumbs/PictureMetadata.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace galerix::thumbs {

namespace {

bool startsWith(QByteArrayView bytes, QByteArrayView magic, qsizetype at = 0)
{
    return bytes.size() >= at + magic.size() && bytes.sliced(at, magic.size()) == magic;
}

// libvips' own test: a first box of a sane size, "ftyp" and a known brand.
bool isHeif(QByteArrayView first)
{
    if (first.size() < 12)
        return false;
    const quint32 boxSize = ByteReader(first).u32(0);
    if (boxSize > 2048 || boxSize % 4 != 0)
        return false;
    static constexpr const char *Brands[] = {"ftypheic", "ftypheix", "ftyphevc", "ftypheim", "ftypheis",
                                             "ftyphevm", "ftyphevs", "ftypmif1", "ftypmsf1", "ftypavif"};
    return std::any_of(std::begin(Brands), std::end(Brands),
                       [&](const char *brand) { return startsWith(first, QByteArrayView(brand, 8), 4); });
}

// Sizes multiply past what 64 bits hold (a TIFF may claim 2^32 x 2^32):
// the estimate counts in doubles and saturates.
qint64 saturated(double bytes)
{
    return bytes >= 9e18 ? qint64(9e18) : qint64(bytes);
}

// libvips' shrink while loading: libjpeg's 1/2, 1/4 or 1/8 leaving at least
// a halving for the final resize, or libwebp's any factor.
double loadShrink(const PictureLayout &layout, int box)
{
    const double shrink = std::max(1.0, double(std::max(layout.width, layout.height)) / box);
    if (layout.kind != PictureKind::Jpeg)
        return shrink;
    return shrink >= 16 ? 8 : shrink >= 8 ? 4 : shrink >= 4 ? 2 : 1;
}

// The rows of the loaded picture that the shrinking pipeline holds.
double pipelineBytes(double width, double height, qint64 pixelBytes)
{
    return width * pixelBytes * std::min(double(PipelineRows), height + 16);
}

} // namespace

PictureKind sniffKind(QByteArrayView first)
{
    if (startsWith(first, "\xFF\xD8\xFF"))
        return PictureKind::Jpeg;
    if (startsWith(first, "GIF8"))
        return PictureKind::Gif;
    if (startsWith(first, "\x89PNG\r\n\x1A\n"))
        return PictureKind::Png;
    if (startsWith(first, "RIFF") && startsWith(first, "WEBP", 8))
        return PictureKind::Webp;
    // Classic and big TIFF, in either byte order.
    if (startsWith(first, QByteArrayView("II*\0", 4)) || startsWith(first, QByteArrayView("MM\0*", 4))
        || startsWith(first, QByteArrayView("II+\0", 4)) || startsWith(first, QByteArrayView("MM\0+", 4)))
        return PictureKind::Tiff;
    if (isHeif(first))
        return PictureKind::Heif;
    return PictureKind::Unknown;
}

const char *loaderClass(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Jpeg: return "VipsForeignLoadJpeg";
    case PictureKind::Gif: return "VipsForeignLoadNsgif";
    case PictureKind::Png: return "VipsForeignLoadPng";
    case PictureKind::Webp: return "VipsForeignLoadWebp";
    case PictureKind::Tiff: return "VipsForeignLoadTiff";
    case PictureKind::Heif: return "VipsForeignLoadHeif";
    case PictureKind::Unknown: break;
    }
    return nullptr;
}

qint64 decodeMemory(const PictureLayout &layout, int box)
{
    if (layout.kind == PictureKind::Heif) {
        // libvips decodes the smaller picture instead when it still fills the box.
        const bool small = layout.thumbWidth > 0 && layout.thumbWidth < layout.width
            && (box == 0 || std::max(layout.thumbWidth, layout.thumbHeight) > box);
        const double width = double(small ? layout.thumbWidth : layout.width);
        const double height = double(small ? layout.thumbHeight : layout.height);
        const double whole = width * height * HeifBytesPerPixel;
        return saturated(box == 0 ? whole : whole + pipelineBytes(width, height, layout.pixelBytes));
    }
    if (box == 0)
        return layout.wholeBytes;
    const double shrink = layout.shrinkOnLoad ? loadShrink(layout, box) : 1;
    const double width = double(layout.width) / shrink, height = double(layout.height) / shrink;
    double bytes = double(layout.wholeBytes) + pipelineBytes(width, height, layout.pixelBytes);
    // Strips are read whole, tiles a row of them at a time into a cache of two rows.
    if (layout.kind == PictureKind::Tiff)
        bytes += 3.0 * double(layout.blockRows) * double(layout.width + layout.blockColumns)
            * layout.pixelBytes;
    return saturated(bytes);
}

bool readTiffBlocks(int fd, PictureLayout &layout)
{
    QHash<quint16, quint64> numbers;
    if (!readTiffNumbers(fd, numbers))
        return false;
    // Defaults as libtiff has them: one strip for the whole picture, samples interleaved.
    const quint64 rowsPerStrip = numbers.value(278, std::numeric_limits<quint32>::max());
    const quint64 tileWidth = numbers.value(322), tileLength = numbers.value(323);
    const quint64 planar = numbers.value(284, 1), photometric = numbers.value(262);
    if (tileWidth > 0 && tileLength > 0) {
        layout.blockRows = qint64(std::min<quint64>(tileLength, quint64(layout.height)));
        layout.blockColumns = qint64(std::min<quint64>(tileWidth, quint64(layout.width)));
        return true;
    }
    // libvips reads tall strips a line at a time, unless their planes are
    // separate or they are YCbCr; a line still goes by 16.
    constexpr quint64 Separate = 2, YCbCr = 6;
    const bool byLine = rowsPerStrip > 128 && planar != Separate && photometric != YCbCr;
    layout.blockRows = byLine ? 16
                              : qint64(std::min(std::max<quint64>(rowsPerStrip, 16),
                                                std::max<quint64>(quint64(layout.height), 16)));
    layout.blockColumns = 0;
    return true;
}

} // namespace galerix::thumbs
