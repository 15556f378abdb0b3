#pragma once

#include "platform/base/FileIo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace galerix::test {

// Takes all the room left on the file system that holds `filler` with that
// one file, then gives `room` bytes of it back (tmpfs hands out whole pages,
// so keep it a multiple of 4096). Gives the empty text, or why it failed.
inline QString fillFileSystem(const QString &filler, qint64 room = 0)
{
    const auto failed = [](const char *call) {
        return QString::fromLatin1(call) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno));
    };
    const int fd
        = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed("open");
    const QByteArray chunk(64 * 1024, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        if (n > 0) {
            size += n;
        } else if (errno == ENOSPC) {
            break;
        } else if (errno != EINTR) {
            const QString why = failed("write");
            ::close(fd);
            return why;
        }
    }
    if (room > 0 && ::ftruncate(fd, std::max<qint64>(0, size - room)) != 0) {
        const QString why = failed("ftruncate");
        ::close(fd);
        return why;
    }
    return ::close(fd) == 0 ? QString() : failed("close");
}

// Every name in a folder, hidden ones included: what shows a file left behind.
inline QStringList namesIn(const QString &directory)
{
    QStringList names
        = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Puts failing system calls in place for one test, and those that were there
// back after.
class ScopedFileCalls
{
public:
    explicit ScopedFileCalls(FileCalls calls)
        : m_previous(setFileCalls(std::move(calls)))
    {
    }
    ~ScopedFileCalls() { setFileCalls(m_previous); }
    ScopedFileCalls(const ScopedFileCalls &) = delete;
    ScopedFileCalls &operator=(const ScopedFileCalls &) = delete;

private:
    FileCalls m_previous;
};

} // namespace galerix::test
