#pragma once

#include "tests/shared/TemporaryDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>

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
    TemporaryDir m_dir;
};

} // namespace galerix::test
