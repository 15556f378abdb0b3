#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <utility>

// Files made inside a folder held open by its descriptor: the thumbnail
// folder and the pages of a set. Every step below the folder is taken
// without following a link, and every file is made whole beside its place
// and renamed into it, so a planted link never leads a write elsewhere and a
// reader never sees half a file.
namespace galerix {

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
    // Closes it now; false with errno when the system reports a write lost.
    bool close();

private:
    int m_fd = -1;
};

// A name that stays inside the folder it is looked up in: no "/", not "." or
// "..", no NUL (which would cut it short), at most NAME_MAX bytes. Other
// control characters are fine: a picture may be named with them.
bool isSingleName(const QByteArray &name);

// Opens the folder `name` inside `dirFd` without following a link: -1 with
// errno ELOOP for a link there, ENOTDIR for anything else but a folder.
int openFolderAt(int dirFd, const QByteArray &name);

// Whether the running user owns the file. What another user left in a
// shared folder (one with the sticky bit, like /tmp) is never taken for
// ours, however it is named: it may be a trap set to have us remove or
// trust what it names.
bool ownedByUser(const struct stat &st);

// A file as this program left it: the same inode, of the same size, with the
// same status change time. A file written anew, even one that took a freed
// inode number, has another time; so has one written into, renamed or
// changed in its permissions, which the user may then take as theirs.
struct FileStamp
{
    quint64 device = 0, inode = 0;
    qint64 size = -1;
    qint64 changedNs = 0; // nanoseconds since the epoch
    bool operator==(const FileStamp &) const = default;
};
FileStamp stampOf(const struct stat &st);
// The stamp of the regular file at `name`, links not followed; nullopt for
// nothing there, or anything but a regular file.
std::optional<FileStamp> regularFileStampAt(int dirFd, const QByteArray &name);

// Appends what the file holds from `offset` to its end to `text`; false on
// a read error, or when `text` grows beyond `limit` bytes. `knownEnd`, the
// file's size as last seen (-1: unknown), spares the read that finds the end
// when the file still ends there.
bool readRest(int fd, qint64 offset, qint64 limit, QByteArray &text, qint64 knownEnd = -1);

// The temporary name StagedFile (FileReplace.h) gives a file made by process `pid` of this
// machine: ".galerix-tmp-<machine>-<pid>-<count>-<random>".
QByteArray temporaryName(pid_t pid);
// Removes what runs that died between writing a file and renaming it left:
// regular files of exactly that naming, owned by the running user, made on
// this machine (and in this process id space) by a process that no longer
// exists. A process id in use keeps its file, whoever uses it now. Returns how many were removed; in
// *kept, how many names of the kind stay (-1: the folder could not be listed).
int removeLeftovers(int dirFd, int *kept = nullptr);

// Takes the exclusive lock (flock) of `fd`, waiting while another holder
// keeps it, for `patience` at most. False with errno: EWOULDBLOCK when the
// time ran out.
bool lockWithin(int fd, std::chrono::milliseconds patience);

} // namespace galerix
