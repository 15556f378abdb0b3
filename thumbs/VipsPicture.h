#pragma once

#include "thumbs/PictureFacts.h"
#include "thumbs/PictureMetadata.h"

#include <QByteArray>

// The only place that speaks to libvips. Pictures reach it as open
// descriptors, never by name: libvips reads options out of file names.
namespace galerix::thumbs {

// The most memory the pictures being decoded may take at once, over all
// threads. A picture that alone would need more is refused: decoding it
// could take the whole machine down (a few bytes of GIF can claim a frame of
// 65535 x 65535). Baseline JPEG, plain PNG and TIFF are read a few rows at a
// time and stay far below it whatever their height; pictures decoded whole
// reach it at about 185 megapixels (GIF, WebP), 105 (HEIC, AVIF) or 130 to
// 265 (a progressive JPEG, by its colour sampling).
inline constexpr qint64 DecodeMemory = qint64(768) << 20;

// Why a picture was refused.
enum class Refusal {
    None,
    NotPicture, // not one of the listed picture types, or its header is damaged
    TooLarge, // decoding it would take more than DecodeMemory
    Damaged, // its data is cut short or damaged
};

// Sets libvips up once, on the first picture actually read: starting it
// costs more than a whole run over an up-to-date folder.
void ensureVips();

// Fills width, height and taken from the header alone; false when the file
// is no picture Galerix reads, or one too large to ever decode (and `why`
// says which). `name` lets a JPEG's header be read without libvips.
// `metadata`, when given, gets the XMP, IPTC and EXIF blocks of the same
// header read, so that a caption costs no second reading.
bool readHeader(int fd, const QByteArrayView &name, PictureFacts &facts, Refusal *why = nullptr,
                PictureMetadata *metadata = nullptr);

struct Thumbnail
{
    QByteArray bytes; // the whole file, without any metadata
    bool png = false; // it has alpha; else JPEG
    int width = 0, height = 0;
};

// Decodes the picture shrunk into a box x box square (never enlarged), upright
// and in sRGB; false when it cannot be decoded to its end without a single
// complaint from its decoder, or would take too much memory (`why` says
// which). Waits while other threads' pictures hold the memory it needs.
bool makeThumbnail(int fd, int box, Thumbnail &thumbnail, Refusal *why = nullptr);

// The XMP, IPTC and EXIF blocks libvips finds in the picture's header, by the
// loader of the kind its content tells, without decoding any pixel; false
// when no loader of ours reads the header.
bool readMetadataBlocks(int fd, PictureMetadata &metadata);

// The picture's XMP, IPTC and EXIF blocks, from its header only: a JPEG's
// segments by their own walk (told by its content, not its name), any other
// type by libvips' header loading. Blocks it cannot find stay empty.
PictureMetadata readPictureMetadata(int fd);

} // namespace galerix::thumbs
