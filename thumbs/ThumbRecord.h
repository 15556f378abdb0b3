#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <optional>
#include <vector>

// The record each thumbnail directory keeps of what it holds: enough to tell
// an unchanged picture from a changed one, and our thumbnail from a file
// someone else put there, without opening either.
namespace galerix::thumbs {

inline constexpr char RecordName[] = ".galerix-thumbs";
// Thumbnails put in place since the record was last written, one line each,
// so that a run that dies part way does not leave them unknown.
inline constexpr char JournalName[] = ".galerix-thumbs.journal";

// A file's identity: the same file, untouched since we wrote it.
struct FileIdentity
{
    quint64 device = 0, inode = 0;
    qint64 size = 0, timeNs = 0; // last write, nanoseconds since the epoch
    bool operator==(const FileIdentity &) const = default;
};

struct RecordEntry
{
    QByteArray thumbName, pictureName; // raw bytes
    qint64 pictureSize = 0, pictureTime = 0;
    qint32 pictureTimeNs = 0;
    int box = 0;
    FileIdentity thumb;
    int thumbWidth = 0, thumbHeight = 0;
    int width = 0, height = 0; // the picture's facts, as shown
    bool hasTaken = false;
    QDate takenDate;
    QTime takenTime;
    bool operator==(const RecordEntry &) const = default;
};

struct ThumbRecord
{
    QByteArray source; // native absolute path of the picture directory
    std::vector<RecordEntry> entries; // in the order of their picture names
};

QByteArray serializeRecord(const ThumbRecord &record);
// The same source and entries, in any order: written, both give the same text.
bool sameRecord(const ThumbRecord &a, const ThumbRecord &b);
// nullopt: damaged, or written by a newer version. A line whose thumbnail or
// picture name is no single name is left out and counted in *ignored: it can
// only have been crafted, and acting on it would reach outside the folder.
std::optional<ThumbRecord> parseRecord(const QByteArray &text, qsizetype *ignored = nullptr);

// One journal line: the format, the source, then the entry as the record has it.
QByteArray journalLine(const QByteArray &source, const RecordEntry &entry);
// The entries of the journal's whole lines for `source`, in the order written.
// A line cut short (the last one, when the writer died) or of another source
// is left out; one naming no single name is left out and counted in *ignored.
std::vector<RecordEntry> parseJournal(const QByteArray &text, const QByteArray &source,
                                      qsizetype *ignored = nullptr);

} // namespace galerix::thumbs
