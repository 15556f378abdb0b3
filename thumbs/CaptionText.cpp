#include "thumbs/CaptionText.h"

#include "thumbs/ByteReader.h"
#include "thumbs/ThumbFolder.h"

#include <QByteArrayMatcher>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <libexif/exif-data.h>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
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
    const ByteReader units(bytes, bigEndian ? ByteReader::Order::BigEndian : ByteReader::Order::LittleEndian);
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(units.u16(2 * i)));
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

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Whether `c` may continue an XML name, so that "xmlns:dcx" is not taken for
// "xmlns:dc"; every byte of a character beyond ASCII may.
bool isNameByte(char c)
{
    const auto byte = uchar(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
        || (byte >= '0' && byte <= '9') || c == '.' || c == '-' || c == '_';
}

// Whether an XML declaration leaves the packet in UTF-8, as the description
// alone is parsed.
bool declaresUtf8(QByteArrayView declaration)
{
    const qsizetype at = find(declaration, "encoding");
    if (at < 0)
        return true;
    const QByteArrayView value = declaration.sliced(at + 8);
    return value.size() >= 8 && value[0] == '=' && (value[1] == '"' || value[1] == '\'')
        && qstrnicmp(value.data() + 2, 5, "utf-8", 5) == 0 && value[7] == value[1];
}

// Whether markup other than elements stands in `body`: comments, CDATA
// sections, a document type (with its entities), processing instructions.
// Looking at each "<" is many times quicker than searching for the pairs.
bool hasOtherMarkup(QByteArrayView body)
{
    const char *at = body.data(), *const end = body.data() + body.size();
    while (at < end && (at = static_cast<const char *>(::memchr(at, '<', size_t(end - at))))) {
        if (++at < end && (*at == '!' || *at == '?'))
            return true;
    }
    return false;
}

// Where a packet's markup starts after its leading processing instructions
// (the XML declaration, the packet's header), whose text is never markup;
// -1 when that prologue is not plainly UTF-8 XML.
qsizetype bodyStart(QByteArrayView packet)
{
    qsizetype at = packet.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (bool first = true;; first = false) {
        while (at < packet.size() && isBlank(packet[at]))
            ++at;
        if (!packet.sliced(at).startsWith("<?"))
            return at;
        const qsizetype end = find(packet, "?>", at + 2);
        if (end < 0)
            return -1;
        const QByteArrayView instruction = packet.sliced(at, end + 2 - at);
        if (qstrnicmp(instruction.data() + 2, qMin<qsizetype>(3, instruction.size() - 2), "xml", 3) == 0) {
            const bool declaration
                = instruction.startsWith("<?xml") && instruction.size() > 5 && isBlank(instruction[5]);
            if (!first || !declaration || !declaresUtf8(instruction))
                return -1;
        }
        at = end + 2;
    }
}

// The prefixes a packet binds dc and rdf to, when byte searches can read every
// namespace declaration in it: each written exactly xmlns:PREFIX="URI" (or
// xmlns="URI") with no reference in the URI, dc and rdf bound once each, by a
// prefix bound to nothing else anywhere. Then inside the description those
// prefixes can only mean those namespaces. Anything else (blanks around the
// "=", single quotes, "xmlns" in a text, a prefix bound twice) gives none.
struct XmpPrefixes
{
    QByteArray dc, rdf;

    static std::optional<XmpPrefixes> of(QByteArrayView body)
    {
        struct Declaration
        {
            QByteArrayView prefix, uri;
        };
        static const QByteArrayMatcher xmlns(QByteArrayView("xmlns"));
        QVarLengthArray<Declaration, 16> declarations;
        for (qsizetype at = xmlns.indexIn(body); at >= 0; at = xmlns.indexIn(body, at)) {
            Declaration declaration;
            at += 5;
            if (at < body.size() && body[at] == ':') {
                const qsizetype start = ++at;
                while (at < body.size() && isNameByte(body[at]))
                    ++at;
                declaration.prefix = body.sliced(start, at - start);
                if (declaration.prefix.isEmpty())
                    return std::nullopt;
            }
            if (at + 2 > body.size() || body[at] != '=' || body[at + 1] != '"')
                return std::nullopt;
            at += 2;
            const qsizetype quote = body.indexOf('"', at);
            if (quote < 0)
                return std::nullopt;
            declaration.uri = body.sliced(at, quote - at);
            if (declaration.uri.contains('&'))
                return std::nullopt;
            declarations.append(declaration);
            at = quote;
        }
        const auto onlyPrefixOf = [&](QByteArrayView uri) -> std::optional<QByteArray> {
            const Declaration *bound = nullptr;
            for (const Declaration &declaration : declarations) {
                if (declaration.uri != uri)
                    continue;
                if (bound || declaration.prefix.isEmpty())
                    return std::nullopt;
                bound = &declaration;
            }
            if (!bound)
                return std::nullopt;
            for (const Declaration &declaration : declarations) {
                if (&declaration != bound && declaration.prefix == bound->prefix)
                    return std::nullopt;
            }
            return bound->prefix.toByteArray();
        };
        std::optional<QByteArray> dc = onlyPrefixOf(DcNamespace), rdf = onlyPrefixOf(RdfNamespace);
        if (!dc || !rdf)
            return std::nullopt;
        return XmpPrefixes{std::move(*dc), std::move(*rdf)};
    }
};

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
// costs many times more than the picture's header. The element is read with
// its names as written, so the searches must see every way the packet could
// give those names another meaning or hide a decoy of the element: the
// packet must bind the prefixes of dc and rdf plainly (XmpPrefixes), hold no
// comment, CDATA section, document type (with its entities) or processing
// instruction past its prologue, and name the description first as the
// element. Anything else gives none, and the whole packet is parsed. The
// packet is taken to be well-formed XML: what the element alone cannot show
// (a tag left open before it) is the whole parse's to find.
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
        const qsizetype start = bodyStart(packet);
        if (start < 0)
            return std::nullopt;
        const QByteArrayView body = packet.sliced(start);
        if (hasOtherMarkup(body))
            return std::nullopt;
        const std::optional<XmpPrefixes> prefixes = XmpPrefixes::of(body);
        if (!prefixes)
            return std::nullopt;
        // Its first mention must open the element: an earlier one may be the
        // description as an attribute, which comes first.
        const QByteArray name = prefixes->dc + ":description";
        const qsizetype at = find(body, name);
        if (at < 1 || body[at - 1] != '<' || at + name.size() >= body.size())
            return std::nullopt;
        const char after = body[at + name.size()];
        if (after != '>' && !isBlank(after))
            return std::nullopt;
        const QByteArray close = "</" + name + '>';
        const qsizetype end = find(body, close, at);
        if (end < 0)
            return std::nullopt;
        return DescriptionElement{body.sliced(at - 1, end + close.size() - (at - 1)).toByteArray(),
                                  XmpNames::prefixed(prefixes->dc, prefixes->rdf)};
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

namespace detail {

std::optional<QString> xmpCaptionBySearch(QByteArrayView packet)
{
    const std::optional<DescriptionElement> element = DescriptionElement::of(withoutTrailingZeros(packet));
    if (!element)
        return std::nullopt;
    return XmpDescription::of(element->text, element->names, false);
}

QString xmpCaptionByParse(QByteArrayView packet)
{
    static const XmpNames namespaced = XmpNames::namespaced();
    return XmpDescription::of(withoutTrailingZeros(packet), namespaced, true).value_or(QString());
}

} // namespace detail

QString captionFromXmp(QByteArrayView packet)
{
    packet = withoutTrailingZeros(packet);
    // Most photos carry no description at all: such a packet is not parsed
    // (unless it is written in UTF-16, where no byte spells the word).
    if (!has(packet, "description") && !packet.first(qMin<qsizetype>(packet.size(), 4)).contains('\0'))
        return {};
    if (std::optional<QString> caption = detail::xmpCaptionBySearch(packet))
        return *caption;
    return detail::xmpCaptionByParse(packet);
}

QString captionFromIptc(QByteArrayView records)
{
    const ByteReader reader(records);
    bool utf8 = false;
    std::optional<QByteArrayView> caption;
    qsizetype at = 0;
    while (at + 5 <= records.size() && records[at] == '\x1C') {
        const auto record = reader.u8(at + 1), dataset = reader.u8(at + 2);
        qsizetype length = reader.u16(at + 3);
        at += 5;
        if (length & 0x8000) {
            // The extended form: the low bits count the length's own bytes.
            const qsizetype count = length & 0x7FFF;
            if (count > 4 || at + count > records.size())
                return {};
            length = qsizetype(reader.number(at, count));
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

} // namespace galerix::thumbs
