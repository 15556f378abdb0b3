/*
 * Turns the bytes of a registry file into a list of changes without touching the store.
 * decodeLines settles the encoding and splits the text, then Reader checks the header and walks
 * the lines, with each key line setting the key that the value lines after it belong to. Hex data
 * may run over several lines, so readHexData moves the same line index that the main loop uses.
 * Every fault throws at once with its line number, and the changes gathered so far are lost with
 * the Reader.
 */
#include "cli/RegistryFile.h"
#include "cli/RegistryFileMessages.h"
#include "platform/store/Registry.h"
#include "platform/volumes/Paths.h"
#include "schemes/SchemeLayout.h"

#include <QStringList>

#include <optional>

namespace galerix {

namespace {

using Change = RegistryFileChange;

// Compared exactly, letter case included; only blanks around the line are forgiven.
constexpr QStringView Header5 = u"Windows Registry Editor Version 5.00";
constexpr QStringView Header4 = u"REGEDIT4";
constexpr QStringView Hive = u"HKEY_CURRENT_USER";

// Never returns, which lets callers use a checked value right after the test and end a function
// without a return.
[[noreturn]] void fault(int line, const QString &message)
{
    throw RegistryFileError(line, message);
}

// --- Text and lines ---------------------------------------------------------

// Splits at CR LF, LF or a lone CR, as editors on either system end lines.
template<typename Text, typename Piece> QList<Piece> splitLines(const Text &text)
{
    QList<Piece> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(Piece(text.sliced(start, i - start)));
        // CR LF is one line end: without this skip the LF would add an empty line and shift every
        // later line number.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The rest is added even when it is empty, so "a" with a line end gives two pieces and empty
    // input gives one. The list therefore has a first line for readHeader to look at.
    lines.append(Piece(text.sliced(start)));
    return lines;
}

// Splits before decoding, so that a fault can name its line. This cannot cut a character in two,
// because the bytes of CR and LF never occur inside a longer UTF-8 sequence.
QStringList decodeUtf8(QByteArrayView bytes)
{
    const QList<QByteArrayView> raw = splitLines<QByteArrayView, QByteArrayView>(bytes);
    QStringList lines;
    lines.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (!isValidUtf8(raw[i]))
            fault(int(i + 1), msg::regBadUtf8());
        lines.append(QString::fromUtf8(raw[i]));
    }
    return lines;
}

// Joins byte pairs into characters, low byte first, and checks that surrogates come in pairs. The
// text is split only afterwards, so the loop counts lines itself for its messages, by the same
// rules as splitLines.
QStringList decodeUtf16(QByteArrayView bytes)
{
    // Unsigned bytes, because a plain char of 0x80 or more may be negative and would spoil the
    // high bits when the two halves are combined.
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    QChar *out = text.data();
    int line = 1;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        out[i] = QChar(unit);
        // The CR of a CR LF pair has been counted already, so its LF must not count again.
        if (unit == u'\n' && !(i > 0 && out[i - 1] == u'\r'))
            ++line;
        else if (unit == u'\r')
            ++line;
        if (QChar::isHighSurrogate(unit)) {
            const bool paired
                = i + 1 < units && QChar::isLowSurrogate(char16_t(p[2 * i + 2] | (p[2 * i + 3] << 8)));
            if (!paired)
                fault(line, msg::regBadUtf16());
            // Takes the low half together with its high half; left for the next round, it would be
            // refused as unpaired.
            ++i;
            out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        } else if (QChar::isLowSurrogate(unit)) {
            fault(line, msg::regBadUtf16());
        }
    }
    // Tested last, so that a fault earlier in the text is reported first. Five bytes give two
    // whole characters and one byte left over.
    if (bytes.size() % 2 != 0)
        fault(line, msg::regOddLength());
    return splitLines<QString, QString>(text);
}

// UTF-16LE when the file says so by its byte-order mark or, without one, by
// the zero high byte of its first character (every header begins in ASCII).
QStringList decodeLines(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    // The mark is cut off here, since with it the first line would not equal either header.
    if (view.startsWith("\xFF\xFE"))
        return decodeUtf16(view.sliced(2));
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(view.sliced(3));
    if (view.size() >= 2 && view[0] != '\0' && view[1] == '\0')
        return decodeUtf16(view);
    return decodeUtf8(view);
}

// --- Pieces of a line -------------------------------------------------------

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Removes spaces and tabs only. The result is a view into the same text and lives no longer than
// that text.
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The character that a backslash and `c` stand for in a quoted text. Wine's
// registry editor writes line breaks as \r and \n where other editors turn
// the text into hex(1) data; \0 is the zero character such a text may hold.
QChar unescaped(QChar c, int line)
{
    switch (c.unicode()) {
    case u'\\':
    case u'"': return c;
    case u'r': return u'\r';
    case u'n': return u'\n';
    case u'0': return QChar(0);
    default: fault(line, msg::regBadEscape().arg(c));
    }
}

// A quoted text from position `pos` (on its opening quote); `pos` ends after
// the closing quote.
QString readQuoted(QStringView text, qsizetype &pos, int line)
{
    QString result;
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u'"') {
            ++pos;
            return result;
        }
        if (c == u'\\') {
            if (pos + 1 >= text.size())
                break;
            // Stepping over the character after the backslash here keeps an escaped quote from
            // ending the text.
            result.append(unescaped(text[++pos], line));
            continue;
        }
        result.append(c);
    }
    fault(line, msg::regUnclosedQuote());
}

// The digit's value from 0 to 15, or -1 for any other character.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// One to eight hexadecimal digits.
std::optional<quint32> parseHexNumber(QStringView digits)
{
    // Eight digits are just what 32 bits hold, so the sum below cannot overflow. An empty text is
    // refused, not read as 0.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

// --- Keys -------------------------------------------------------------------

bool namesEqual(QStringView a, QStringView b)
{
    return foldRegistryName(a) == foldRegistryName(b);
}

// The store's path of a key written as HKEY_CURRENT_USER\Software\...;
// refuses every key that is not the program's key or beneath it.
QString keyPath(QStringView written, int line)
{
    // HKEY_CURRENT_USER\Software\Vantrel\Galerix\Tags gives five parts; the hive is dropped, which
    // leaves a depth of 4 and the path Software\Vantrel\Galerix\Tags. The names keep the file's
    // spelling, even where they match the root only after folding.
    const QList<QStringView> parts = written.split(u'\\');
    const QList<QStringView> root = layout::RootKey.split(u'\\');
    // The hive comes on top of the root's names, hence more parts than the root has. This test
    // also keeps parts[i + 1] within the list in the loop below.
    bool inside = parts.size() > root.size() && namesEqual(parts[0], Hive);
    for (qsizetype i = 0; inside && i < root.size(); ++i)
        inside = namesEqual(parts[i + 1], root[i]);
    if (!inside)
        fault(line, msg::regKeyOutside().arg(written));
    const qsizetype depth = parts.size() - 1;
    if (depth > MaxRegistryKeyDepth)
        fault(line, msg::regKeyTooDeep().arg(depth));
    QStringList names;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // A backslash at the end of the key leaves an empty last part and is refused here as well.
        if (parts[i].isEmpty())
            fault(line, msg::regKeyEmptyName().arg(written));
        if (parts[i].size() > MaxRegistryKeyName)
            fault(line, msg::regKeyNameTooLong().arg(written));
        names.append(parts[i].toString());
    }
    return names.join(u'\\');
}

// --- The file ---------------------------------------------------------------

class Reader
{
public:
    explicit Reader(QStringList lines)
        : m_lines(std::move(lines))
    {
    }

    QList<Change> run()
    {
        readHeader();
        for (m_index = 1; m_index < m_lines.size(); ++m_index) {
            const QStringView text = trimmedBlanks(m_lines[m_index]);
            if (text.isEmpty() || text.startsWith(u';'))
                continue;
            if (text.startsWith(u'['))
                readKey(text);
            else if (text.startsWith(u'"') || text.startsWith(u'@'))
                readValue(text);
            else
                fault(lineNumber(), msg::regBadLine().arg(text));
        }
        return std::move(m_changes);
    }

private:
    // Messages count lines from 1, the index from 0.
    int lineNumber() const { return int(m_index + 1); }

    // The header decides how hex text values are decoded, whatever the encoding of the file
    // itself: a UTF-8 file with the version 5.00 header still holds UTF-16LE bytes in hex(1).
    void readHeader()
    {
        const QStringView first = trimmedBlanks(m_lines.front());
        if (first == Header5)
            m_utf16Text = true;
        else if (first == Header4)
            m_utf16Text = false;
        else
            fault(1, msg::regNoHeader());
    }

    void readKey(QStringView text)
    {
        // Only the last character has to be the bracket, so a key name may itself contain ']'.
        if (!text.endsWith(u']'))
            fault(lineNumber(), msg::regKeyUnclosed());
        QStringView written = text.sliced(1, text.size() - 2);
        const bool deletion = written.startsWith(u'-');
        if (deletion)
            written = written.mid(1);
        Change change;
        change.kind = deletion ? Change::Kind::DeleteKey : Change::Kind::CreateKey;
        change.key = keyPath(written, lineNumber());
        change.line = lineNumber();
        // A deleted key is remembered too, so that a value below it is refused instead of going to
        // the key before it.
        m_key = change.key;
        m_keyWritten = written.toString();
        m_keyDeleted = deletion;
        m_changes.append(std::move(change));
    }

    void readValue(QStringView text)
    {
        const int line = lineNumber();
        if (!m_key)
            fault(line, msg::regValueBeforeKey());
        if (m_keyDeleted)
            fault(line, msg::regValueAfterDeletion().arg(m_keyWritten));

        Change change;
        change.key = *m_key;
        change.line = line;
        // For @ the name stays empty, which stands for the key's unnamed value, and reading goes
        // on behind the sign. A quoted name starts again at 0, because readQuoted expects to stand
        // on the opening quote.
        qsizetype pos = 1;
        if (text.front() == u'"') {
            pos = 0;
            change.name = readQuoted(text, pos, line);
            if (change.name.size() > MaxRegistryValueName)
                fault(line, msg::regValueNameTooLong());
        }
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != u'=')
            fault(line, msg::regNoEquals());
        const QStringView data = trimmedBlanks(text.mid(pos + 1));
        readData(data, change);
        m_changes.append(std::move(change));
    }

    void readData(QStringView data, Change &change)
    {
        const int line = change.line;
        // Only a bare hyphen deletes; "-" in quotes is a text of one character.
        if (data == u"-") {
            change.kind = Change::Kind::DeleteValue;
            return;
        }
        change.kind = Change::Kind::SetValue;
        if (data.startsWith(u'"')) {
            qsizetype pos = 0;
            change.type = RegType::Sz;
            change.data = readQuoted(data, pos, line).toUtf8();
            // The data has lost its outer blanks already, so whatever is left is real text; even a
            // comment after the closing quote is refused.
            if (pos < data.size())
                fault(line, msg::regTrailingText().arg(data.mid(pos)));
            return;
        }
        if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
            const auto number = parseHexNumber(trimmedBlanks(data.mid(6)));
            if (!number)
                fault(line, msg::regBadDword().arg(data.mid(6)));
            change.type = RegType::Dword;
            change.data = QByteArray(4, '\0');
            // Stored low byte first on every machine: dword:0000001f becomes the bytes 1F 00 00
            // 00.
            for (int i = 0; i < 4; ++i)
                change.data[i] = char((*number >> (8 * i)) & 0xFF);
            return;
        }
        if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
            readHexData(data.mid(3), change);
            return;
        }
        fault(line, msg::regBadData().arg(data));
    }

    // After "hex": an optional "(type)", a colon, then bytes; a line ending in
    // a backslash goes on in the next line.
    void readHexData(QStringView rest, Change &change)
    {
        const int line = change.line;
        change.type = RegType::Binary;
        if (rest.startsWith(u'(')) {
            const qsizetype close = rest.indexOf(u')');
            // Without a closing parenthesis the whole rest is taken, just to have something to
            // show in the message.
            const QStringView written = close < 0 ? rest.mid(1) : rest.sliced(1, close - 1);
            const auto type = parseHexNumber(trimmedBlanks(written));
            if (close < 0 || !type)
                fault(line, msg::regBadType().arg(written));
            change.type = *type;
            rest = rest.mid(close + 1);
        }
        if (!rest.startsWith(u':'))
            fault(line, msg::regBadData().arg(QStringLiteral("hex") + rest.toString()));

        QByteArray bytes;
        QStringView piece = trimmedBlanks(rest.mid(1));
        int pieceLine = line;
        for (;;) {
            // The backslash is looked for after trimming, so blanks behind it do no harm.
            const bool goesOn = piece.endsWith(u'\\');
            if (goesOn)
                piece.chop(1);
            readBytes(piece, goesOn, pieceLine, bytes);
            if (!goesOn)
                break;
            // The index is now past the last line, so the fault names the line that held the
            // backslash.
            if (++m_index >= m_lines.size())
                fault(pieceLine, msg::regContinuationAtEnd());
            pieceLine = lineNumber();
            piece = trimmedBlanks(m_lines[m_index]);
        }
        // Converted only when all lines are in, because a character's bytes may be spread over two
        // lines. Faults in the text therefore carry the line where the value began.
        change.data = storedData(change.type, bytes, line);
    }

    // The bytes of one line of hex data: "xx,xx,...", ending in a comma when
    // the data goes on in the next line.
    static void readBytes(QStringView piece, bool goesOn, int line, QByteArray &bytes)
    {
        piece = trimmedBlanks(piece);
        // The comma before a continuation is dropped, as it would leave an empty piece after the
        // split. On the last line it stays and is refused as an empty byte.
        if (goesOn && piece.endsWith(u','))
            piece.chop(1);
        if (piece.isEmpty())
            return;
        for (QStringView token : piece.split(u',')) {
            token = trimmedBlanks(token);
            // At most two digits, so the number fits one byte: a gives 0A, and 100 is refused.
            const auto byte = token.size() <= 2 ? parseHexNumber(token) : std::nullopt;
            if (!byte)
                fault(line, msg::regBadByte().arg(token));
            bytes.append(char(*byte));
        }
    }

    // Text values as the store keeps them: UTF-8 without a terminating zero.
    QByteArray storedData(quint32 type, const QByteArray &bytes, int line) const
    {
        const bool text = type == RegType::Sz || type == RegType::ExpandSz;
        // Other types keep their bytes as written, with no check of their length, even for hex(4).
        if (!text && type != RegType::MultiSz)
            return bytes;
        if (!m_utf16Text) {
            QByteArray utf8 = bytes;
            // Takes away one zero at most; further ones belong to the text. REG_MULTI_SZ keeps all
            // of its zeros, since they separate and end its strings.
            if (text && utf8.endsWith('\0'))
                utf8.chop(1);
            if (!isValidUtf8(utf8))
                fault(line, msg::regBadTextData());
            return utf8;
        }
        if (bytes.size() % 2 != 0)
            fault(line, msg::regOddTextBytes());
        QString decoded;
        decoded.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i < bytes.size(); i += 2)
            decoded.append(QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
        if (text && decoded.endsWith(QChar(0)))
            decoded.chop(1);
        // Checked before the conversion, because toUtf8 would quietly put a substitute in place of
        // an unpaired surrogate.
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const QChar c = decoded[i];
            if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                fault(line, msg::regBadTextData());
        }
        return decoded.toUtf8();
    }

    // Not changed after construction: the views that the reading methods pass around point into
    // these strings.
    QStringList m_lines;
    qsizetype m_index = 0;
    bool m_utf16Text = true;
    // Empty until the first key line, which is how a value that comes too early is noticed.
    std::optional<QString> m_key;
    // The key as the file spells it, without the hyphen of a deletion, for messages.
    QString m_keyWritten;
    bool m_keyDeleted = false;
    QList<Change> m_changes;
};

} // namespace

QString programRegistryKey()
{
    return Hive.toString() + u'\\' + layout::RootKey.toString();
}

QList<RegistryFileChange> parseRegistryFile(const QByteArray &bytes)
{
    return Reader(decodeLines(bytes)).run();
}

} // namespace galerix
