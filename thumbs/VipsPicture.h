#pragma once

#include "thumbs/PictureFacts.h"

#include <QByteArray>

// The only place that speaks to libvips. Pictures reach it as open
// descriptors, never by name: libvips reads options out of file names.
namespace galerix::thumbs {

// Sets libvips up once, on the first picture actually read: starting it
// costs more than a whole run over an up-to-date folder.
void ensureVips();

// Fills width, height and taken from the header alone; false when the file
// is no picture libvips may read. `name` picks the loader tried first.
bool readHeader(int fd, const QByteArrayView &name, PictureFacts &facts);

struct Thumbnail
{
    QByteArray bytes; // the whole file, without any metadata
    bool png = false; // it has alpha; else JPEG
    int width = 0, height = 0;
};

// Decodes the picture shrunk into a box x box square (never enlarged), upright
// and in sRGB; false when it cannot be decoded to its end.
bool makeThumbnail(int fd, int box, Thumbnail &thumbnail);

} // namespace galerix::thumbs
