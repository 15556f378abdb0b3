/*
 * Writes a file from pieces that the caller's `produce` hands to a sink. Ordinary targets are
 * replaced as a whole, special ones are written into directly, and a failure in either way leaves
 * as a FileWriteError. A sink reports errors by throwing through `produce`, which has to let them
 * pass.
 */
#include "platform/FileIo.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace galerix {

namespace {

QString systemReason(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

// A FIFO, a terminal or a device: written into, as a shell's ">" does.
void writeInto(const QString &path, const std::function<void(const ByteSink &)> &produce)
{
    // No O_CREAT, since the target was just found to exist; O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileWriteError(path, systemReason(errno));
    try {
        produce([&](QByteArrayView piece) {
            if (!writeAll(fd, piece))
                throw FileWriteError(path, systemReason(errno));
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    // EINTR is not retried: on Linux the descriptor is already released by then.
    if (::close(fd) != 0 && errno != EINTR)
        throw FileWriteError(path, systemReason(errno));
}

void replaceWhole(const QString &path, const std::function<void(const ByteSink &)> &produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(path, file.errorString());
    try {
        produce([&](QByteArrayView piece) {
            if (file.write(piece.data(), piece.size()) != piece.size())
                throw FileWriteError(path, file.errorString());
        });
    } catch (...) {
        file.cancelWriting();
        file.commit(); // removes the new file; the old one stays
        throw;
    }
    if (!file.commit())
        throw FileWriteError(path, file.errorString());
}

} // namespace

// write may take only part of the data, so the rest is offered again. On false, errno still holds
// the cause for the caller.
bool writeAll(int fd, QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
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

void writeUserFile(const QString &path, const std::function<void(const ByteSink &)> &produce)
{
    // A path that cannot be examined, such as a new file, goes to replaceWhole, as does a
    // directory, where opening fails and is reported.
    struct stat st;
    const bool special = ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
                         && !S_ISDIR(st.st_mode);
    if (special)
        writeInto(path, produce);
    else
        replaceWhole(path, produce);
}

} // namespace galerix
