#pragma once

#include <QByteArray>

// Metadata blocks written byte by byte, as cameras and editors write them.
namespace galerix::test {

inline QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

// An XMP packet whose rdf:Description holds `inside`.
inline QByteArray xmpPacket(const QByteArray &inside)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
        + inside
        + "</rdf:Description></rdf:RDF></x:xmpmeta>\n"
          "                                                  \n"
          "<?xpacket end=\"w\"?>";
}

// dc:description as a language alternative of `items` (each a whole rdf:li).
inline QByteArray xmpDescription(const QByteArray &items)
{
    return xmpPacket("<dc:description><rdf:Alt>" + items + "</rdf:Alt></dc:description>");
}

// One IPTC IIM dataset.
inline QByteArray iptcDataset(uchar record, uchar dataset, const QByteArray &data)
{
    return QByteArray("\x1C", 1) + char(record) + char(dataset) + char(data.size() >> 8)
        + char(data.size() & 0xFF) + data;
}

// A Photoshop APP13 body with `records` as its IPTC resource, after another resource.
inline QByteArray photoshopSegment(const QByteArray &records)
{
    const auto be32
        = [](qsizetype v) { return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v); };
    // A resolution resource with a one-letter name (length byte and letter:
    // even already), then the IPTC one with an empty name (padded).
    QByteArray resources = QByteArray("8BIM\x03\xED\x01R", 8) + be32(2) + bytes("\0\0", 2);
    resources += QByteArray("8BIM\x04\x04\0\0", 8) + be32(records.size()) + records;
    if (records.size() & 1)
        resources += '\0';
    return bytes("Photoshop 3.0\0", 14) + resources;
}

// An EXIF block in either byte order: ImageDescription in IFD0 when
// `description` is not null, UserComment in the EXIF IFD when `comment` is
// not null. Each value lies after the directories.
inline QByteArray exifCaptionBlock(bool bigEndian, const char *description, const QByteArray *comment)
{
    const auto u16 = [&](QByteArray &to, quint32 v) {
        bigEndian ? to.append(char(v >> 8)).append(char(v)) : to.append(char(v)).append(char(v >> 8));
    };
    const auto u32 = [&](QByteArray &to, quint32 v) {
        bigEndian ? (u16(to, v >> 16), u16(to, v & 0xFFFF)) : (u16(to, v & 0xFFFF), u16(to, v >> 16));
    };
    const QByteArray text = description ? QByteArray(description) + '\0' : QByteArray();
    const quint32 ifd0Entries = (description ? 1 : 0) + (comment ? 1 : 0);
    const quint32 ifd0 = 8, exifIfd = ifd0 + 2 + 12 * ifd0Entries + 4;
    const quint32 exifSize = comment ? 2 + 12 + 4 : 0;
    const quint32 textAt = exifIfd + exifSize;
    const quint32 commentAt = textAt + (text.size() > 4 ? quint32(text.size()) : 0);
    QByteArray tiff = bigEndian ? bytes("MM\0*", 4) : bytes("II*\0", 4);
    u32(tiff, ifd0);
    u16(tiff, ifd0Entries);
    if (description) {
        u16(tiff, 0x010E), u16(tiff, 2), u32(tiff, quint32(text.size()));
        if (text.size() <= 4)
            tiff += text.leftJustified(4, '\0');
        else
            u32(tiff, textAt);
    }
    if (comment)
        u16(tiff, 0x8769), u16(tiff, 4), u32(tiff, 1), u32(tiff, exifIfd);
    u32(tiff, 0);
    if (comment) {
        u16(tiff, 1);
        u16(tiff, 0x9286), u16(tiff, 7), u32(tiff, quint32(comment->size())), u32(tiff, commentAt);
        u32(tiff, 0);
    }
    if (text.size() > 4)
        tiff += text; // else stored in its entry
    if (comment)
        tiff += *comment;
    return bytes("Exif\0\0", 6) + tiff;
}

} // namespace galerix::test
