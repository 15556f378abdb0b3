#pragma once

#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/FileReplace.h"
#include "thumbs/ThumbRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The thumbnail directory on disk. Every step below the base is taken
// without following a link, and every file is made whole beside its place
// and renamed into it, so a planted link never leads a write elsewhere and a
// reader never sees half a file.
//
// Several runs may work in one folder at once (two pages over one directory,
// a window and a command line). Each writes under the folder's lock: the
// journal line of a thumbnail goes in together with the thumbnail itself, so
// any file some journal line or the record names with its exact identity was
// written by one of them, and the record is only rewritten, and the journal
// only removed, with all the journal says folded in.
namespace galerix::thumbs {

inline constexpr char LockName[] = ".galerix-thumbs.lock";

// The thumbnail folder cannot be made, opened or written (no permission, a
// read-only or full file system, the lock kept too long): thumbnails are not
// written, unlike the refusals (a planted link, a damaged record) that protect
// what is stored and stop the run.
class UnwritableFolder : public Error
{
public:
    using Error::Error;
};

// Shared with the pages of a set; named here too, as the folder's own parts.
using galerix::removeLeftovers;
using galerix::temporaryName;
using galerix::UniqueFd;

FileIdentity identityOf(const struct stat &st);
// The identity of the entry at `name`, links not followed; nullopt when nothing is there.
std::optional<FileIdentity> identityAt(int dirFd, const QByteArray &name, struct stat *st = nullptr);

struct ThumbDirectory
{
    UniqueFd fd; // invalid: it does not exist (only when it was not to be created)
    QByteArray link; // "/"-separated from the base directory, raw bytes
    QByteArray nativePath; // for messages
};

// Where the thumbnails of the examined directory go below the base one
// (both absolute, no final "/"): the same path inside the thumbnail folder
// when it lies inside the base, else a name of its own that two directories
// never share.
QList<QByteArray> thumbDirectoryParts(const QString &thumbFolder, const QString &baseDirectory,
                                      const QString &examinedDirectory);

// Opens <base>/<parts...>, making each missing part (0755) when `create`.
// Raises Error for a link or a file on the way, UnwritableFolder for what
// cannot be made or opened.
ThumbDirectory openThumbDirectory(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create);

// The folders on the way from the base to one thumbnail folder after
// another, kept open: the albums of a set share all of the way but its last
// step, and opening it afresh for each cost about as much as reading its
// record. Each step is taken as openThumbDirectory takes it; what a step
// finds missing or refused is not kept, and is looked at again next time.
class FolderWay
{
public:
    ThumbDirectory open(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create);

private:
    std::mutex m_mutex;
    QByteArray m_base;
    UniqueFd m_baseFd;
    QList<QByteArray> m_parts; // the steps below the base held open, in order
    std::vector<UniqueFd> m_fds; // one for each of m_parts
};

struct RecordRead
{
    std::optional<ThumbRecord> record; // nullopt: there is none
    std::optional<FileIdentity> identity; // of the file read
    qsizetype ignored = 0; // lines that named no single name
};

// The record in the directory. Raises Error when it is damaged, newer, or a
// link; UnwritableFolder when it cannot be read.
RecordRead readRecord(const ThumbDirectory &directory);

// The status of the journal and the lock file; nullopt for one not there.
struct FolderFiles
{
    std::optional<struct stat> journal, lock;
};

// Raises Error when the journal or the lock is there as a link or as anything
// but a regular file: checked before the lock file is made, so that a folder
// that is refused is left exactly as it was.
FolderFiles checkFolderFiles(const ThumbDirectory &directory);

// A new file made whole in the directory under a temporary name
// (galerix::StagedFile). It is removed on destruction unless it was renamed
// into place.
class NewFile
{
public:
    // Raises UnwritableFolder with the system's reason, leaving nothing
    // behind, when it cannot be written whole.
    NewFile(const ThumbDirectory &directory, const QByteArray &bytes, bool sync);

    const FileIdentity &identity() const { return m_identity; }
    // Renames it to `name`. With `replace` false an entry already there is
    // kept: false with errno EEXIST. False with errno for other failures.
    bool moveTo(const QByteArray &name, bool replace) { return m_file->moveTo(name, replace); }

private:
    std::unique_ptr<galerix::StagedFile> m_file;
    FileIdentity m_identity;
};

// Writes the record the same whole-or-nothing way, synced with the folder
// before it counts; raises UnwritableFolder on failure, the old record left
// as it was.
void writeRecord(const ThumbDirectory &directory, const ThumbRecord &record);

// The folder's lock: a lock file beside the record, made on first use and
// kept (removing it would let two runs hold two different files).
class FolderLock
{
public:
    // Raises Error when the lock file is a link or no regular file,
    // UnwritableFolder when it cannot be made.
    explicit FolderLock(const ThumbDirectory &directory);

private:
    friend class FolderHold;
    const ThumbDirectory &m_directory;
    UniqueFd m_fd;
    std::mutex m_mutex; // the lock belongs to the process: its threads take turns
};

// Holds the folder's lock for its lifetime. Raises UnwritableFolder when
// another run keeps it longer than `patience`.
class FolderHold
{
public:
    FolderHold(FolderLock &lock, std::chrono::milliseconds patience);
    ~FolderHold();
    FolderHold(const FolderHold &) = delete;
    FolderHold &operator=(const FolderHold &) = delete;

private:
    std::unique_lock<std::mutex> m_threads;
    int m_fd;
};

// How far the journal was read: the file and the end of its last whole line.
struct JournalPosition
{
    std::optional<std::pair<dev_t, ino_t>> file;
    qint64 offset = 0;
};

// The whole lines the journal gained since `position`, which then moves past
// them; all of them when the journal is no longer the file `position` was in.
// nullopt when there is no journal. Raises Error when it is a link or not a
// regular file, UnwritableFolder when it cannot be read.
std::optional<QByteArray> readJournal(const ThumbDirectory &directory, JournalPosition &position);

// The journal beside the record: a line appended for every thumbnail put in
// place, until the record that holds them all is written. Used under a
// FolderHold only.
class Journal
{
public:
    explicit Journal(const ThumbDirectory &directory);
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Appends one whole line in a single write to the journal now in the
    // folder, making it when another run removed the one written before.
    // A line a failed write cut short is taken back. Raises UnwritableFolder.
    void append(const QByteArray &line);
    // Once the record holds all it said: removes it, if it is still the file
    // `position` read to its end (but for a line cut short).
    void remove(const JournalPosition &position);
    // Closes the descriptor appended to; raises UnwritableFolder when the
    // system says a write was lost.
    void close();

private:
    const ThumbDirectory &m_directory;
    UniqueFd m_fd; // for appending
};

// Takes each journalled entry whose thumbnail is still the very file the line
// names over the record's entry for the same picture; any other is not known
// to be ours. Returns the record's entries so replaced by a thumbnail of
// another name, whose files are no longer wanted.
std::vector<RecordEntry> foldJournal(ThumbRecord &record, const std::vector<RecordEntry> &journal, int dirFd);

// The record and journal as other runs change them while this one works:
// read again only when they changed, without the lock (the record is
// replaced whole, the journal only grows by whole lines).
class FolderView
{
public:
    FolderView(const ThumbDirectory &directory, const QByteArray &source);
    // Starts from what was read under the lock; `folded` must outlive the view's use.
    void start(const ThumbRecord &folded, const std::optional<FileIdentity> &record,
               const JournalPosition &journal);
    // The latest entry any of them has for the picture, read afresh; not
    // checked against the disk.
    std::optional<RecordEntry> latest(const QByteArray &pictureName);

private:
    void refresh();

    const ThumbDirectory &m_directory;
    const QByteArray m_source;
    std::mutex m_mutex;
    std::optional<FileIdentity> m_record;
    JournalPosition m_journal;
    const ThumbRecord *m_folded = nullptr; // not yet in m_entries
    QHash<QByteArray, RecordEntry> m_entries;
};

// Removes `name` only if it is a single name and still the very file we wrote.
void removeIfOurs(int dirFd, const QByteArray &name, const FileIdentity &identity);

// What runs that died left (see removeLeftovers) is looked for only where
// names came or went since the last look that found none of their kind.
// That look marks the lock file with the folder's time as it was before the
// look, once that time lies a second back: file times move in ticks, and a
// name made within the tick would leave the folder's time as it was.
// `lock` is the lock file's status as last seen (null: there is none).
bool leftoversMayBeThere(int folderFd, const struct stat *lock);
// Removes them, and marks the folder when none of their kind stays.
void clearLeftovers(int folderFd);

} // namespace galerix::thumbs
