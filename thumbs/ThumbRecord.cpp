#include "thumbs/ThumbRecord.h"

#include "platform/base/DirectoryFiles.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

namespace galerix::thumbs {

namespace {

constexpr char Magic[] = "galerix-thumbs";
constexpr int Version = 1;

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

// Whether plain digits (`count` of them, a '-' before them when
// `negative`) are read here rather than by Qt: what a 64-bit number holds,
// and for an unsigned one a minus sign only before zeros, as it has always been.
template<typename Wide> bool fitsPlain(bool negative, qsizetype count, quint64 magnitude)
{
    if constexpr (std::is_unsigned_v<Wide>)
        return !negative || (magnitude == 0 && count <= 18);
    else
        return magnitude <= quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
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
    // Takes the next field when it is plain digits, a '-' before them at
    // most (not for an unsigned value), that a 64-bit number holds, as the
    // record writes every number; else takes it as `text` (null when there
    // is none), for field() to read.
    template<typename T> [[gnu::always_inline]] bool nextDigits(QByteArrayView &text, T &value)
    {
        if (m_done)
            return false;
        const char *p = m_start;
        const bool negative = p != m_end && *p == '-';
        p += negative ? 1 : 0;
        const char *digits = p;
        quint64 magnitude = 0; // wraps only past 19 digits, which are not taken here
        while (p != m_end && unsigned(*p - '0') < 10u)
            magnitude = magnitude * 10 + unsigned(*p++ - '0');
        if (p == digits || p - digits > 19 || (p != m_end && *p != ' ')
            || !fitsPlain<std::conditional_t<std::is_unsigned_v<T>, quint64, qint64>>(negative, p - digits,
                                                                                      magnitude)) {
            next(text);
            return false;
        }
        value = T(negative ? qint64(0 - magnitude) : qint64(magnitude));
        m_done = p == m_end;
        m_start = m_done ? p : p + 1;
        return true;
    }

private:
    const char *m_start;
    const char *m_end;
    bool m_done = false;
};

// Plain decimal digits, a '-' before them at most: the form every number is
// written in. nullopt leaves anything else, and what a 64-bit number cannot
// hold, to Qt's reading, so no field reads otherwise than through it.
template<typename Wide> std::optional<Wide> plainNumber(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    quint64 magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(magnitude, 10u, &magnitude)
            || __builtin_add_overflow(magnitude, quint64(c - '0'), &magnitude))
            return std::nullopt;
    }
    if (!fitsPlain<Wide>(negative, digits.size(), magnitude))
        return std::nullopt;
    return negative ? Wide(0 - magnitude) : Wide(magnitude);
}

// As a 64-bit number, then narrowed: the way the record has always been read.
template<typename T> [[gnu::noinline]] bool field(QByteArrayView text, T &value)
{
    using Wide = std::conditional_t<std::is_same_v<T, quint64>, quint64, qint64>;
    if (const std::optional<Wide> plain = plainNumber<Wide>(text)) {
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

// The next field of `fields` read as a number. Most are a few plain digits,
// read as the field is found; any other goes through field().
template<typename T> [[gnu::always_inline]] inline bool nextNumber(Fields &fields, T &value)
{
    QByteArrayView text;
    if (fields.nextDigits(text, value))
        return true;
    return !text.isNull() && field(text, value);
}

bool parseFields(QByteArrayView line, RecordEntry &e)
{
    Fields fields(line);
    QByteArrayView kind, thumbName, pictureName, taken;
    if (!fields.next(kind) || kind != "thumb" || !fields.next(thumbName) || !fields.next(pictureName))
        return false;
    e.thumbName = decoded(thumbName);
    e.pictureName = decoded(pictureName);
    return !e.thumbName.isEmpty() && !e.pictureName.isEmpty() && nextNumber(fields, e.pictureSize)
        && nextNumber(fields, e.pictureTime) && nextNumber(fields, e.pictureTimeNs)
        && nextNumber(fields, e.box) && nextNumber(fields, e.thumb.device)
        && nextNumber(fields, e.thumb.inode) && nextNumber(fields, e.thumb.size)
        && nextNumber(fields, e.thumb.timeNs) && nextNumber(fields, e.thumbWidth)
        && nextNumber(fields, e.thumbHeight) && nextNumber(fields, e.width) && nextNumber(fields, e.height)
        && fields.next(taken) && fields.atEnd() && parseTaken(taken, e);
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

std::size_t lineCount(QByteArrayView text)
{
    std::size_t lines = 0;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
        ++lines;
    return lines;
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
    record.entries.reserve(lineCount(QByteArrayView(text).sliced(sourceEnd + 1)));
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
