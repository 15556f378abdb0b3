#include "thumbs/ThumbRecord.h"

#include "platform/base/DirectoryFiles.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>

namespace galerix::thumbs {

namespace {

constexpr char Magic[] = "galerix-thumbs";
constexpr int Version = 1;
constexpr int EntryFields = 16;

// Slashes stay as they are, so the source reads as the path it is.
QByteArray encoded(const QByteArray &name)
{
    return name.toPercentEncoding("/");
}

void appendNumber(QByteArray &out, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits, *p = end;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    out.append(p, end - p);
}

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[4];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

// ISO 8601, as Qt writes it; years outside 0..9999 have no such form.
void appendTaken(QByteArray &out, const RecordEntry &entry)
{
    if (!entry.hasTaken) {
        out += '-';
        return;
    }
    const QDate date = entry.takenDate;
    const QTime time = entry.takenTime;
    if (date.isValid() && date.year() >= 0 && date.year() <= 9999 && time.isValid()) {
        appendDigits(out, date.year(), 4);
        out += '-';
        appendDigits(out, date.month(), 2);
        out += '-';
        appendDigits(out, date.day(), 2);
        out += 'T';
        appendDigits(out, time.hour(), 2);
        out += ':';
        appendDigits(out, time.minute(), 2);
        out += ':';
        appendDigits(out, time.second(), 2);
        return;
    }
    out += date.toString(Qt::ISODate).toLatin1() + 'T' + time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

// A line's fields, split at each single space, without copying.
class Fields
{
public:
    explicit Fields(QByteArrayView line)
        : m_start(line.data())
        , m_end(line.data() + line.size())
    {
    }
    // Fields are a few characters long: a plain loop finds their end sooner
    // than a search made for long texts.
    bool next(QByteArrayView &field)
    {
        if (m_done)
            return false;
        const char *stop = m_start;
        while (stop != m_end && *stop != ' ')
            ++stop;
        field = QByteArrayView(m_start, stop);
        m_done = stop == m_end;
        m_start = m_done ? stop : stop + 1;
        return true;
    }
    bool atEnd() const { return m_done; }

private:
    const char *m_start;
    const char *m_end;
    bool m_done = false;
};

// Plain decimal digits, the form every number is written in, short enough
// that no value overflows; nullopt leaves anything else to Qt's reading.
std::optional<qint64> plainNumber(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

template<typename T> bool field(QByteArrayView text, T &value)
{
    if (const std::optional<qint64> plain = plainNumber(text);
        plain && (!std::is_unsigned_v<T> || *plain >= 0)) {
        value = T(*plain);
        return true;
    }
    bool ok = false;
    if constexpr (std::is_same_v<T, quint64>)
        value = text.toULongLong(&ok);
    else
        value = T(text.toLongLong(&ok));
    return ok;
}

QByteArray decoded(QByteArrayView text)
{
    return text.contains('%') ? QByteArray::fromPercentEncoding(text.toByteArray()) : text.toByteArray();
}

// Two to four digits at `at`, or -1.
int digitsAt(QByteArrayView text, qsizetype at, int width)
{
    int value = 0;
    for (qsizetype i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The exact form written by appendTaken; anything else is read as Qt reads
// ISO 8601, so no line reads differently than it did.
bool parseTaken(QByteArrayView text, RecordEntry &entry)
{
    if (text == "-")
        return true;
    entry.hasTaken = true;
    if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':'
        && text[16] == ':') {
        const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
        const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2),
                  second = digitsAt(text, 17, 2);
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0) {
            entry.takenDate = QDate(year, month, day);
            entry.takenTime = QTime(hour, minute, second);
            return entry.takenDate.isValid() && entry.takenTime.isValid();
        }
    }
    const QList<QByteArray> parts = text.toByteArray().split('T');
    if (parts.size() != 2)
        return false;
    entry.takenDate = QDate::fromString(QString::fromLatin1(parts[0]), Qt::ISODate);
    entry.takenTime = QTime::fromString(QString::fromLatin1(parts[1]), QStringLiteral("HH:mm:ss"));
    return entry.takenDate.isValid() && entry.takenTime.isValid();
}

enum class Parsed { Entry, Unsafe, Damaged };

bool parseFields(QByteArrayView line, RecordEntry &e)
{
    Fields fields(line);
    QByteArrayView f[EntryFields];
    for (QByteArrayView &one : f) {
        if (!fields.next(one))
            return false;
    }
    if (!fields.atEnd() || f[0] != "thumb")
        return false;
    e.thumbName = decoded(f[1]);
    e.pictureName = decoded(f[2]);
    return !e.thumbName.isEmpty() && !e.pictureName.isEmpty() && field(f[3], e.pictureSize)
        && field(f[4], e.pictureTime) && field(f[5], e.pictureTimeNs) && field(f[6], e.box)
        && field(f[7], e.thumb.device) && field(f[8], e.thumb.inode) && field(f[9], e.thumb.size)
        && field(f[10], e.thumb.timeNs) && field(f[11], e.thumbWidth) && field(f[12], e.thumbHeight)
        && field(f[13], e.width) && field(f[14], e.height) && parseTaken(f[15], e);
}

Parsed parseEntry(QByteArrayView line, RecordEntry &e)
{
    if (!parseFields(line, e))
        return Parsed::Damaged;
    return isSingleName(e.thumbName) && isSingleName(e.pictureName) ? Parsed::Entry : Parsed::Unsafe;
}

QByteArray header()
{
    return QByteArray(Magic) + ' ' + QByteArray::number(Version);
}

void appendEntryLine(QByteArray &out, const RecordEntry &e)
{
    out += "thumb ";
    out += encoded(e.thumbName);
    out += ' ';
    out += encoded(e.pictureName);
    for (const qint64 value : {e.pictureSize, e.pictureTime, qint64(e.pictureTimeNs), qint64(e.box)}) {
        out += ' ';
        appendNumber(out, value);
    }
    out += ' ';
    out += QByteArray::number(e.thumb.device);
    out += ' ';
    out += QByteArray::number(e.thumb.inode);
    for (const qint64 value : {e.thumb.size, e.thumb.timeNs, qint64(e.thumbWidth), qint64(e.thumbHeight),
                               qint64(e.width), qint64(e.height)}) {
        out += ' ';
        appendNumber(out, value);
    }
    out += ' ';
    appendTaken(out, e);
}

// Each line of `text` that a newline ends, in turn.
template<typename Visit> void forEachLine(QByteArrayView text, Visit visit)
{
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            return;
        visit(text.sliced(start, end - start));
        start = end + 1;
    }
}

// The entries in the order they are written.
std::vector<const RecordEntry *> writtenOrder(const ThumbRecord &record)
{
    std::vector<const RecordEntry *> entries;
    entries.reserve(record.entries.size());
    for (const RecordEntry &entry : record.entries)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const RecordEntry *a, const RecordEntry *b) {
        return std::tie(a->pictureName, a->thumbName) < std::tie(b->pictureName, b->thumbName);
    });
    return entries;
}

} // namespace

QByteArray serializeRecord(const ThumbRecord &record)
{
    const std::vector<const RecordEntry *> entries = writtenOrder(record);
    QByteArray text = header() + '\n';
    text += "source " + encoded(record.source) + '\n';
    text.reserve(text.size() + qsizetype(entries.size()) * 160);
    for (const RecordEntry *e : entries) {
        appendEntryLine(text, *e);
        text += '\n';
    }
    return text;
}

bool sameRecord(const ThumbRecord &a, const ThumbRecord &b)
{
    if (a.source != b.source || a.entries.size() != b.entries.size())
        return false;
    const std::vector<const RecordEntry *> first = writtenOrder(a), second = writtenOrder(b);
    return std::equal(first.begin(), first.end(), second.begin(),
                      [](const RecordEntry *x, const RecordEntry *y) { return *x == *y; });
}

std::optional<ThumbRecord> parseRecord(const QByteArray &text, qsizetype *ignored)
{
    // Cut short: the last line always ends.
    const QByteArray start = header() + "\nsource ";
    if (!text.endsWith('\n') || !text.startsWith(start))
        return std::nullopt;
    const qsizetype sourceEnd = text.indexOf('\n', start.size());
    ThumbRecord record;
    record.source = QByteArray::fromPercentEncoding(text.sliced(start.size(), sourceEnd - start.size()));
    record.entries.reserve(std::size_t(std::count(text.begin() + sourceEnd + 1, text.end(), '\n')));
    qsizetype unsafe = 0;
    bool damaged = false;
    forEachLine(QByteArrayView(text).sliced(sourceEnd + 1), [&](QByteArrayView line) {
        RecordEntry entry;
        const Parsed parsed = damaged ? Parsed::Damaged : parseEntry(line, entry);
        damaged = parsed == Parsed::Damaged;
        if (parsed == Parsed::Unsafe)
            ++unsafe;
        else if (parsed == Parsed::Entry)
            record.entries.push_back(std::move(entry));
    });
    if (damaged)
        return std::nullopt;
    if (ignored)
        *ignored = unsafe;
    return record;
}

QByteArray journalLine(const QByteArray &source, const RecordEntry &entry)
{
    QByteArray line = header() + ' ' + encoded(source) + ' ';
    appendEntryLine(line, entry);
    return line + '\n';
}

std::vector<RecordEntry> parseJournal(const QByteArray &text, const QByteArray &source, qsizetype *ignored)
{
    std::vector<RecordEntry> entries;
    const QByteArray prefix = header() + ' ' + encoded(source) + ' ';
    // After the last newline stands nothing, or a line the writer did not finish.
    forEachLine(text, [&](QByteArrayView line) {
        RecordEntry entry;
        // Only the last line can be cut short by a death, but a crash of the
        // whole machine may leave any of them garbled: such a line just
        // vouches for nothing.
        if (!line.startsWith(prefix))
            return;
        const Parsed parsed = parseEntry(line.sliced(prefix.size()), entry);
        if (parsed == Parsed::Entry)
            entries.push_back(std::move(entry));
        else if (parsed == Parsed::Unsafe && ignored)
            ++*ignored;
    });
    return entries;
}

} // namespace galerix::thumbs
