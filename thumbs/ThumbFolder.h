#pragma once

#include "thumbs/ThumbRecord.h"

#include <QByteArray>
#include <QList>

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <vector>

// The thumbnail directory on disk. Every step below the base is taken
// without following a link, and every file is made whole beside its place
// and renamed into it, so a planted link never leads a write elsewhere and a
// reader never sees half a file.
namespace galerix::thumbs {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    ~UniqueFd();
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

FileIdentity identityOf(const struct stat &st);
// The identity of the entry at `name`, links not followed; nullopt when nothing is there.
std::optional<FileIdentity> identityAt(int dirFd, const QByteArray &name, struct stat *st = nullptr);

struct ThumbDirectory
{
    UniqueFd fd; // invalid: it does not exist (only when it was not to be created)
    QByteArray link; // "/"-separated from the base directory, raw bytes
    QByteArray nativePath; // for messages
};

// Opens <base>/<parts...>, making each missing part (0755) when `create`.
// Raises Error for a link or a file on the way, or what cannot be made or opened.
ThumbDirectory openThumbDirectory(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create);

// The record in the directory; nullopt when there is none. Raises Error when
// it is damaged, newer, or a link.
std::optional<ThumbRecord> readRecord(const ThumbDirectory &directory, QByteArray *rawText);

// A new file made whole in the directory under a temporary name. It is
// removed on destruction unless it was renamed into place.
class NewFile
{
public:
    // Raises Error when the directory cannot be written.
    NewFile(const ThumbDirectory &directory, const QByteArray &bytes, bool sync);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    const FileIdentity &identity() const { return m_identity; }
    // Renames it to `name`. With `replace` false an entry already there is
    // kept: false with errno EEXIST. False with errno for other failures.
    bool moveTo(const QByteArray &name, bool replace);

private:
    int m_dirFd;
    QByteArray m_name;
    FileIdentity m_identity;
    bool m_placed = false;
};

// Writes the record the same whole-or-nothing way; raises Error on failure.
void writeRecord(const ThumbDirectory &directory, const ThumbRecord &record);

// The journal beside the record: a line appended for every thumbnail put in
// place, until the record that holds them all is written.
class Journal
{
public:
    explicit Journal(const ThumbDirectory &directory);
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Its text; nullopt when there is none. Raises Error when it is a link or
    // not a regular file.
    std::optional<QByteArray> read();
    // Appends one whole line in a single write, making the journal on first
    // use. Safe from several threads; raises Error.
    void append(const QByteArray &line);
    // Once the record holds all it said: removes it, if it is still the very
    // file read or written.
    void remove();

private:
    UniqueFd openFor(int flags);

    const ThumbDirectory &m_directory;
    std::mutex m_mutex;
    UniqueFd m_fd; // for appending
    std::optional<std::pair<dev_t, ino_t>> m_file;
};

// Takes each journalled entry whose thumbnail is still the very file the line
// names over the record's entry for the same picture; any other is not known
// to be ours. Returns the record's entries so replaced by a thumbnail of
// another name, whose files are no longer wanted.
std::vector<RecordEntry> foldJournal(ThumbRecord &record, const std::vector<RecordEntry> &journal, int dirFd);

// Removes `name` only if it is still the very file we wrote.
void removeIfOurs(int dirFd, const QByteArray &name, const FileIdentity &identity);

QString systemReason(int error);

} // namespace galerix::thumbs
