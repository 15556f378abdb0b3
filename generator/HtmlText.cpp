#include "generator/HtmlText.h"

#include <algorithm>

namespace galerix {

namespace {

void appendEscaped(QString &out, char32_t c)
{
    switch (c) {
    case U'&': out += u"&amp;"; return;
    case U'<': out += u"&lt;"; return;
    case U'>': out += u"&gt;"; return;
    case U'"': out += u"&quot;"; return;
    case U'\'': out += u"&#39;"; return;
    default: break;
    }
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Characters the code view takes for the end of a line, besides CR and LF.
constexpr bool endsLineInEditor(char32_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Characters that would break the line of the page they stand on (or, as
// raw control characters, hide in it): written as numeric references, so a
// name holding them still makes one entry on one line.
constexpr bool breaksText(char32_t c)
{
    return c < 0x20 || c == 0x7F || endsLineInEditor(c);
}

void appendNameCharacter(QString &out, char32_t c)
{
    if (breaksText(c)) {
        out += u"&#";
        out += QString::number(quint32(c));
        out += u';';
    } else {
        appendEscaped(out, c);
    }
}

constexpr bool changesLink(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) // control characters
        || endsLineInEditor(c) || c == U'%' || c == U'#' || c == U'?' || c == U':' || c == U'\\';
}

void appendPercentByte(QString &out, unsigned char byte)
{
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    out += u'%';
    out += QChar(Hex[byte >> 4]);
    out += QChar(Hex[byte & 0xF]);
}

void appendPercentEncoded(QString &out, char32_t c)
{
    unsigned char bytes[4];
    int n = 0;
    if (c < 0x80) {
        bytes[n++] = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        bytes[n++] = static_cast<unsigned char>(0xC0 | (c >> 6));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[n++] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        bytes[n++] = static_cast<unsigned char>(0xF0 | (c >> 18));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    for (int i = 0; i < n; ++i)
        appendPercentByte(out, bytes[i]);
}

void appendLinkCharacter(QString &out, char32_t c)
{
    if (changesLink(c))
        appendPercentEncoded(out, c);
    else
        appendEscaped(out, c);
}

// Calls take(c) for each code point of `text`; a lone surrogate is passed on as it is.
template<typename Take> void forEachCodePoint(QStringView text, Take &&take)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            take(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            take(char32_t(c.unicode()));
        }
    }
}

constexpr char32_t Invalid = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at `p`: its code point and length, or Invalid
// and a length of 1 when the byte at `p` does not begin a valid sequence
// (overlong forms, surrogates and values beyond U+10FFFF included).
char32_t decodeAt(const unsigned char *p, const unsigned char *end, int &length)
{
    length = 1;
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return b0;
    int count = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        count = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        count = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        count = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return Invalid;
    }
    if (end - p <= count)
        return Invalid;
    for (int i = 1; i <= count; ++i) {
        const unsigned char b = p[i];
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi)
            return Invalid;
        c = (c << 6) | (b & 0x3F);
    }
    length = count + 1;
    return c;
}

// Bytes that go into the page as they are: printable ASCII other than the
// five HTML characters and, in links, the characters that change a link.
struct PlainBytes
{
    bool inText[128] = {};
    bool inLink[128] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x7F; ++c) {
            const bool html = c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
            inText[c] = !html;
            inLink[c] = !html && !changesLink(char32_t(c));
        }
    }
};

constexpr PlainBytes Plain;

// Appends the longest run of plain bytes from `p` at once; returns its end.
const unsigned char *appendPlainRun(QString &out, const unsigned char *p, const unsigned char *end,
                                    const bool (&isPlain)[128])
{
    const unsigned char *start = p;
    while (p < end && *p < 0x80 && isPlain[*p])
        ++p;
    if (p > start)
        out += QLatin1StringView(reinterpret_cast<const char *>(start), p - start);
    return p;
}

// Calls onCharacter for each character of `bytes` that is not plain, and
// onInvalid for each byte that is not part of valid UTF-8; plain runs go
// straight into `out`.
template<typename OnCharacter, typename OnInvalidByte>
void forEachCharacter(const QByteArray &bytes, const bool (&isPlain)[128], OnCharacter onCharacter,
                      OnInvalidByte onInvalid, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        p = appendPlainRun(out, p, end, isPlain);
        if (p == end)
            break;
        int length = 1;
        const char32_t c = decodeAt(p, end, length);
        if (c == Invalid)
            onInvalid(*p);
        else
            onCharacter(c);
        p += length;
    }
}

} // namespace

void appendHtmlEscaped(QString &out, QStringView text)
{
    for (const QChar c : text)
        appendEscaped(out, c.unicode());
}

QString htmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text);
    return out;
}

void appendHtmlName(QString &out, const QByteArray &name)
{
    forEachCharacter(
        name, Plain.inText, [&](char32_t c) { appendNameCharacter(out, c); },
        [&](unsigned char) { out += QChar(QChar::ReplacementCharacter); }, out);
}

void appendHtmlText(QString &out, QStringView text)
{
    // Most captions hold nothing to escape: they go in whole.
    const auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return !breaksText(u) && u != u'&' && u != u'<' && u != u'>' && u != u'"' && u != u'\'';
    };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += text;
        return;
    }
    forEachCodePoint(text, [&](char32_t c) { appendNameCharacter(out, c); });
}

void appendLinkPath(QString &out, QStringView directories)
{
    forEachCodePoint(directories, [&](char32_t c) { appendLinkCharacter(out, c); });
}

void appendLinkPath(QString &out, const QByteArray &name)
{
    forEachCharacter(
        name, Plain.inLink, [&](char32_t c) { appendLinkCharacter(out, c); },
        [&](unsigned char byte) { appendPercentByte(out, byte); }, out);
}

} // namespace galerix
