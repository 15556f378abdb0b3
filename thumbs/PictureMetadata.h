#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <functional>

// A picture's metadata blocks, found and unpacked: a JPEG's segments up to
// its first scan, the IPTC records inside Photoshop resources, the blocks a
// loader hands back, a TIFF's first directory. What the blocks say (a
// caption, the orientation, the time taken) is read by their users.
namespace galerix::thumbs {

// The metadata blocks a picture carries, as stored; empty when it has none.
struct PictureMetadata
{
    QByteArray xmp; // the XMP packet (XML)
    QByteArray iptc; // the IPTC IIM records (0x1C tag, record, dataset, length, data)
    QByteArray exif; // the EXIF block, starting "Exif\0\0"
};

// A segment of a JPEG: its marker's code and the bytes after its length.
struct JpegSegment
{
    uchar marker = 0;
    QByteArrayView body;
};

// Walks a JPEG's segments as libjpeg reads them, from its start to its
// first scan, reading only as much of the file as they take (at most 4 MiB).
// `visit` gets every segment with a length, in order, the first scan's
// (0xDA) last, and returns whether the walk goes on. True when it reached
// that scan and `visit` let it; false for a file that is no JPEG, for one
// whose markers are damaged or end before any scan, and when `visit` stopped.
bool walkJpegSegments(int fd, const std::function<bool(const JpegSegment &)> &visit);

// Gathers the metadata blocks of the segments a walk meets: the XMP packet
// (the first), the IPTC records (from every Photoshop segment, whose
// resources may be split among several) and the EXIF block (the first).
class JpegMetadataCollector
{
public:
    explicit JpegMetadataCollector(PictureMetadata &metadata)
        : m_metadata(metadata)
    {
    }
    void take(const JpegSegment &segment);

private:
    PictureMetadata &m_metadata;
    QByteArray m_photoshop; // the resources of the Photoshop segments met so far
};

// The blocks of a JPEG's segments up to its first scan; what a damaged walk
// met before it stopped.
PictureMetadata readJpegMetadata(int fd);

// The IPTC records inside the resources of a Photoshop APP13 segment (after
// its "Photoshop 3.0\0"): the data of resource 0x0404; empty when missing.
QByteArray iptcFromPhotoshop(QByteArrayView resources);

// The IPTC records of the block a loader hands back: some keep a Photoshop
// segment whole, some its resources, others the records alone.
QByteArray iptcFromLoaderBlock(const QByteArray &block);

// The entries of a TIFF's first directory (classic or big, in either byte
// order) holding a single SHORT, LONG or LONG8, by their tag. False when the
// directory cannot be read.
bool readTiffNumbers(int fd, QHash<quint16, quint64> &numbers);

} // namespace galerix::thumbs
