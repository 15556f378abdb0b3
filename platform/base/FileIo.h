#pragma once

#include "platform/base/Error.h"

#include <QByteArray>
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

// The system calls the functions above make. Tests put in ones that fail as
// a full disk or a lost server does, without root; nothing else sets them.
struct FileCalls
{
    std::function<ssize_t(int fd, const void *data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
};
// Puts `calls` in place, the system's own wherever one is left empty, and
// gives back those that were there.
FileCalls setFileCalls(FileCalls calls);

// Creates a new, empty file in `directory` (ending in "/") beside the file
// `name` that it is going to replace; no one else can have opened it, and a
// planted symbolic link is refused. Gives its descriptor and sets `newPath`,
// or -1 with errno telling why.
int createFileBeside(const QByteArray &directory, const QByteArray &name, QByteArray &newPath);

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

// Writes the file a user named, as a save or a shell's redirection would.
// A regular file, or a new one, is replaced whole: a new file beside it,
// forced to the disk and then renamed over it, taking the old one's
// permissions, so a reader never sees half of it and any failure (a full
// disk included) keeps the old one as it was and leaves no new file behind;
// a symbolic link is written through to its target. Anything else that
// exists there (a FIFO, a terminal, /dev/null) is written into directly,
// never replaced. `produce` is handed the sink for the bytes; what it raises
// goes on as it is. Raises FileWriteError when the file cannot be written.
void writeUserFile(const QString &path, const std::function<void(const ByteSink &)> &produce);

} // namespace galerix
