#pragma once

#include "platform/Error.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace galerix {

// Writes all of data to the descriptor, going on after interrupted and short
// writes. False on failure, with errno telling why.
bool writeAll(int fd, QByteArrayView data);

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
    const QString &path() const noexcept { return m_path; }
    const QString &reason() const noexcept { return message(); }

private:
    QString m_path;
};

// Writes the file a user named, as a save or a shell's redirection would.
// A regular file, or a new one, is replaced whole: a new file beside it,
// renamed over it once complete and taking the old one's permissions, so a
// reader never sees half of it and a failure keeps the old one; a symbolic
// link is written through to its target. Anything else that exists there (a
// FIFO, a terminal, /dev/null) is written into directly, never replaced.
// `produce` is handed the sink for the bytes; what it raises goes on as it
// is. Raises FileWriteError when the file cannot be written.
void writeUserFile(const QString &path, const std::function<void(const ByteSink &)> &produce);

} // namespace galerix
