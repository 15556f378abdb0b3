/*
 * Sends write, fsync and close through one replaceable table of functions and reports each result
 * as true or false, with errno left for the caller. The table is shared by the whole process and
 * starts out with the system's calls; setFileCalls() swaps it. Nothing locks it, so swap it only
 * while no other thread is using these functions.
 */
#include "platform/base/FileCalls.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace galerix {

namespace {

FileCalls systemCalls()
{
    return FileCalls{::write, ::fsync, ::close, ::fsync};
}

FileCalls &currentCalls()
{
    static FileCalls calls = systemCalls();
    return calls;
}

// A file system that cannot force its data has no failure to report.
bool syncedOrCannotBe(int status)
{
    // errno is read only after a nonzero status, so a value left by an earlier call cannot matter.
    return status == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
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
        // A short write moves on by what was taken: 10 bytes with 4 written leaves 6 for the next
        // round.
        p += n;
        left -= n;
    }
    return true;
}

bool syncFile(int fd)
{
    return syncedOrCannotBe(currentCalls().fsync(fd));
}

bool closeFile(int fd)
{
    // Linux has let the descriptor go even when close() was interrupted.
    return currentCalls().close(fd) == 0 || errno == EINTR;
}

bool syncFolder(int fd)
{
    return syncedOrCannotBe(currentCalls().fsyncFolder(fd));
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
    if (!calls.fsyncFolder)
        calls.fsyncFolder = system.fsyncFolder;
    // The returned table can be passed back in to restore the earlier calls.
    return std::exchange(currentCalls(), std::move(calls));
}

} // namespace galerix
