#include "generator/PageSetKeptOut.h"

#include "generator/PageSetFilesMessages.h"
#include "generator/PageSetFolder.h"
#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/ShownName.h"

#include <QList>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

namespace galerix {

namespace {

bool startsWith(const QList<QByteArray> &parts, const QList<QByteArray> &prefix)
{
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

struct FolderId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &) const = default;
};

FolderId folderId(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

// Where a folder that may not exist yet lies: its deepest folder that
// exists, and the names below that one still to be made.
struct FolderReach
{
    FolderId existing;
    QList<QByteArray> missing;
};

// nullopt when no folder can be at `nativePath` (a file on the way), or
// when that cannot be told.
std::optional<FolderReach> reachOf(const QByteArray &nativePath)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : nativePath.split('/')) {
        if (part == "..") {
            if (!parts.isEmpty()) // ".." of "/" is "/"
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    QByteArray walked = "/";
    struct stat st;
    if (::stat(walked.constData(), &st) != 0)
        return std::nullopt;
    FolderReach reach{folderId(st), {}};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        walked += (i == 0 ? "" : "/") + parts[i];
        if (::stat(walked.constData(), &st) != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            reach.missing = parts.sliced(i);
            return reach;
        }
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
        reach.existing = folderId(st);
    }
    return reach;
}

// Whether the folder `fd` is `target` or lies below it.
bool isOrIsBelow(int fd, const FolderId &target)
{
    UniqueFd here(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    struct stat st;
    if (!here.valid() || ::fstat(here.get(), &st) != 0)
        return false;
    for (int depth = 0; depth < PATH_MAX / 2; ++depth) {
        if (folderId(st) == target)
            return true;
        UniqueFd up(::openat(here.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.valid() || ::fstat(up.get(), &above) != 0 || folderId(above) == folderId(st))
            return false; // the root, or a folder whose way up is closed to us
        here = std::move(up);
        st = above;
    }
    return false;
}

// Whether the folders `parts` below the folder `folderFd` reach the folder
// `reach` stands for, followed as far as they exist (never through a link).
bool leadsInto(int folderFd, const QList<QByteArray> &parts, const FolderReach &reach)
{
    UniqueFd fd(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (qsizetype level = 0; fd.valid(); ++level) {
        struct stat st;
        if (::fstat(fd.get(), &st) != 0)
            return false;
        if (folderId(st) == reach.existing && startsWith(parts.sliced(level), reach.missing))
            return true;
        if (level == parts.size())
            return false;
        fd = UniqueFd(openFolderAt(fd.get(), parts[level]));
    }
    return false;
}

[[noreturn]] void failInThumbnails(const PageSetFolder &folder, const QByteArray &keptOut,
                                   const QByteArray &path)
{
    throw Error(msg::pageSetInThumbnails().arg(folder.shown(path), shownName(keptOut)));
}

} // namespace

void checkOutsideKeptOut(const PageSetFolder &folder, const QByteArray &keptOut,
                         const std::vector<QByteArray> &paths)
{
    if (keptOut.isEmpty())
        return;
    const std::optional<FolderReach> reach = reachOf(keptOut);
    if (!reach)
        return;
    // Were the first page's folder in it, the thumbnail folder would exist.
    if (reach->missing.isEmpty() && isOrIsBelow(folder.fd(), reach->existing))
        failInThumbnails(folder, keptOut, paths.front());
    QSet<QByteArray> looked;
    for (const QByteArray &path : paths) {
        const QByteArray dir = pagerecord::folderPart(path);
        if (dir.isEmpty() || looked.contains(dir))
            continue;
        looked.insert(dir);
        if (leadsInto(folder.fd(), dir.split('/'), *reach))
            failInThumbnails(folder, keptOut, path);
    }
}

} // namespace galerix
