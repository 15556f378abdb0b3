#pragma once

#include "platform/base/Error.h"

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <functional>

namespace galerix {

// The system's own words for errno `cause`.
QString systemReason(int cause);

// Writes all of data to the descriptor, going on after interrupted and short
// writes. False on failure, with errno telling why.
bool writeAll(int fd, QByteArrayView data);

// Forces the descriptor's data to the disk, and closes it. A network file
// system or a disk filled by delayed allocation may only report a failed
// write here. False on failure, with errno telling why; the descriptor is
// gone either way.
bool syncFile(int fd);
bool closeFile(int fd);
// Forces a folder's entries to the disk, so that a rename in it outlasts a
// crash. False on failure, with errno telling why; the descriptor stays open.
bool syncFolder(int fd);

// The system calls the functions above make. Tests put in ones that fail as
// a full disk or a lost server does, without root; nothing else sets them.
struct FileCalls
{
    std::function<ssize_t(int fd, const void *data, size_t size)> write = {};
    std::function<int(int fd)> fsync = {};
    std::function<int(int fd)> close = {};
    std::function<int(int fd)> fsyncFolder = {}; // syncFolder's fsync
};
// Puts `calls` in place, the system's own wherever one is left empty, and
// gives back those that were there.
FileCalls setFileCalls(FileCalls calls);

// Receives a file's bytes a piece at a time.
using ByteSink = std::function<void(QByteArrayView)>;

// A file that could not be written: reason() is the system's own words.
class FileWriteError : public Error
{
public:
    FileWriteError(QString path, QString reason)
        : Error(reason)
        , m_path(std::move(path))
    {
    }
    // `cause` is the errno of the failed call.
    FileWriteError(QString path, int cause);
    const QString &path() const noexcept { return m_path; }
    const QString &reason() const noexcept { return message(); }

private:
    QString m_path;
};

} // namespace galerix
