#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace galerix::test {

namespace detail {

// Empties the directory open as `dirFd` (which it closes), by the entries'
// own bytes and without following links.
inline void removeEntriesAt(int dirFd)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    // Read whole before removing, so that no entry is skipped.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const int fd = ::dirfd(dir);
    for (const QByteArray &name : names) {
        if (::unlinkat(fd, name.constData(), 0) == 0)
            continue;
        // A directory; one a test locked is opened up again first.
        ::fchmodat(fd, name.constData(), 0700, 0);
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            removeEntriesAt(child);
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
    }
    ::closedir(dir);
}

} // namespace detail

// Removes the directory at `path` with all it holds, whatever the bytes of
// the names; links are removed, never followed.
inline void removeTree(const QByteArray &path)
{
    ::chmod(path.constData(), 0700);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        detail::removeEntriesAt(fd);
    ::rmdir(path.constData());
}

// A QTemporaryDir that leaves nothing behind. QTemporaryDir removes by
// QString names, which cannot spell a name that is not UTF-8: such an entry,
// and the directories above it, would stay.
class TemporaryDir : public QTemporaryDir
{
public:
    TemporaryDir() { setAutoRemove(false); }
    ~TemporaryDir()
    {
        if (isValid())
            removeTree(QFile::encodeName(path()));
    }
};

} // namespace galerix::test
