#include "platform/base/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace galerix {

namespace {

// As many links as the kernel itself follows before it gives up.
constexpr int MaxLinkDepth = 40;

FileCalls systemCalls()
{
    return FileCalls{::write, ::fsync, ::close};
}

FileCalls &currentCalls()
{
    static FileCalls calls = systemCalls();
    return calls;
}

using Producer = std::function<void(const ByteSink &)>;

// A FIFO, a terminal or a device: written into, as a shell's ">" does.
void writeInto(const QString &path, const Producer &produce)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileWriteError(path, errno);
    try {
        produce([&](QByteArrayView piece) {
            if (!writeAll(fd, piece))
                throw FileWriteError(path, errno);
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!closeFile(fd))
        throw FileWriteError(path, errno);
}

// The file a symbolic link leads to, even one that does not exist yet, as a
// shell's redirection writes it; any other path as it is.
QString throughLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == MaxLinkDepth)
            throw FileWriteError(path, ELOOP);
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

// The new file that takes a regular file's place: until it is renamed over
// the old one it is removed on any failure, so the old one stays untouched.
class ReplacingFile
{
public:
    ReplacingFile(const QString &shownPath, const QByteArray &target)
        : m_shownPath(shownPath)
        , m_target(target)
    {
        const qsizetype slash = target.lastIndexOf('/');
        m_directory = target.left(slash + 1);
        m_fd = createFileBeside(m_directory, target.mid(slash + 1), m_newPath);
        if (m_fd < 0)
            fail();
    }
    ~ReplacingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_placed)
            ::unlink(m_newPath.constData());
    }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    void takePermissions(mode_t mode)
    {
        if (::fchmod(m_fd, mode & 0777) != 0)
            fail();
    }

    void write(QByteArrayView piece)
    {
        if (!writeAll(m_fd, piece))
            fail();
    }

    // On the disk before the rename: after a crash the name holds either the
    // old file or the whole new one, never an empty one.
    void place()
    {
        const int fd = std::exchange(m_fd, -1);
        if (!syncFile(fd)) {
            const int cause = errno;
            ::close(fd);
            throw FileWriteError(m_shownPath, cause);
        }
        if (!closeFile(fd) || ::rename(m_newPath.constData(), m_target.constData()) != 0)
            fail();
        m_placed = true;
        syncDirectory();
    }

private:
    [[noreturn]] void fail() const { throw FileWriteError(m_shownPath, errno); }

    // Makes the rename itself last. The file is in place already, so a
    // failure here changes nothing the user could act on.
    void syncDirectory() const
    {
        const int fd = ::open(m_directory.isEmpty() ? "." : m_directory.constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    QString m_shownPath;
    QByteArray m_target;
    QByteArray m_directory;
    QByteArray m_newPath;
    int m_fd = -1;
    bool m_placed = false;
};

void replaceWhole(const QString &path, const Producer &produce)
{
    const QByteArray target = QFile::encodeName(throughLinks(path));
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;
    // Refused before the page is made, as a shell's ">" refuses it.
    if (target.endsWith('/') || (replacing && S_ISDIR(old.st_mode)))
        throw FileWriteError(path, EISDIR);
    // Its folder may let a new file take its place, but a file made
    // read-only was meant to stay as it is.
    if (replacing && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        throw FileWriteError(path, errno);
    ReplacingFile file(path, target);
    if (replacing)
        file.takePermissions(old.st_mode);
    produce([&](QByteArrayView piece) { file.write(piece); });
    file.place();
}

} // namespace

QString systemReason(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

FileWriteError::FileWriteError(QString path, int cause)
    : FileWriteError(std::move(path), systemReason(cause))
{
}

bool writeAll(int fd, QByteArrayView data)
{
    const auto &write = currentCalls().write;
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool syncFile(int fd)
{
    // A file system that cannot force its data has no failure to report.
    return currentCalls().fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
}

bool closeFile(int fd)
{
    // Linux has let the descriptor go even when close() was interrupted.
    return currentCalls().close(fd) == 0 || errno == EINTR;
}

FileCalls setFileCalls(FileCalls calls)
{
    const FileCalls system = systemCalls();
    if (!calls.write)
        calls.write = system.write;
    if (!calls.fsync)
        calls.fsync = system.fsync;
    if (!calls.close)
        calls.close = system.close;
    return std::exchange(currentCalls(), std::move(calls));
}

int createFileBeside(const QByteArray &directory, const QByteArray &name, QByteArray &newPath)
{
    // A hidden name that tells what it belonged to, unless that name would
    // be too long for the file system.
    constexpr qsizetype Decoration = 1 + 1 + 13 + 4; // ".", ".", the number, ".tmp"
    const QByteArray stem = name.size() + Decoration <= NAME_MAX ? '.' + name : QByteArray(".galerix");
    for (int attempt = 0; attempt < 64; ++attempt) {
        newPath = directory + stem + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36)
            + ".tmp";
        const int fd
            = ::open(newPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void writeUserFile(const QString &path, const Producer &produce)
{
    struct stat st;
    const bool special = ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !S_ISDIR(st.st_mode);
    if (special)
        writeInto(path, produce);
    else
        replaceWhole(path, produce);
}

} // namespace galerix
