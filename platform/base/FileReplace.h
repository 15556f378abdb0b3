#pragma once

#include "platform/base/DirectoryFiles.h"
#include "platform/base/FileCalls.h"

#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>
#include <sys/types.h>

// How this program replaces a file, for every file it writes: a new file is
// made beside the old one under a temporary name (never through a link
// planted there), written whole, forced to the disk, closed, renamed over the
// old one, and the folder forced to the disk after the rename. A reader sees
// the old file or the whole new one, never half of it, and after a crash the
// name holds one of the two. Every step is checked; until the rename the new
// file is removed on any failure, so the old one stays as it was.
namespace galerix {

// The new file before it takes its place. Its failures raise FileWriteError
// with no path (the caller names the place) and the system's reason.
class StagedFile
{
public:
    // In the folder held open as `dirFd`, under temporaryName() (which
    // removeLeftovers() knows), with permissions 0644 less the umask.
    explicit StagedFile(int dirFd);
    // Beside the file `targetPath` names, in its folder: a hidden name that
    // tells what it belonged to (".<name>.<random>.tmp"), with permissions
    // 0666 less the umask, as a new file of the user's gets.
    explicit StagedFile(const QByteArray &targetPath);
    // The whole file at once in a folder held open: written, forced to the
    // disk when `sync`, and closed.
    StagedFile(int dirFd, QByteArrayView bytes, bool sync);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    void takePermissions(mode_t mode);
    void write(QByteArrayView piece);
    // Forced to the disk when `sync` (a full disk or a lost server may say so
    // only here), its status taken, closed.
    void close(bool sync);

    // The rest of a replace: closed after it is forced to the disk, renamed
    // over `name` (as moveTo() names it), and the folder forced to the disk.
    void place(const QByteArray &name);

    // The file as written, once closed, before it was renamed.
    const struct stat &status() const { return m_status; }
    // Renames it to `name` (in the folder held open; a path beside which it
    // was made otherwise). With `replace` false an entry already there is
    // kept: false with errno EEXIST. False with errno for other failures.
    bool moveTo(const QByteArray &name, bool replace);
    // Makes the rename last, its folder forced to the disk; false with errno.
    bool syncRename() const;
    // The stamp of the file in its place after moveTo(): its status change
    // time is the rename's. Should another file have taken the name since,
    // ours as written, which matches nothing there.
    FileStamp placedStamp() const;

private:
    [[noreturn]] void fail(int cause);

    int m_dirFd;
    QByteArray m_name; // in m_dirFd
    QByteArray m_placedName;
    QByteArray m_folderPath; // the folder of a file made beside a path
    int m_fd = -1;
    struct stat m_status = {};
    bool m_placed = false;
};

// Replaces `name` in the folder held open as `dirFd` with `bytes`, the whole
// way above (permissions 0644), and gives the stamp of the file in place.
// Raises FileWriteError with no path.
FileStamp replaceFileAt(int dirFd, const QByteArray &name, QByteArrayView bytes);

} // namespace galerix
