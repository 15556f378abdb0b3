#pragma once

#include <QByteArray>

namespace galerix::thumbs {

// The metadata blocks a picture carries, as stored; empty when it has none.
struct PictureMetadata
{
    QByteArray xmp; // the XMP packet (XML)
    QByteArray iptc; // the IPTC IIM records (0x1C tag, record, dataset, length, data)
    QByteArray exif; // the EXIF block, starting "Exif\0\0"
};

} // namespace galerix::thumbs
