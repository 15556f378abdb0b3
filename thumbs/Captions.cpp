#include "thumbs/Captions.h"

#include "thumbs/JpegHeader.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/VipsPicture.h"

#include <QStringDecoder>

#include <libexif/exif-data.h>

#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace galerix::thumbs {

namespace {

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

// UTF-16 after its byte-order mark, in the mark's order. An unpaired
// surrogate, or a last byte without its pair, becomes U+FFFD; in a file's
// first part a character cut at the end is left out instead.
QString fromUtf16(QByteArrayView bytes, bool cut)
{
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    bytes = bytes.sliced(2);
    const bool oddByte = bytes.size() % 2 != 0;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = uchar(bytes[2 * i]), second = uchar(bytes[2 * i + 1]);
        text[i] = QChar(bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first));
    }
    if (cut && !text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    if (oddByte && !cut)
        text += QChar::ReplacementCharacter;
    return text;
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
    // Room for the file as it stands, and for one byte more, which tells a
    // longer file (or one that grew since): an XMP sidecar's limit is far
    // beyond what is read of most.
    QByteArray data(qsizetype(qMin<qint64>(st.st_size, limit)) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > limit)
                break;
            data.resize(qMin(limit + 1, 2 * got));
        }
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

// The caption of the first of the sidecars `NAME.EXT<suffix>`, `NAME<suffix>`
// that gives one, each read up to `limit` bytes. The album's own text file is
// no picture's.
template<typename Decode>
QString fromSidecars(int dirFd, QByteArrayView name, const SidecarNames *sidecars, const char *suffix,
                     qsizetype limit, Decode decode)
{
    if (sidecars && sidecars->none())
        return {};
    const QByteArray stem = stemOf(name);
    for (const QByteArray &candidate :
         {name.toByteArray() + suffix, stem.isEmpty() ? QByteArray() : stem + suffix}) {
        QByteArray bytes;
        bool cut = false;
        if (candidate.isEmpty() || candidate == AlbumTextName || (sidecars && !sidecars->mayExist(candidate)))
            continue;
        if (readSidecar(dirFd, candidate, bytes, &cut, limit)) {
            QString caption = normaliseCaption(decode(bytes, cut));
            if (!caption.isEmpty())
                return caption;
        }
    }
    return {};
}

constexpr QByteArrayView DcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr QByteArrayView RdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Where `needle` first stands in `text` from `from` on; -1 when nowhere. A
// packet is searched a dozen times per picture: glibc's memmem keeps that cheap.
qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from = 0)
{
    // Also spares memmem the null pointer of an empty text.
    if (from < 0 || text.size() - from < needle.size() || needle.isEmpty())
        return -1;
    const void *at
        = ::memmem(text.data() + from, size_t(text.size() - from), needle.data(), size_t(needle.size()));
    return at ? static_cast<const char *>(at) - text.data() : -1;
}

bool has(QByteArrayView text, QByteArrayView needle)
{
    return find(text, needle) >= 0;
}

// `="uri"` as a prefix's declaration ends, with its searcher made once: a
// long needle's tables cost more to make than its searches.
class Binding
{
public:
    explicit Binding(QByteArrayView uri)
        : m_text("=\"" + uri.toByteArray() + '"')
        , m_searcher(m_text.cbegin(), m_text.cend())
    {
    }

    qsizetype size() const { return m_text.size(); }
    qsizetype in(QByteArrayView text, qsizetype from = 0) const
    {
        const char *end = text.data() + text.size();
        const char *at = std::search(text.data() + from, end, m_searcher);
        return at == end ? -1 : at - text.data();
    }

private:
    QByteArray m_text;
    std::boyer_moore_horspool_searcher<QByteArray::const_iterator> m_searcher;
};

// The one prefix a packet binds to a namespace, in its usual spelling; none
// when it binds none, several, or the prefix to anything else as well.
std::optional<QByteArray> onlyPrefixOf(QByteArrayView packet, const Binding &binding)
{
    const qsizetype at = binding.in(packet);
    if (at < 0 || binding.in(packet, at + binding.size()) >= 0)
        return std::nullopt;
    qsizetype start = at;
    while (start > 0 && packet[start - 1] != ':' && packet[start - 1] != ' ' && packet[start - 1] != '\n')
        --start;
    if (start < 6 || packet.sliced(start - 6, 6) != "xmlns:")
        return std::nullopt;
    const QByteArray prefix = packet.sliced(start, at - start).toByteArray();
    const QByteArray declaration = "xmlns:" + prefix + '=';
    if (prefix.isEmpty() || find(packet, declaration, find(packet, declaration) + 1) >= 0)
        return std::nullopt;
    return prefix;
}

// The names a description is told by: in a namespaced parse "URI\x01local",
// in a plain one the qualified name as written.
struct XmpNames
{
    QByteArray description, listItem, language;

    static XmpNames namespaced()
    {
        return {DcNamespace.toByteArray()
                    + "\x01"
                      "description",
                RdfNamespace.toByteArray()
                    + "\x01"
                      "li",
                "http://www.w3.org/XML/1998/namespace\x01"
                "lang"};
    }
    static XmpNames prefixed(const QByteArray &dc, const QByteArray &rdf)
    {
        return {dc + ":description", rdf + ":li", "xml:lang"};
    }
};

// A packet's dc:description element alone, when plain byte searches can tell
// it: a photo's packet is mostly other properties, and parsing all of them
// costs many times more than the picture's header. The packet must bind the
// prefixes of dc and rdf once each, so that inside the element they can only
// mean those namespaces, and it is read with its names as written. Anything
// unusual (the description as an attribute, a comment or CDATA before it,
// prefixes bound twice) gives none, and the whole packet is parsed.
struct DescriptionElement
{
    QByteArray text;
    XmpNames names;

    static std::optional<DescriptionElement> of(QByteArrayView packet)
    {
        // Writers leave kilobytes of blanks before the packet's closing
        // instruction, room to grow in place: no search needs to cross them.
        if (const void *last = ::memrchr(packet.data(), '<', size_t(packet.size()))) {
            const qsizetype trailer = static_cast<const char *>(last) - packet.data();
            if (trailer > 0 && packet.sliced(trailer).startsWith("<?xpacket end"))
                packet = packet.first(trailer);
        }
        static const Binding dcBinding(DcNamespace), rdfBinding(RdfNamespace);
        const std::optional<QByteArray> dc = onlyPrefixOf(packet, dcBinding);
        const std::optional<QByteArray> rdf = onlyPrefixOf(packet, rdfBinding);
        if (!dc || !rdf)
            return std::nullopt;
        const QByteArray open = '<' + *dc + ":description";
        const QByteArray close = "</" + *dc + ":description>";
        const qsizetype start = find(packet, open);
        if (start < 0 || start + open.size() >= packet.size())
            return std::nullopt;
        const char after = packet[start + open.size()];
        if (after != '>' && after != ' ' && after != '\n' && after != '\r' && after != '\t')
            return std::nullopt;
        const QByteArrayView before = packet.first(start);
        if (has(before, "<!--") || has(before, "<![CDATA[") || has(before, *dc + ":description="))
            return std::nullopt;
        const qsizetype end = find(packet, close, start);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView element = packet.sliced(start, end + close.size() - start);
        if (has(element, "<!--") || has(element, "<![CDATA["))
            return std::nullopt;
        return DescriptionElement{element.toByteArray(), XmpNames::prefixed(*dc, *rdf)};
    }
};

using ParserPtr = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

// One parser of each kind per thread, reset between packets: making one
// costs as much as reading a short element.
XML_Parser reusedParser(bool namespaced)
{
    thread_local ParserPtr plain(nullptr, XML_ParserFree), withNamespaces(nullptr, XML_ParserFree);
    ParserPtr &parser = namespaced ? withNamespaces : plain;
    if (parser && XML_ParserReset(parser.get(), nullptr) == XML_TRUE)
        return parser.get();
    parser.reset(namespaced ? XML_ParserCreateNS(nullptr, '\x01') : XML_ParserCreate(nullptr));
    return parser.get();
}

// The dc:description of an XMP packet or element, read with expat; the parse
// stops where the description ends, so other properties and the packet's
// padding are never read.
class XmpDescription
{
public:
    // None for text that is no well-formed XML up to the description's end.
    static std::optional<QString> of(QByteArrayView text, const XmpNames &names, bool namespaced)
    {
        const XML_Parser parser = reusedParser(namespaced);
        if (!parser)
            return std::nullopt;
        XmpDescription scan(parser, names);
        XML_SetUserData(parser, &scan);
        XML_SetElementHandler(parser, &XmpDescription::onStart, &XmpDescription::onEnd);
        XML_SetCharacterDataHandler(parser, &XmpDescription::onText);
        const int length = int(qMin<qsizetype>(text.size(), INT_MAX));
        const bool parsed = XML_Parse(parser, text.data(), length, XML_TRUE) == XML_STATUS_OK;
        if (!parsed && !scan.m_done)
            return std::nullopt;
        const QByteArray &found = scan.m_preferred ? *scan.m_preferred
            : scan.m_first                         ? *scan.m_first
                                                   : scan.m_plain;
        return QString::fromUtf8(found);
    }

private:
    XmpDescription(XML_Parser parser, const XmpNames &names)
        : m_parser(parser)
        , m_names(names)
    {
    }

    static void onStart(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto &scan = *static_cast<XmpDescription *>(data);
        if (scan.m_depth < 0) {
            if (QByteArrayView(name) == scan.m_names.description) {
                scan.m_depth = 0;
                return;
            }
            // The short form, as an attribute of rdf:Description.
            for (const XML_Char **a = attributes; *a; a += 2) {
                if (QByteArrayView(a[0]) == scan.m_names.description) {
                    scan.m_plain = a[1];
                    scan.finish();
                    return;
                }
            }
            return;
        }
        ++scan.m_depth;
        if (scan.m_itemDepth < 0 && QByteArrayView(name) == scan.m_names.listItem) {
            scan.m_itemDepth = scan.m_depth;
            scan.m_item.clear();
            scan.m_itemDefault = false;
            for (const XML_Char **a = attributes; *a; a += 2) {
                if (QByteArrayView(a[0]) == scan.m_names.language)
                    scan.m_itemDefault = qstricmp(a[1], "x-default") == 0;
            }
        }
    }

    static void onEnd(void *data, const XML_Char *)
    {
        auto &scan = *static_cast<XmpDescription *>(data);
        if (scan.m_depth < 0)
            return;
        if (scan.m_depth == scan.m_itemDepth) {
            if (!scan.m_first)
                scan.m_first = scan.m_item;
            if (scan.m_itemDefault && !scan.m_preferred)
                scan.m_preferred = scan.m_item;
            scan.m_itemDepth = -1;
        }
        if (scan.m_depth-- == 0)
            scan.finish();
    }

    static void onText(void *data, const XML_Char *text, int length)
    {
        auto &scan = *static_cast<XmpDescription *>(data);
        if (scan.m_itemDepth >= 0)
            scan.m_item.append(text, length);
        else if (scan.m_depth == 0)
            scan.m_plain.append(text, length);
    }

    void finish()
    {
        m_done = true;
        m_depth = -1;
        XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    const XmpNames &m_names;
    int m_depth = -1; // below dc:description, 0 in it; -1 outside
    int m_itemDepth = -1; // the depth of the rdf:li being read; -1 outside one
    bool m_itemDefault = false; // that rdf:li is the x-default one
    bool m_done = false;
    QByteArray m_item, m_plain;
    std::optional<QByteArray> m_first, m_preferred;
};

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
    // What Windows' editors long saved as "Unicode": no UTF-8 nor 1252 text
    // starts with these bytes in earnest.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return fromUtf16(bytes, cut);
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
    packet = withoutTrailingZeros(packet);
    // Most photos carry no description at all: such a packet is not parsed
    // (unless it is written in UTF-16, where no byte spells the word).
    if (!has(packet, "description") && !packet.first(qMin<qsizetype>(packet.size(), 4)).contains('\0'))
        return {};
    if (const std::optional<DescriptionElement> element = DescriptionElement::of(packet)) {
        if (std::optional<QString> caption = XmpDescription::of(element->text, element->names, false))
            return *caption;
    }
    static const XmpNames namespaced = XmpNames::namespaced();
    return XmpDescription::of(packet, namespaced, true).value_or(QString());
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

bool readSidecar(int dirFd, const QByteArray &name, QByteArray &bytes, bool *cut, qsizetype limit)
{
    return readRegularFile(dirFd, name, limit, bytes, cut);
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

SidecarNames SidecarNames::of(int dirFd)
{
    SidecarNames names;
    const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *directory = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!directory) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name.endsWith(".txt") || name.endsWith(".xmp"))
            names.m_names.insert(name.toByteArray());
    }
    names.m_known = errno == 0; // a listing cut short proves nothing
    ::closedir(directory);
    return names;
}

QString readCaption(int dirFd, QByteArrayView name, const std::vector<CaptionSource> &sources,
                    const PictureMetadata *known, const SidecarNames *sidecars)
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
        case CaptionSource::Txt:
            caption = fromSidecars(dirFd, name, sidecars, ".txt", MaxSidecarBytes, decodeCaptionText);
            break;
        case CaptionSource::Xmp:
            caption = fromSidecars(dirFd, name, sidecars, ".xmp", MaxXmpSidecarBytes,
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
