#include "generator/PageSetFiles.h"

#include "generator/PageSet.h"
#include "generator/PageSetFilesMessages.h"
#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/FileReplace.h"
#include "platform/base/ShownName.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <stdexcept>

namespace galerix {

namespace {

constexpr char RecordPrefix[] = ".galerix-pages.";
constexpr char JournalPrefix[] = ".galerix-pages-journal.";
// The folder's own files and the temporary ones all begin so; no page may.
constexpr char OwnPrefix[] = ".galerix-";
constexpr char Header[] = "galerix-pages 1";
// A record is a line of some fifty bytes a page; anything far bigger is not one.
constexpr qint64 MaxRecordSize = qint64(64) << 20;

// A name that a first page's too long a name would make too long for the
// file system stands for it by its hash.
QByteArray ownName(const char *prefix, const QByteArray &firstName)
{
    const QByteArray name = prefix + firstName;
    if (name.size() <= NAME_MAX)
        return name;
    return prefix + QCryptographicHash::hash(firstName, QCryptographicHash::Sha256).toHex();
}

QByteArray lastPart(const QByteArray &path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

// The folder part of a page's path, empty for the first page's folder.
QByteArray folderPart(const QByteArray &path)
{
    return path.first(std::max<qsizetype>(path.lastIndexOf('/'), 0));
}

// Single names joined by "/": a path that cannot leave the folder it is
// taken from, nor name one of the folder's own files.
bool isPagePath(const QByteArray &path)
{
    if (path.isEmpty() || path.size() > PATH_MAX || lastPart(path).startsWith(OwnPrefix))
        return false;
    const QList<QByteArray> parts = path.split('/');
    return std::all_of(parts.begin(), parts.end(), isSingleName);
}

// Whether `name` is one that the pages of an album take after a first page
// called `firstName`: itself, or "index-3.html" after "index.html". A record
// may name nothing else for this program to replace or remove.
bool isPageName(const QByteArray &name, const QByteArray &firstName)
{
    if (name == firstName)
        return true;
    const qsizetype dot = firstName.lastIndexOf('.');
    const qsizetype stem = dot <= 0 ? firstName.size() : dot;
    const qsizetype extension = firstName.size() - stem;
    const qsizetype digits = name.size() - stem - 1 - extension;
    if (digits <= 0 || digits > 9 || name.at(stem) != '-')
        return false;
    bool ok = false;
    const int page = name.mid(stem + 1, digits).toInt(&ok);
    return ok && page >= 2 && pageFileName(firstName, page) == name;
}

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

QByteArray entryLine(const QByteArray &path, const FileStamp &stamp)
{
    return "page " + path.toPercentEncoding("/") + ' ' + QByteArray::number(stamp.device) + ' '
        + QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' '
        + QByteArray::number(stamp.changedNs) + '\n';
}

enum class Parsed { Entry, Unsafe, Damaged };

Parsed parseEntry(const QByteArray &line, QByteArray &path, FileStamp &stamp)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 6 || fields[0] != "page")
        return Parsed::Damaged;
    bool ok[4] = {};
    stamp.device = fields[2].toULongLong(&ok[0]);
    stamp.inode = fields[3].toULongLong(&ok[1]);
    stamp.size = fields[4].toLongLong(&ok[2]);
    stamp.changedNs = fields[5].toLongLong(&ok[3]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return Parsed::Damaged;
    path = QByteArray::fromPercentEncoding(fields[1]);
    // Only a crafted line names what is no page: it is never acted on.
    return isPagePath(path) ? Parsed::Entry : Parsed::Unsafe;
}

using Entries = QHash<QByteArray, FileStamp>;

QByteArray recordText(const QByteArray &firstName, const Entries &entries)
{
    QList<QByteArray> paths = entries.keys();
    std::sort(paths.begin(), paths.end());
    QByteArray text = QByteArray(Header) + "\nfirst " + firstName.toPercentEncoding() + '\n';
    for (const QByteArray &path : std::as_const(paths))
        text += entryLine(path, entries.value(path));
    return text;
}

// Whether a line that names `path` may count: its name is one of the set's,
// else the line is passed over (a hand-edited or crafted record).
bool countsFor(const QByteArray &path, const QByteArray &firstName)
{
    return isPageName(lastPart(path), firstName);
}

// nullopt: damaged, cut short, written by a newer version or for another first page.
std::optional<Entries> parseRecord(const QByteArray &text, const QByteArray &firstName)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty())
        return std::nullopt; // cut short: the last line always ends
    lines.removeLast();
    if (lines[0] != Header || lines[1] != "first " + firstName.toPercentEncoding())
        return std::nullopt;
    Entries entries;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QByteArray path;
        FileStamp stamp;
        const Parsed parsed = parseEntry(lines[i], path, stamp);
        if (parsed == Parsed::Damaged)
            return std::nullopt;
        if (parsed == Parsed::Entry && countsFor(path, firstName))
            entries.insert(path, stamp);
    }
    return entries;
}

// A journal's whole lines, later ones first for a path; a line a death cut
// short, or a machine's crash garbled, vouches for nothing.
void foldJournal(const QByteArray &text, const QByteArray &firstName, Entries &entries)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // empty after a final line end, else a line never finished
    for (const QByteArray &line : std::as_const(lines)) {
        QByteArray path;
        FileStamp stamp;
        if (parseEntry(line, path, stamp) == Parsed::Entry && countsFor(path, firstName))
            entries.insert(path, stamp);
    }
}

} // namespace

QByteArray pageRecordName(const QByteArray &firstName)
{
    return ownName(RecordPrefix, firstName);
}

QByteArray pageJournalName(const QByteArray &firstName)
{
    return ownName(JournalPrefix, firstName);
}

struct PageSetFiles::Impl
{
    enum class State { New, Prepared, Finished };

    QByteArray folder;
    QByteArray firstName;
    std::vector<QByteArray> paths;
    bool userChoseFirst = false;
    QByteArray keptOut; // the thumbnail folder, native
    std::chrono::milliseconds patience;
    State state = State::New;

    UniqueFd folderFd;
    UniqueFd lockFd;
    UniqueFd journalFd;
    // The pages known to be ours: the record's, and its journal's since.
    Entries known;
    Entries written; // by this run
    std::optional<Entries> recorded; // the record as this run found it
    bool journalFound = false;
    QSet<QByteArray> writtenFolders;
    // The folder last opened below the first page's, which the pages of one
    // album share: invalid for one that does not exist.
    QByteArray cachedFolder;
    UniqueFd cachedFd;
    bool cached = false;

    QByteArray nativePath(const QByteArray &path) const
    {
        if (path.isEmpty())
            return folder;
        return folder.endsWith('/') ? folder + path : folder + '/' + path;
    }
    QString shown(const QByteArray &path) const { return shownName(nativePath(path)); }

    [[noreturn]] void fail(const QString &text, const QByteArray &path) const
    {
        throw Error(text.arg(shown(path)));
    }
    [[noreturn]] void fail(const QString &text, const QByteArray &path, int error) const
    {
        throw Error(text.arg(shown(path), systemReason(error)));
    }

    void openFolder()
    {
        folderFd = UniqueFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folderFd.valid())
            fail(msg::pageSetCannotOpenFolder(), {}, errno);
    }

    // The folder's own files must be regular files: checked before the lock
    // file is made, so that a folder refused is left as it was.
    void checkOwnFiles() const
    {
        for (const QByteArray &name :
             {QByteArray(PageSetLockName), pageRecordName(firstName), pageJournalName(firstName)}) {
            struct stat st;
            if (::fstatat(folderFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                checkOwnFile(st, name);
        }
    }

    void checkOwnFile(const struct stat &st, const QByteArray &name) const
    {
        if (S_ISLNK(st.st_mode))
            fail(msg::pageSetLink(), name);
        if (!S_ISREG(st.st_mode))
            fail(msg::pageSetRecordDamaged(), name);
        if (!ownedByUser(st))
            fail(msg::pageSetOtherUsersFile(), name);
    }

    // The same once it is open: it may have been put there since it was looked at.
    void checkOpenOwnFile(int fd, const QByteArray &name) const
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            fail(msg::pageSetCannotReadRecord(), name, errno);
        checkOwnFile(st, name);
    }

    // A link the user chose for the first page is refused before the lock file is made.
    void checkChosenFirst() const
    {
        struct stat st;
        if (userChoseFirst
            && ::fstatat(folderFd.get(), paths.front().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            fail(msg::pageSetLink(), paths.front());
    }

    [[noreturn]] void failInThumbnails(const QByteArray &path) const
    {
        throw Error(msg::pageSetInThumbnails().arg(shown(path), shownName(keptOut)));
    }

    // No page goes into the thumbnail folder, by any spelling of either: the
    // folders are compared by what they are, as far as they exist.
    void checkOutsideKeptOut() const
    {
        if (keptOut.isEmpty())
            return;
        const std::optional<FolderReach> reach = reachOf(keptOut);
        if (!reach)
            return;
        // Were the first page's folder in it, the thumbnail folder would exist.
        if (reach->missing.isEmpty() && isOrIsBelow(folderFd.get(), reach->existing))
            failInThumbnails(paths.front());
        QSet<QByteArray> looked;
        for (const QByteArray &path : paths) {
            const QByteArray dir = folderPart(path);
            if (dir.isEmpty() || looked.contains(dir))
                continue;
            looked.insert(dir);
            if (leadsInto(dir.split('/'), *reach))
                failInThumbnails(path);
        }
    }

    // Whether the folders `parts` below the first page's reach the folder
    // `reach` stands for, followed as far as they exist (never through a link).
    bool leadsInto(const QList<QByteArray> &parts, const FolderReach &reach) const
    {
        UniqueFd fd(::fcntl(folderFd.get(), F_DUPFD_CLOEXEC, 0));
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

    UniqueFd openOwnFile(const QByteArray &name, int flags) const
    {
        return UniqueFd(::openat(folderFd.get(), name.constData(),
                                 flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    }

    void takeLock()
    {
        lockFd = openOwnFile(PageSetLockName, O_RDWR | O_CREAT);
        if (!lockFd.valid())
            fail(msg::pageSetCannotWriteRecord(), PageSetLockName, errno);
        checkOpenOwnFile(lockFd.get(), PageSetLockName);
        if (lockWithin(lockFd.get(), patience))
            return;
        if (errno != EWOULDBLOCK)
            fail(msg::pageSetCannotWriteRecord(), PageSetLockName, errno);
        throw Error(msg::pageSetBusy().arg(shown({}), QString::number(double(patience.count()) / 1000)));
    }

    // The whole of one of the folder's own files; nullopt when there is none.
    std::optional<QByteArray> readOwnFile(const QByteArray &name) const
    {
        const UniqueFd fd = openOwnFile(name, O_RDONLY);
        if (!fd.valid() && errno == ENOENT)
            return std::nullopt;
        if (!fd.valid())
            fail(msg::pageSetCannotReadRecord(), name, errno);
        checkOpenOwnFile(fd.get(), name);
        QByteArray text;
        if (!readRest(fd.get(), 0, MaxRecordSize, text))
            fail(msg::pageSetRecordDamaged(), name);
        return text;
    }

    void readRecord()
    {
        const QByteArray name = pageRecordName(firstName);
        if (const std::optional<QByteArray> text = readOwnFile(name)) {
            std::optional<Entries> entries = parseRecord(*text, firstName);
            if (!entries)
                fail(msg::pageSetRecordDamaged(), name);
            known = std::move(*entries);
            recorded = known;
        }
        if (const std::optional<QByteArray> journal = readOwnFile(pageJournalName(firstName))) {
            foldJournal(*journal, firstName, known);
            journalFound = true;
        }
    }

    [[noreturn]] void refuseFolder(int dirFd, const QByteArray &name, const QByteArray &path, int error) const
    {
        struct stat st;
        if (error == ELOOP
            || (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
            fail(msg::pageSetLink(), path);
        if (error == ENOTDIR)
            fail(msg::pageSetNotFolder(), path);
        fail(msg::pageSetCannotOpenFolder(), path, error);
    }

    // Opens `dir` below the first page's folder one step at a time, never
    // following a link, making what is missing when `create`; invalid when
    // a part does not exist and is not to be made.
    UniqueFd openBelow(const QByteArray &dir, bool create) const
    {
        UniqueFd fd(::fcntl(folderFd.get(), F_DUPFD_CLOEXEC, 0));
        if (!fd.valid())
            fail(msg::pageSetCannotOpenFolder(), {}, errno);
        if (dir.isEmpty())
            return fd;
        QByteArray walked;
        for (const QByteArray &part : dir.split('/')) {
            walked += (walked.isEmpty() ? "" : "/") + part;
            int next = openFolderAt(fd.get(), part);
            if (next < 0 && errno == ENOENT) {
                if (!create)
                    return UniqueFd();
                if (::mkdirat(fd.get(), part.constData(), 0755) != 0 && errno != EEXIST)
                    fail(msg::pageSetCannotCreateFolder(), walked, errno);
                next = openFolderAt(fd.get(), part);
            }
            if (next < 0)
                refuseFolder(fd.get(), part, walked, errno);
            fd = UniqueFd(next);
        }
        return fd;
    }

    // The folder of `path`, or -1 when it does not exist and is not to be made.
    int folderOf(const QByteArray &path, bool create)
    {
        const QByteArray dir = folderPart(path);
        if (!cached || cachedFolder != dir || (create && !cachedFd.valid())) {
            cached = false;
            cachedFd = openBelow(dir, create);
            cachedFolder = dir;
            cached = true;
        }
        return cachedFd.get();
    }

    // Whether writing page `index` replaces a file; raises for one that it
    // may not replace.
    bool replaces(int index, int dirFd) const
    {
        const QByteArray &path = paths[size_t(index)];
        struct stat st;
        if (::fstatat(dirFd, lastPart(path).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return false;
            fail(msg::pageSetCannotWritePage(), path, errno);
        }
        if (index == 0 && userChoseFirst) {
            if (S_ISDIR(st.st_mode))
                fail(msg::pageSetCannotWritePage(), path, EISDIR);
            if (S_ISLNK(st.st_mode))
                fail(msg::pageSetLink(), path);
            return true;
        }
        if (S_ISREG(st.st_mode) && known.contains(path) && known.value(path) == stampOf(st))
            return true;
        fail(S_ISLNK(st.st_mode) ? msg::pageSetLink() : msg::pageSetForeignFile(), path);
    }

    std::vector<QByteArray> prepare()
    {
        if (state != State::New)
            throw std::logic_error("PageSetFiles::prepare called twice");
        openFolder();
        checkOutsideKeptOut();
        checkChosenFirst();
        checkOwnFiles();
        takeLock();
        readRecord();
        std::vector<QByteArray> replaced;
        QSet<QByteArray> cleaned;
        for (size_t index = 0; index < paths.size(); ++index) {
            const int dirFd = folderOf(paths[index], false);
            if (dirFd < 0)
                continue;
            // What runs that died left is gone before anything new is made.
            if (!cleaned.contains(cachedFolder)) {
                removeLeftovers(dirFd);
                cleaned.insert(cachedFolder);
            }
            if (replaces(int(index), dirFd))
                replaced.push_back(paths[index]);
        }
        state = State::Prepared;
        return replaced;
    }

    // One line in a single write, so that a death cuts at most this one short.
    bool appendJournal(const QByteArray &line)
    {
        const QByteArray name = pageJournalName(firstName);
        if (!journalFd.valid())
            journalFd = openOwnFile(name, O_RDWR | O_APPEND | O_CREAT);
        struct stat st;
        if (!journalFd.valid() || ::fstat(journalFd.get(), &st) != 0)
            return false;
        if (!ownedByUser(st)) {
            errno = EPERM; // another user's since prepare(): nothing of ours goes into it
            return false;
        }
        // A line a dead run left unfinished is closed with CAN, which no
        // whole line holds, so that it stays one that vouches for nothing.
        QByteArray bytes = line;
        char last = '\n';
        if (st.st_size > 0 && ::pread(journalFd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend("\x18\n");
        if (writeAll(journalFd.get(), bytes))
            return true;
        const int error = errno;
        // Should this fail too, what stays is a line cut short, which vouches for nothing.
        [[maybe_unused]] const int takenBack = ::ftruncate(journalFd.get(), st.st_size);
        errno = error;
        return false;
    }

    void keep(const QByteArray &path, const FileStamp &stamp)
    {
        known.insert(path, stamp);
        written.insert(path, stamp);
    }

    // The first page where the user chose it, as a save writes it.
    void writeChosen(int dirFd, QByteArrayView bytes)
    {
        const QByteArray &path = paths.front();
        replaces(0, dirFd);
        const auto ours = known.constFind(path);
        if (ours != known.cend() && regularFileStampAt(dirFd, lastPart(path)) == *ours
            && holds(dirFd, lastPart(path), bytes)) {
            keep(path, *ours);
            return;
        }
        writtenFolders.insert(folderPart(path));
        try {
            writeUserFile(QFile::decodeName(nativePath(path)), [&](const ByteSink &sink) { sink(bytes); });
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWritePage().arg(shown(path), error.reason()));
        }
        // Written into a FIFO or a device, it is not ours to look after.
        const std::optional<FileStamp> stamp = regularFileStampAt(dirFd, lastPart(path));
        if (!stamp) {
            known.remove(path);
            written.remove(path);
            return;
        }
        if (!appendJournal(entryLine(path, *stamp)))
            fail(msg::pageSetCannotWriteRecord(), pageJournalName(firstName), errno);
        keep(path, *stamp);
    }

    // Whether our page `name` holds exactly `bytes`.
    bool holds(int dirFd, const QByteArray &name, QByteArrayView bytes) const
    {
        const UniqueFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat st;
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size())
            return false;
        QByteArray text;
        return readRest(fd.get(), 0, bytes.size(), text, st.st_size) && QByteArrayView(text) == bytes;
    }

    void write(int index, QByteArrayView bytes)
    {
        if (state != State::Prepared || index < 0 || size_t(index) >= paths.size())
            throw std::logic_error("PageSetFiles::write out of turn");
        const QByteArray &path = paths[size_t(index)];
        const int dirFd = folderOf(path, true);
        if (index == 0 && userChoseFirst)
            return writeChosen(dirFd, bytes);
        // Under the lock, only someone else but this program can have put a
        // file there since prepare().
        const bool present = replaces(index, dirFd);
        if (present && holds(dirFd, lastPart(path), bytes)) {
            // Left as it is: a rerun over an unchanged album writes nothing,
            // and the page keeps its time for whatever copies it on.
            keep(path, known.value(path));
            return;
        }
        writtenFolders.insert(folderPart(path));
        std::optional<StagedFile> file;
        try {
            file.emplace(dirFd, bytes, true);
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWritePage().arg(shown(path), error.reason()));
        }
        const QByteArray name = lastPart(path);
        if (!file->moveTo(name, present)) {
            if (errno == EEXIST)
                fail(msg::pageSetForeignFile(), path);
            fail(msg::pageSetCannotWritePage(), path, errno);
        }
        // Its status change time is the rename's: taken now, from the file in place.
        const std::optional<FileStamp> stamp = regularFileStampAt(dirFd, name);
        if (!stamp || stamp->device != quint64(file->status().st_dev)
            || stamp->inode != quint64(file->status().st_ino))
            fail(msg::pageSetForeignFile(), path);
        if (!appendJournal(entryLine(path, *stamp))) {
            const int error = errno;
            // A page no record names would be refused by every later run.
            if (regularFileStampAt(dirFd, name) == stamp)
                ::unlinkat(dirFd, name.constData(), 0);
            fail(msg::pageSetCannotWritePage(), path, error);
        }
        keep(path, *stamp);
    }

    bool stillThere(const QByteArray &path, const FileStamp &stamp)
    {
        const int dirFd = folderOf(path, false);
        return dirFd >= 0 && regularFileStampAt(dirFd, lastPart(path)) == stamp;
    }

    bool stillOurs(const QByteArray &path, const FileStamp &stamp)
    {
        try {
            return stillThere(path, stamp);
        } catch (const Error &) {
            return false; // its folder is a link or a file now
        }
    }

    // Removes a page of the last run that this one did not write, while it is still that page.
    bool removeStale(const QByteArray &path, const FileStamp &stamp)
    {
        try {
            if (!stillThere(path, stamp))
                return true; // gone, or the user's now
            return ::unlinkat(cachedFd.get(), lastPart(path).constData(), 0) == 0 || errno == ENOENT;
        } catch (const Error &) {
            return true; // its folder is a link or a file now: nothing there is ours
        }
    }

    // The renames of the pages last till a crash only once their folders are
    // on the disk: once for each folder, not after every page.
    void syncFolders()
    {
        for (const QByteArray &dir : std::as_const(writtenFolders)) {
            UniqueFd fd;
            try {
                fd = openBelow(dir, false);
            } catch (const Error &) {
                continue; // gone since: nothing of ours to keep there
            }
            // A record naming pages a crash could take back would vouch for them.
            if (fd.valid() && !syncFolder(fd.get()))
                fail(msg::pageSetCannotWriteRecord(), pageRecordName(firstName), errno);
        }
    }

    void writeRecord(const Entries &entries)
    {
        const QByteArray name = pageRecordName(firstName);
        // The journal goes only once the record that holds it all is sure to outlive a crash.
        try {
            replaceFileAt(folderFd.get(), name, recordText(firstName, entries));
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWriteRecord().arg(shown(name), error.reason()));
        }
    }

    void finish()
    {
        if (state != State::Prepared)
            throw std::logic_error("PageSetFiles::finish out of turn");
        const QSet<QByteArray> inSet(paths.begin(), paths.end());
        QSet<QByteArray> setFolders;
        for (const QByteArray &path : paths)
            setFolders.insert(folderPart(path));
        Entries record;
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            bool keep = false;
            if (inSet.contains(it.key()))
                keep = written.contains(it.key()) || stillThere(it.key(), it.value());
            else if (setFolders.contains(folderPart(it.key())))
                keep = !removeStale(it.key(), it.value());
            else
                keep = stillOurs(it.key(), it.value()); // a folder this set has no pages in: left alone
            if (keep)
                record.insert(it.key(), it.value());
        }
        // A run that changed nothing leaves the record as it was too.
        if (journalFound || !writtenFolders.isEmpty() || !recorded || *recorded != record) {
            syncFolders();
            writeRecord(record);
            journalFd = UniqueFd();
            ::unlinkat(folderFd.get(), pageJournalName(firstName).constData(), 0);
        }
        state = State::Finished;
        lockFd = UniqueFd();
    }
};

PageSetFiles::PageSetFiles(const QByteArray &folder, const QByteArray &firstName,
                           std::vector<QByteArray> paths, bool userChoseFirst,
                           std::chrono::milliseconds lockPatience)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = folder;
    m_impl->firstName = firstName;
    m_impl->paths = std::move(paths);
    m_impl->userChoseFirst = userChoseFirst;
    m_impl->patience = lockPatience;
    for (const QByteArray &path : m_impl->paths) {
        if (!isPagePath(path))
            m_impl->fail(msg::pageSetBadPath(), path);
    }
}

PageSetFiles::~PageSetFiles() = default;

void PageSetFiles::keepOutOf(const QByteArray &nativePath)
{
    m_impl->keptOut = nativePath;
}

std::vector<QByteArray> PageSetFiles::prepare()
{
    return m_impl->prepare();
}

void PageSetFiles::write(int index, QByteArrayView bytes)
{
    m_impl->write(index, bytes);
}

void PageSetFiles::finish()
{
    m_impl->finish();
}

} // namespace galerix
