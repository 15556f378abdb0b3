#pragma once

#include "tests/shared/DirEntries.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace galerix::test {

// A temporary directory filled with entries whose names are raw bytes.
class PictureDir
{
public:
    PictureDir()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary directory");
    }
    // QTemporaryDir removes by QString names, which cannot spell names that
    // are not UTF-8: the entries go first, by their bytes.
    ~PictureDir() { removeEntries(path()); }

    // Native path with a final "/".
    QByteArray path() const { return QFile::encodeName(m_dir.path()) + '/'; }
    QString directory() const { return m_dir.path() + u'/'; }
    QByteArray at(const QByteArray &name) const { return path() + name; }

    // A file of `size` bytes (sparse, so gigabytes cost nothing), with its
    // last write at `mtime` seconds since the epoch when given.
    void file(const QByteArray &name, qint64 size = 0, std::time_t mtime = 0) const
    {
        const int fd = ::open(at(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, size) != 0)
            throw std::runtime_error("cannot create " + name.toStdString());
        ::close(fd);
        if (mtime != 0) {
            const timespec times[2] = {{mtime, 0}, {mtime, 0}};
            ::utimensat(AT_FDCWD, at(name).constData(), times, 0);
        }
    }
    void subdirectory(const QByteArray &name) const { ::mkdir(at(name).constData(), 0755); }
    void fifo(const QByteArray &name) const { ::mkfifo(at(name).constData(), 0644); }
    void symlink(const QByteArray &target, const QByteArray &name) const
    {
        if (::symlink(target.constData(), at(name).constData()) != 0)
            throw std::runtime_error("cannot link " + name.toStdString());
    }

private:
    static void removeEntries(const QByteArray &directory)
    {
        forEachEntry(directory, [&](int dirFd, const QByteArray &name) {
            if (::unlinkat(dirFd, name.constData(), 0) != 0) {
                removeEntries(directory + name + '/');
                ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
            }
        });
    }

    QTemporaryDir m_dir;
};

} // namespace galerix::test
