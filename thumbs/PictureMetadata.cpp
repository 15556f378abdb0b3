/*
 * Pulls metadata blocks out of picture files and out of the wrappers they are stored in. For a
 * JPEG, readJpegMetadata() has walkJpegSegments() hand each segment to a collector, which copies
 * the blocks worth keeping and unpacks Photoshop resources with iptcFromPhotoshop(). Blocks that a
 * loader hands back go through the same unpacking, while a TIFF's directory is read on its own
 * path. Files are read with pread(), so the descriptor's position neither matters nor moves.
 * Lengths found in the data are checked against the bytes at hand before they are followed, and a
 * bad one ends in false or an empty block.
 */
#include "thumbs/PictureMetadata.h"

#include "thumbs/ByteReader.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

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
        // Grows by at least double, so that many small segments do not cost a read each. With
        // nothing read, ensure(4) asks for 16384 bytes; with those held, ensure(70000) asks for
        // 74096. As end is within MaxHeader, the capped size still covers it.
        const qsizetype want = qMin(MaxHeader, qMax(end + 4096, qMax(FirstRead, 2 * m_bytes.size())));
        const qsizetype had = m_bytes.size();
        m_bytes.resize(want);
        qsizetype got = had;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_bytes.data() + got, size_t(want - got), off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            // A read error counts as the end of the file: what was read stays usable, and later
            // calls for more fail without another try.
            if (n <= 0) {
                m_atEnd = true;
                break;
            }
            got += n;
        }
        m_bytes.resize(got);
        return end <= got;
    }

    // Unchecked: ensure() must have covered i first.
    uchar at(qsizetype i) const { return uchar(m_bytes[i]); }
    ByteReader reader() const { return ByteReader(m_bytes); }
    // Points into m_bytes, which the next ensure() may move, so a visitor must copy what it wants
    // to keep.
    QByteArrayView view(qsizetype i, qsizetype size) const { return QByteArrayView(m_bytes).sliced(i, size); }

private:
    int m_fd;
    QByteArray m_bytes;
    bool m_atEnd = false;
};

// The sizes are given so that the closing NUL belongs to the signature: 28 + 1 here, 13 + 1 below.
// Taken from the literal alone, the view would end before it.
constexpr QByteArrayView XmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr QByteArrayView PhotoshopSignature("Photoshop 3.0\0", 14);

// All or nothing: false when the file ends before `size` bytes, with `into` perhaps partly filled.
bool readAt(int fd, qint64 offset, char *into, qsizetype size)
{
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

} // namespace

bool walkJpegSegments(int fd, const std::function<bool(const JpegSegment &)> &visit)
{
    HeadBytes head(fd);
    if (!head.ensure(4) || head.at(0) != 0xFF || head.at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    // libjpeg reads every marker up to the first scan, and libvips takes the
    // EXIF block from among them wherever it stands.
    for (;;) {
        // A marker: one or more 0xFF, then its code.
        if (!head.ensure(pos + 2) || head.at(pos) != 0xFF)
            return false;
        // Skips fill bytes: for FF FF E1, pos moves on by one and the code E1 is then at pos + 1.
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
        // The length counts its own two bytes: 16 means a body of 14, and 2 an empty one. Less
        // than 2 would give the body a negative size. Since pos stands on the length field, adding
        // the length at the end of the loop lands on the next marker.
        const int length = head.reader().u16(pos);
        if (length < 2 || !head.ensure(pos + length))
            return false;
        if (!visit(JpegSegment{marker, head.view(pos + 2, length - 2)}))
            return false;
        if (marker == 0xDA)
            return true;
        pos += length;
    }
}

void JpegMetadataCollector::take(const JpegSegment &segment)
{
    const QByteArrayView body = segment.body;
    // XMP and EXIF share the marker 0xE1 and are told apart by how they begin. The XMP signature
    // is cut off, while the EXIF block keeps its own.
    if (segment.marker == 0xE1 && m_metadata.xmp.isEmpty() && body.startsWith(XmpSignature)) {
        m_metadata.xmp = body.sliced(XmpSignature.size()).toByteArray();
    } else if (segment.marker == 0xE1 && m_metadata.exif.isEmpty() && body.startsWith("Exif")) {
        m_metadata.exif = body.toByteArray();
    } else if (segment.marker == 0xED && body.startsWith(PhotoshopSignature)) {
        // A resource split among segments is whole only once its last part is appended, so all
        // parts are parsed again each time; until then the result is empty. Once found, the
        // records do not change, as the search stops at the first match.
        m_photoshop += body.sliced(PhotoshopSignature.size());
        m_metadata.iptc = iptcFromPhotoshop(m_photoshop);
    }
}

PictureMetadata readJpegMetadata(int fd)
{
    PictureMetadata metadata;
    JpegMetadataCollector collector(metadata);
    walkJpegSegments(fd, [&](const JpegSegment &segment) {
        collector.take(segment);
        return true;
    });
    return metadata;
}

QByteArray iptcFromPhotoshop(QByteArrayView resources)
{
    const ByteReader reader(resources);
    qsizetype at = 0;
    // Seven bytes are the signature, the id and the name's length byte, all read before the next
    // check.
    while (at + 7 <= resources.size() && resources.sliced(at, 4) == QByteArrayView("8BIM")) {
        const quint16 id = reader.u16(at + 4);
        // A Pascal name, its length byte included, padded to an even size.
        const qsizetype nameLength = reader.u8(at + 6) + 1;
        // An empty name takes 1 byte and 1 of padding, so the size field is 8 bytes in; a name of
        // three letters takes 4, which puts it at 10.
        at += 6 + nameLength + (nameLength & 1);
        if (at + 4 > resources.size())
            return {};
        const quint32 size = reader.u32(at);
        at += 4;
        if (size > quint32(resources.size() - at))
            return {};
        if (id == 0x0404)
            return resources.sliced(at, qsizetype(size)).toByteArray();
        // The data is padded to an even size too: 5 bytes are skipped as 6. Should that pass the
        // end, the loop's test stops it.
        at += qsizetype(size) + (size & 1);
    }
    return {};
}

QByteArray iptcFromLoaderBlock(const QByteArray &block)
{
    if (block.startsWith(PhotoshopSignature))
        return iptcFromPhotoshop(QByteArrayView(block).sliced(PhotoshopSignature.size()));
    if (block.startsWith("8BIM"))
        return iptcFromPhotoshop(block);
    // Neither wrapper is there, so the block is taken as the bare records.
    return block;
}

bool readTiffNumbers(int fd, QHash<quint16, quint64> &numbers)
{
    char header[16];
    if (!readAt(fd, 0, header, sizeof header))
        return false;
    // The caller must know already that this is a TIFF: the first letter only chooses the byte
    // order, and a version other than 43 is read as classic.
    const auto order = header[0] == 'I' ? ByteReader::Order::LittleEndian : ByteReader::Order::BigEndian;
    const ByteReader head(QByteArrayView(header, sizeof header), order);
    const bool big = head.u16(2) == 43;
    const quint64 directory = big ? head.u64(8) : head.u32(4);
    char countBytes[8];
    // The margin of 8 keeps the offset just after the entry count, computed below, within a
    // qint64.
    if (directory > quint64(std::numeric_limits<qint64>::max()) - 8
        || !readAt(fd, qint64(directory), countBytes, big ? 8 : 2))
        return false;
    const ByteReader countReader(QByteArrayView(countBytes, sizeof countBytes), order);
    const quint64 count = big ? countReader.u64(0) : countReader.u16(0);
    const int entrySize = big ? 20 : 12;
    // Limits what a damaged count can make us allocate: 4096 big entries take 81920 bytes.
    if (count == 0 || count > 4096)
        return false;
    QByteArray entries(qsizetype(count) * entrySize, Qt::Uninitialized);
    if (!readAt(fd, qint64(directory) + (big ? 8 : 2), entries.data(), entries.size()))
        return false;
    const ByteReader reader(entries, order);
    for (quint64 i = 0; i < count; ++i) {
        // An entry is tag, type, number of values and value: 2 + 2 + 4 + 4 bytes, or 2 + 2 + 8 + 8
        // in a big TIFF.
        const qsizetype entry = qsizetype(i) * entrySize;
        const quint16 type = reader.u16(entry + 2);
        const quint64 values = big ? reader.u64(entry + 4) : reader.u32(entry + 4);
        if (values != 1 || (type != 3 && type != 4 && type != 16))
            continue; // only single SHORT, LONG or LONG8 values matter here
        // A SHORT fills only the first two bytes of its field; reading four in big-endian order
        // would turn 1 into 65536. A repeated tag keeps its last value.
        numbers.insert(reader.u16(entry),
                       reader.number(entry + (big ? 12 : 8),
                                     type == 3       ? 2
                                         : type == 4 ? 4
                                                     : 8));
    }
    return true;
}

} // namespace galerix::thumbs
