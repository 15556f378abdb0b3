/*
 * Turns the keys and values the registry hands over, starting at the layout's root key, into
 * registry editor text and, for export, into bytes. One Writer serves one run: the walk calls back
 * with each key, and header, values and a closing blank line are appended to one growing string. A
 * value goes out quoted, as a dword or as wrapped hex, depending on its type and content. Names
 * and text the format cannot carry raise an Error instead of being altered.
 */
#include "cli/RegistryFile.h"
#include "cli/RegistryFileMessages.h"
#include "platform/store/Registry.h"
#include "platform/volumes/Paths.h"
#include "schemes/SchemeLayout.h"

#include <QStringList>

namespace galerix {

namespace {

constexpr QStringView Crlf = u"\r\n";
// The registry editor breaks hex data into lines of at most 80 characters.
constexpr qsizetype HexLineLimit = 76;

// The format has no escape for a line break in a name; what follows it would be read as a line of
// its own.
bool holdsLineBreak(QStringView name)
{
    return name.contains(u'\r') || name.contains(u'\n');
}

void appendQuoted(QString &out, QStringView text)
{
    out += u'"';
    for (QChar c : text) {
        // C:\a becomes C:\\a.
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

void appendHexByte(QString &out, uchar byte)
{
    static constexpr char16_t Digits[] = u"0123456789abcdef";
    // The unsigned type keeps both indexes within 0 to 15; 0xAF gives af.
    out += QChar(Digits[byte >> 4]);
    out += QChar(Digits[byte & 0xF]);
}

// "hex:" or "hex(N):" and the bytes, wrapped as the registry editor wraps them.
void appendHex(QString &out, qsizetype lineStart, quint32 type, QByteArrayView bytes)
{
    // The type number is printed in base 16, so 11 gives hex(b). Empty data leaves the prefix
    // alone.
    out += type == RegType::Binary ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(type, 0, 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        appendHexByte(out, uchar(bytes[i]));
        if (i + 1 == bytes.size())
            break;
        out += u',';
        // At most 76 characters stand here before a byte is added; byte and comma make 79, the
        // backslash 80. The two leading spaces count as well: 2 + 25 * 3 = 77, so a continuation
        // line holds 25 bytes. Only a long value name, which is not wrapped, can exceed this.
        if (out.size() - lineStart > HexLineLimit) {
            out += u"\\\r\n  ";
            lineStart = out.size() - 2;
        }
    }
}

// Text as registry files carry it: UTF-16LE, optionally with a terminating zero.
QByteArray utf16Bytes(QStringView text, bool terminated)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        // Low byte first: U+0041 gives 41 00. Surrogate pairs are already two units and need no
        // special case.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    if (terminated)
        bytes.append(2, '\0');
    return bytes;
}

class Writer
{
public:
    explicit Writer(Registry &registry)
        : m_registry(registry)
    {
    }

    QString run()
    {
        m_out = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
        m_registry.walk(layout::RootKey, [this](const QString &key, const QList<RegistryValue> &values) {
            writeKey(key, values);
        });
        return std::move(m_out);
    }

private:
    void writeKey(const QString &key, const QList<RegistryValue> &values)
    {
        const QString written = QStringLiteral("HKEY_CURRENT_USER\\") + key;
        if (holdsLineBreak(key))
            throw Error(msg::regExportKeyName().arg(written));
        m_out += u'[';
        m_out += written;
        m_out += u']';
        m_out += Crlf;
        for (const RegistryValue &value : values)
            writeValue(written, value);
        m_out += Crlf;
    }

    void writeValue(const QString &key, const RegistryValue &value)
    {
        if (holdsLineBreak(value.name))
            throw Error(msg::regExportValueName().arg(key, value.name));
        // Taken before the name, so that appendHex counts the name in the first line's length.
        const qsizetype lineStart = m_out.size();
        if (value.name.isEmpty())
            m_out += u'@';
        else
            appendQuoted(m_out, value.name);
        m_out += u'=';

        switch (value.type) {
        case RegType::Sz: {
            const QString text = textOf(key, value);
            // Quoted text cannot carry these characters, so the bytes are written: a, line feed, b
            // gives 61,00,0a,00,62,00,00,00.
            if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
                appendHex(m_out, lineStart, value.type, utf16Bytes(text, true));
            else
                appendQuoted(m_out, text);
            break;
        }
        case RegType::ExpandSz:
            appendHex(m_out, lineStart, value.type, utf16Bytes(textOf(key, value), true));
            break;
        case RegType::MultiSz:
            // Its zero separators and final zeros are part of the data.
            appendHex(m_out, lineStart, value.type, utf16Bytes(textOf(key, value), false));
            break;
        case RegType::Dword:
            if (value.data.size() == 4) {
                quint32 number = 0;
                // The data is little-endian, so the highest byte goes first: 78 56 34 12 gives
                // dword:12345678. Data of another size falls through to hex and keeps its bytes.
                for (int i = 3; i >= 0; --i)
                    number = (number << 8) | uchar(value.data[i]);
                m_out += QStringLiteral("dword:%1").arg(number, 8, 16, QChar(u'0'));
                break;
            }
            [[fallthrough]];
        default: appendHex(m_out, lineStart, value.type, value.data); break;
        }
        m_out += Crlf;
    }

    static QString textOf(const QString &key, const RegistryValue &value)
    {
        // Checked first because fromUtf8 would silently replace bad bytes and so change the value.
        if (!isValidUtf8(value.data))
            throw Error(msg::regExportBadText().arg(key, value.name));
        return QString::fromUtf8(value.data);
    }

    Registry &m_registry;
    QString m_out;
};

} // namespace

QString registryFileText(Registry &registry)
{
    return Writer(registry).run();
}

QByteArray exportRegistryFile(Registry &registry)
{
    const QString text = registryFileText(registry);
    // The byte order mark of UTF-16LE, which registryFileText leaves out.
    QByteArray bytes("\xFF\xFE", 2);
    bytes += utf16Bytes(text, false);
    return bytes;
}

} // namespace galerix
