#include "thumbs/Captions.h"

#include "thumbs/JpegHeader.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/VipsPicture.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <libexif/exif-data.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

namespace galerix::thumbs {

namespace {

constexpr QLatin1StringView DcNamespace("http://purl.org/dc/elements/1.1/");
constexpr QLatin1StringView RdfNamespace("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
constexpr QLatin1StringView XmlNamespace("http://www.w3.org/XML/1998/namespace");

// What Windows-1252 puts at 0x80..0x9F, where Latin-1 has control characters.
// The five bytes it leaves undefined keep Latin-1's control, which
// normaliseCaption drops.
constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = uchar(c);
        *out++ = QChar(byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// The text, or nothing when it is not valid UTF-8.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The length of a UTF-8 character cut at the end of `bytes`, to leave out.
qsizetype cutCharacter(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = uchar(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QByteArrayView withoutTrailingZeros(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return bytes;
}

quint32 be32(QByteArrayView bytes, qsizetype at)
{
    return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16)
        | (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
}

quint16 be16(QByteArrayView bytes, qsizetype at)
{
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

struct ExifFree
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

QByteArrayView entryBytes(ExifData *exif, ExifIfd ifd, ExifTag tag)
{
    const ExifEntry *entry = exif->ifd[ifd] ? exif_content_get_entry(exif->ifd[ifd], tag) : nullptr;
    if (!entry || !entry->data)
        return {};
    return QByteArrayView(reinterpret_cast<const char *>(entry->data), qsizetype(entry->size));
}

// The data of a regular file `name` in `dirFd`, at most `limit` bytes.
bool readRegularFile(int dirFd, const QByteArray &name, qsizetype limit, QByteArray &bytes, bool *cut)
{
    if (name.isEmpty() || name.contains('/'))
        return false;
    // Not waiting on a FIFO to open, nor reading one: only a regular file is read.
    const UniqueFd file(
        ::openat(dirFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    const int fd = file.get();
    if (!file.valid())
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // One byte past the limit tells a longer file.
    QByteArray data(limit + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    if (cut)
        *cut = got > limit;
    data.truncate(qMin(got, limit));
    bytes = data;
    return true;
}

QByteArray stemOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.first(dot).toByteArray() : QByteArray();
}

// The caption of the first of the sidecars `NAME.EXT<suffix>`, `NAME<suffix>` that gives one.
template<typename Decode>
QString fromSidecars(int dirFd, QByteArrayView name, const char *suffix, Decode decode)
{
    const QByteArray stem = stemOf(name);
    for (const QByteArray &candidate :
         {name.toByteArray() + suffix, stem.isEmpty() ? QByteArray() : stem + suffix}) {
        QByteArray bytes;
        bool cut = false;
        if (!candidate.isEmpty() && readSidecar(dirFd, candidate, bytes, &cut)) {
            QString caption = normaliseCaption(decode(bytes, cut));
            if (!caption.isEmpty())
                return caption;
        }
    }
    return {};
}

} // namespace

QString normaliseCaption(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            space = !result.isEmpty();
            continue;
        }
        if (c.category() == QChar::Other_Control)
            continue;
        if (space) {
            result += u' ';
            space = false;
        }
        result += c;
    }
    return result;
}

QString decodeCaptionText(QByteArrayView bytes, bool cut)
{
    // A byte-order mark says UTF-8 whatever follows.
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (marked)
        bytes = bytes.sliced(3);
    const QByteArrayView whole = cut ? bytes.chopped(cutCharacter(bytes)) : bytes;
    if (std::optional<QString> text = strictUtf8(whole))
        return *text;
    if (marked)
        return QString::fromUtf8(whole);
    return fromWindows1252(bytes);
}

QString captionFromXmp(QByteArrayView packet)
{
    QXmlStreamReader xml(withoutTrailingZeros(packet).toByteArray());
    QString first, preferred, plain;
    bool haveFirst = false, havePreferred = false, inDescription = false, done = false;
    int depth = 0; // inside dc:description
    while (!done && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (inDescription) {
                ++depth;
                if (xml.namespaceUri() == RdfNamespace && xml.name() == u"li") {
                    const bool isDefault = xml.attributes()
                                               .value(XmlNamespace, QLatin1StringView("lang"))
                                               .compare(u"x-default", Qt::CaseInsensitive)
                        == 0;
                    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    --depth; // readElementText read the end element
                    if (!haveFirst) {
                        first = text;
                        haveFirst = true;
                    }
                    if (isDefault && !havePreferred) {
                        preferred = text;
                        havePreferred = true;
                    }
                }
            } else if (xml.namespaceUri() == DcNamespace && xml.name() == u"description") {
                inDescription = true;
                depth = 0;
            } else if (const QStringView attribute
                       = xml.attributes().value(DcNamespace, QLatin1StringView("description"));
                       !attribute.isNull()) {
                // The short form, as an attribute of rdf:Description.
                plain = attribute.toString();
                haveFirst = true;
                first = plain;
                done = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (inDescription && depth-- == 0)
                done = true;
            break;
        case QXmlStreamReader::Characters:
            if (inDescription && depth == 0)
                plain += xml.text();
            break;
        default: break;
        }
    }
    // Read to its end: a packet that is no well-formed XML gives nothing.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return {};
    if (havePreferred)
        return preferred;
    return haveFirst ? first : plain;
}

QString captionFromIptc(QByteArrayView records)
{
    bool utf8 = false;
    std::optional<QByteArrayView> caption;
    qsizetype at = 0;
    while (at + 5 <= records.size() && records[at] == '\x1C') {
        const auto record = uchar(records[at + 1]), dataset = uchar(records[at + 2]);
        qsizetype length = be16(records, at + 3);
        at += 5;
        if (length & 0x8000) {
            // The extended form: the low bits count the length's own bytes.
            const qsizetype count = length & 0x7FFF;
            if (count > 4 || at + count > records.size())
                return {};
            length = 0;
            for (qsizetype i = 0; i < count; ++i)
                length = (length << 8) | uchar(records[at + i]);
            at += count;
        }
        if (length > records.size() - at)
            return {}; // cut short
        const QByteArrayView data = records.sliced(at, length);
        if (record == 1 && dataset == 90)
            utf8 = data == QByteArrayView("\x1B%G");
        else if (record == 2 && dataset == 120 && !caption)
            caption = data;
        at += length;
    }
    if (!caption)
        return {};
    return utf8 ? QString::fromUtf8(*caption) : QString::fromLatin1(*caption);
}

QByteArray iptcFromPhotoshop(QByteArrayView resources)
{
    qsizetype at = 0;
    while (at + 7 <= resources.size() && resources.sliced(at, 4) == QByteArrayView("8BIM")) {
        const quint16 id = be16(resources, at + 4);
        // A Pascal name, its length byte included, padded to an even size.
        const qsizetype nameLength = uchar(resources[at + 6]) + 1;
        at += 6 + nameLength + (nameLength & 1);
        if (at + 4 > resources.size())
            return {};
        const quint32 size = be32(resources, at);
        at += 4;
        if (size > quint32(resources.size() - at))
            return {};
        if (id == 0x0404)
            return resources.sliced(at, qsizetype(size)).toByteArray();
        at += qsizetype(size) + (size & 1);
    }
    return {};
}

QString userCommentText(QByteArrayView value, bool bigEndian)
{
    if (value.size() < 8)
        return {};
    const QByteArrayView code = value.first(8), text = value.sliced(8);
    if (code == QByteArrayView("ASCII\0\0\0", 8) || code == QByteArrayView("\0\0\0\0\0\0\0\0", 8))
        return decodeCaptionText(withoutTrailingZeros(text));
    if (code == QByteArrayView("UNICODE\0", 8)) {
        QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                               QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(text.first(text.size() & ~qsizetype(1)));
        if (decoded.startsWith(QChar::ByteOrderMark))
            decoded.remove(0, 1);
        return decoded;
    }
    if (code == QByteArrayView("JIS\0\0\0\0\0", 8)) {
        QStringDecoder decoder("ISO-2022-JP", QStringDecoder::Flag::Stateless);
        return decoder.isValid() ? decoder.decode(withoutTrailingZeros(text)) : QString();
    }
    return {};
}

QString captionFromExif(QByteArrayView block)
{
    const std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
    if (!exif || block.isEmpty())
        return {};
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const uchar *>(block.data()), unsigned(block.size()));
    QString caption = normaliseCaption(decodeCaptionText(
        withoutTrailingZeros(entryBytes(exif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION))));
    if (!caption.isEmpty())
        return caption;
    return normaliseCaption(
        userCommentText(entryBytes(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT),
                        exif_data_get_byte_order(exif.get()) == EXIF_BYTE_ORDER_MOTOROLA));
}

bool readSidecar(int dirFd, const QByteArray &name, QByteArray &bytes, bool *cut)
{
    return readRegularFile(dirFd, name, MaxSidecarBytes, bytes, cut);
}

PictureMetadata readPictureMetadata(int fd)
{
    PictureMetadata metadata;
    uchar start[2] = {};
    if (::pread(fd, start, 2, 0) == 2 && start[0] == 0xFF && start[1] == 0xD8) {
        PictureFacts ignored;
        readJpegHeader(fd, ignored, nullptr, &metadata);
        return metadata;
    }
    readMetadataBlocks(fd, metadata);
    return metadata;
}

QString readCaption(int dirFd, QByteArrayView name, const std::vector<CaptionSource> &sources,
                    const PictureMetadata *known)
{
    std::optional<PictureMetadata> metadata;
    if (known)
        metadata = *known;
    const auto embedded = [&]() -> const PictureMetadata & {
        if (!metadata) {
            metadata.emplace();
            // Opened as the page run opens its pictures.
            const UniqueFd picture(name.contains('/')
                                       ? -1
                                       : ::openat(dirFd, name.toByteArray().constData(),
                                                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            struct stat st;
            if (picture.valid() && ::fstat(picture.get(), &st) == 0 && S_ISREG(st.st_mode))
                *metadata = readPictureMetadata(picture.get());
        }
        return *metadata;
    };
    for (const CaptionSource source : sources) {
        QString caption;
        switch (source) {
        case CaptionSource::Txt: caption = fromSidecars(dirFd, name, ".txt", decodeCaptionText); break;
        case CaptionSource::Xmp:
            caption = fromSidecars(dirFd, name, ".xmp",
                                   [](QByteArrayView bytes, bool) { return captionFromXmp(bytes); });
            if (caption.isEmpty())
                caption = normaliseCaption(captionFromXmp(embedded().xmp));
            break;
        case CaptionSource::Iptc: caption = normaliseCaption(captionFromIptc(embedded().iptc)); break;
        case CaptionSource::Exif: caption = captionFromExif(embedded().exif); break;
        }
        if (!caption.isEmpty())
            return caption;
    }
    return {};
}

} // namespace galerix::thumbs
