/*
 * Builds a new file under a temporary name and renames it into place. The constructor opens the
 * descriptor, write() fills the file, and close() records its status, which placedStamp() needs;
 * place() runs close, rename and folder sync in that order. An m_fd of -1 means no descriptor is
 * held, and m_placed tells the destructor whether the temporary name still has to be removed.
 */
#include "platform/base/FileReplace.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

namespace galerix {

namespace {

// O_EXCL makes a name already taken fail with EEXIST, on which the constructors try another.
constexpr int NewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// A hidden name beside `name` that tells what it belonged to, unless that
// name would be too long for the file system.
QByteArray besideName(const QByteArray &name)
{
    // A 64-bit number takes at most 13 digits in base 36, so the decoration is 19 bytes: with a
    // NAME_MAX of 255, names up to 236 bytes are kept.
    constexpr qsizetype Decoration = 1 + 1 + 13 + 4; // ".", ".", the number, ".tmp"
    const QByteArray stem = name.size() + Decoration <= NAME_MAX ? '.' + name : QByteArray(".galerix");
    return stem + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
}

} // namespace

StagedFile::StagedFile(int dirFd)
    : m_dirFd(dirFd)
{
    for (int attempt = 0; m_fd < 0 && attempt < 10; ++attempt) {
        m_name = temporaryName(::getpid());
        m_fd = ::openat(m_dirFd, m_name.constData(), NewFileFlags, 0644);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_placed = true; // nothing to remove
        throw FileWriteError(QString(), errno);
    }
}

StagedFile::StagedFile(const QByteArray &targetPath)
    : m_dirFd(AT_FDCWD)
{
    const qsizetype slash = targetPath.lastIndexOf('/');
    // "a/b.txt" splits into "a/" and "b.txt"; without a slash the index is -1, so the folder is
    // empty.
    m_folderPath = targetPath.left(slash + 1);
    const QByteArray name = targetPath.mid(slash + 1);
    for (int attempt = 0; m_fd < 0 && attempt < 64; ++attempt) {
        m_name = m_folderPath + besideName(name);
        m_fd = ::open(m_name.constData(), NewFileFlags, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_placed = true;
        throw FileWriteError(QString(), errno);
    }
}

StagedFile::StagedFile(int dirFd, QByteArrayView bytes, bool sync)
    : StagedFile(dirFd)
{
    // The delegated constructor has finished, so a throw from here on still runs the destructor.
    write(bytes);
    close(sync);
}

StagedFile::~StagedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_placed)
        ::unlinkat(m_dirFd, m_name.constData(), 0);
}

void StagedFile::fail(int cause)
{
    // The cause came in by value, so these calls may change errno.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    ::unlinkat(m_dirFd, m_name.constData(), 0);
    m_placed = true;
    throw FileWriteError(QString(), cause);
}

void StagedFile::takePermissions(mode_t mode)
{
    // The mask drops the set-id and sticky bits.
    if (::fchmod(m_fd, mode & 0777) != 0)
        fail(errno);
}

void StagedFile::write(QByteArrayView piece)
{
    if (!writeAll(m_fd, piece))
        fail(errno);
}

void StagedFile::close(bool sync)
{
    if ((sync && !syncFile(m_fd)) || ::fstat(m_fd, &m_status) != 0)
        fail(errno);
    // m_fd is cleared first, so fail() cannot close the descriptor a second time.
    if (!closeFile(std::exchange(m_fd, -1)))
        fail(errno);
}

bool StagedFile::moveTo(const QByteArray &name, bool replace)
{
    const int status = replace
        ? ::renameat(m_dirFd, m_name.constData(), m_dirFd, name.constData())
        : ::renameat2(m_dirFd, m_name.constData(), m_dirFd, name.constData(), RENAME_NOREPLACE);
    m_placed = status == 0;
    if (m_placed)
        m_placedName = name;
    return m_placed;
}

FileStamp StagedFile::placedStamp() const
{
    const std::optional<FileStamp> stamp = regularFileStampAt(m_dirFd, m_placedName);
    // Device and inode together tell whether the name still holds this file.
    if (stamp && stamp->device == quint64(m_status.st_dev) && stamp->inode == quint64(m_status.st_ino))
        return *stamp;
    return stampOf(m_status);
}

bool StagedFile::syncRename() const
{
    if (m_dirFd != AT_FDCWD)
        return syncFolder(m_dirFd);
    const int fd
        = ::open(m_folderPath.isEmpty() ? "." : m_folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the user may write in but not read cannot be opened to be
    // synced: the rename stands all the same, as any other program leaves it.
    if (fd < 0)
        return errno == EACCES;
    const bool synced = syncFolder(fd);
    // The close below may overwrite errno.
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return synced;
}

void StagedFile::place(const QByteArray &name)
{
    close(true);
    // When only the folder sync fails, this throws with the new file already in place.
    if (!moveTo(name, true) || !syncRename())
        throw FileWriteError(QString(), errno);
}

FileStamp replaceFileAt(int dirFd, const QByteArray &name, QByteArrayView bytes)
{
    StagedFile file(dirFd);
    file.write(bytes);
    file.place(name);
    return file.placedStamp();
}

} // namespace galerix
