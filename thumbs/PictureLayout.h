#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What kind of picture a file holds, told by its first bytes, and how much
// memory making its thumbnail takes, told by its headers.
namespace galerix::thumbs {

// The picture types a page may list. Only their own loaders ever read a file.
enum class PictureKind { Unknown, Jpeg, Gif, Png, Webp, Tiff, Heif };

// How many first bytes sniffKind wants.
inline constexpr qsizetype SniffBytes = 16;

// By magic numbers alone, as the loaders themselves tell their files (a
// HEIC or AVIF by its "ftyp" box and brand); Unknown for anything else.
PictureKind sniffKind(QByteArrayView first);

// libvips' name for the loaders of a kind ("VipsForeignLoadJpeg"), which
// begins the names of all of them (from a file, from memory, from a source).
const char *loaderClass(PictureKind kind);

// What a picture's headers say about decoding it.
struct PictureLayout
{
    PictureKind kind = PictureKind::Unknown;
    qint64 width = 0, height = 0; // as stored (the first page of a GIF or WebP)
    qint64 pixelBytes = 0; // one pixel as the loader hands it over (bands x sample size)
    // What the loader holds whole, whatever the box: a GIF frame, a WebP
    // canvas, a progressive JPEG's coefficients, an interlaced PNG, a file
    // that is read into memory.
    qint64 wholeBytes = 0;
    bool shrinkOnLoad = false; // a JPEG or a simple lossy WebP: decoded already shrunk
    qint64 blockRows = 0, blockColumns = 0; // what a TIFF loader reads at once: a strip or a row of tiles
    qint64 thumbWidth = 0, thumbHeight = 0; // a HEIC's or AVIF's own smaller picture, if it has one
};

// HEIC and AVIF decode into planes, then into interleaved pixels (measured
// 6.3 to 7 bytes a pixel with libheif 1.15, the shrinking included).
inline constexpr qint64 HeifBytesPerPixel = 7;
// GIF frames and WebP canvases are decoded whole, four bytes a pixel.
inline constexpr qint64 FrameBytesPerPixel = 4;
// Rows of the loaded picture that libvips' shrinking pipeline holds at most
// (about 1,250 measured with wide PNGs; with some room).
inline constexpr qint64 PipelineRows = 1536;

// The memory, in bytes, that making a thumbnail into a box x box square
// takes; with box 0, the least that any box takes.
qint64 decodeMemory(const PictureLayout &layout, int box);

// Fills a TIFF's blockRows and blockColumns from its first directory, read
// from `fd`; false when the directory cannot be read.
bool readTiffBlocks(int fd, PictureLayout &layout);

} // namespace galerix::thumbs
