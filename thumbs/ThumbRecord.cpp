#include "thumbs/ThumbRecord.h"

#include "platform/base/DirectoryFiles.h"

#include <QList>

#include <algorithm>
#include <climits>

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

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray taken(const RecordEntry &entry)
{
    if (!entry.hasTaken)
        return "-";
    return entry.takenDate.toString(Qt::ISODate).toLatin1() + 'T'
        + entry.takenTime.toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

template<typename T> bool field(const QByteArray &text, T &value)
{
    bool ok = false;
    if constexpr (std::is_same_v<T, quint64>)
        value = text.toULongLong(&ok);
    else
        value = T(text.toLongLong(&ok));
    return ok;
}

bool parseTaken(const QByteArray &text, RecordEntry &entry)
{
    if (text == "-")
        return true;
    const QList<QByteArray> parts = text.split('T');
    if (parts.size() != 2)
        return false;
    entry.takenDate = QDate::fromString(QString::fromLatin1(parts[0]), Qt::ISODate);
    entry.takenTime = QTime::fromString(QString::fromLatin1(parts[1]), QStringLiteral("HH:mm:ss"));
    entry.hasTaken = true;
    return entry.takenDate.isValid() && entry.takenTime.isValid();
}

enum class Parsed { Entry, Unsafe, Damaged };

bool parseFields(const QList<QByteArray> &f, RecordEntry &e)
{
    if (f.size() != EntryFields || f[0] != "thumb")
        return false;
    e.thumbName = QByteArray::fromPercentEncoding(f[1]);
    e.pictureName = QByteArray::fromPercentEncoding(f[2]);
    return !e.thumbName.isEmpty() && !e.pictureName.isEmpty() && field(f[3], e.pictureSize)
        && field(f[4], e.pictureTime) && field(f[5], e.pictureTimeNs) && field(f[6], e.box)
        && field(f[7], e.thumb.device) && field(f[8], e.thumb.inode) && field(f[9], e.thumb.size)
        && field(f[10], e.thumb.timeNs) && field(f[11], e.thumbWidth) && field(f[12], e.thumbHeight)
        && field(f[13], e.width) && field(f[14], e.height) && parseTaken(f[15], e);
}

Parsed parseEntry(const QByteArray &line, RecordEntry &e)
{
    if (!parseFields(line.split(' '), e))
        return Parsed::Damaged;
    return isSingleName(e.thumbName) && isSingleName(e.pictureName) ? Parsed::Entry : Parsed::Unsafe;
}

QByteArray header()
{
    return QByteArray(Magic) + ' ' + number(Version);
}

QByteArray entryLine(const RecordEntry &e)
{
    const QList<QByteArray> fields = {"thumb",
                                      encoded(e.thumbName),
                                      encoded(e.pictureName),
                                      number(e.pictureSize),
                                      number(e.pictureTime),
                                      number(e.pictureTimeNs),
                                      number(e.box),
                                      QByteArray::number(e.thumb.device),
                                      QByteArray::number(e.thumb.inode),
                                      number(e.thumb.size),
                                      number(e.thumb.timeNs),
                                      number(e.thumbWidth),
                                      number(e.thumbHeight),
                                      number(e.width),
                                      number(e.height),
                                      taken(e)};
    return fields.join(' ');
}

} // namespace

QByteArray serializeRecord(const ThumbRecord &record)
{
    std::vector<const RecordEntry *> entries;
    for (const RecordEntry &entry : record.entries)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const RecordEntry *a, const RecordEntry *b) { return a->pictureName < b->pictureName; });
    QByteArray text = header() + '\n';
    text += "source " + encoded(record.source) + '\n';
    for (const RecordEntry *e : entries)
        text += entryLine(*e) + '\n';
    return text;
}

std::optional<ThumbRecord> parseRecord(const QByteArray &text, qsizetype *ignored)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty())
        return std::nullopt; // cut short: the last line always ends
    lines.removeLast();
    if (lines[0] != header() || !lines[1].startsWith("source "))
        return std::nullopt;
    ThumbRecord record;
    record.source = QByteArray::fromPercentEncoding(lines[1].sliced(7));
    qsizetype unsafe = 0;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        RecordEntry entry;
        const Parsed parsed = parseEntry(lines[i], entry);
        if (parsed == Parsed::Damaged)
            return std::nullopt;
        if (parsed == Parsed::Unsafe)
            ++unsafe;
        else
            record.entries.push_back(std::move(entry));
    }
    if (ignored)
        *ignored = unsafe;
    return record;
}

QByteArray journalLine(const QByteArray &source, const RecordEntry &entry)
{
    return header() + ' ' + encoded(source) + ' ' + entryLine(entry) + '\n';
}

std::vector<RecordEntry> parseJournal(const QByteArray &text, const QByteArray &source, qsizetype *ignored)
{
    std::vector<RecordEntry> entries;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // empty after a final newline, else a line the writer did not finish
    const QByteArray prefix = header() + ' ' + encoded(source) + ' ';
    for (const QByteArray &line : std::as_const(lines)) {
        RecordEntry entry;
        // Only the last line can be cut short by a death, but a crash of the
        // whole machine may leave any of them garbled: such a line just
        // vouches for nothing.
        if (!line.startsWith(prefix))
            continue;
        const Parsed parsed = parseEntry(line.sliced(prefix.size()), entry);
        if (parsed == Parsed::Entry)
            entries.push_back(std::move(entry));
        else if (parsed == Parsed::Unsafe && ignored)
            ++*ignored;
    }
    return entries;
}

} // namespace galerix::thumbs
