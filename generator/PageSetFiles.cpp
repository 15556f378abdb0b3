#include "generator/PageSetFiles.h"

#include "generator/PageSetFilesMessages.h"
#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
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
        if (parsed == Parsed::Entry)
            entries.insert(path, stamp);
    }
    return entries;
}

// A journal's whole lines, later ones first for a path; a line a death cut
// short, or a machine's crash garbled, vouches for nothing.
void foldJournal(const QByteArray &text, Entries &entries)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // empty after a final line end, else a line never finished
    for (const QByteArray &line : std::as_const(lines)) {
        QByteArray path;
        FileStamp stamp;
        if (parseEntry(line, path, stamp) == Parsed::Entry)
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
            if (::fstatat(folderFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                || S_ISREG(st.st_mode))
                continue;
            fail(S_ISLNK(st.st_mode) ? msg::pageSetLink() : msg::pageSetRecordDamaged(), name);
        }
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
            foldJournal(*journal, known);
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
        // Written through a link, or into a device, it is not ours to look after.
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

    // The renames of the pages last till a crash only once their folders are on the disk.
    void syncFolders()
    {
        for (const QByteArray &dir : std::as_const(writtenFolders)) {
            try {
                const UniqueFd fd = openBelow(dir, false);
                if (fd.valid())
                    ::fsync(fd.get());
            } catch (const Error &) {
                // Gone since: nothing of ours to keep there.
            }
        }
    }

    void writeRecord(const Entries &entries)
    {
        const QByteArray name = pageRecordName(firstName);
        try {
            StagedFile file(folderFd.get(), recordText(firstName, entries), true);
            if (!file.moveTo(name, true))
                fail(msg::pageSetCannotWriteRecord(), name, errno);
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWriteRecord().arg(shown(name), error.reason()));
        }
        // The journal goes only once the record that holds it all is sure to outlive a crash.
        if (::fsync(folderFd.get()) != 0 && errno != EINVAL)
            fail(msg::pageSetCannotWriteRecord(), name, errno);
    }

    void finish()
    {
        if (state != State::Prepared)
            throw std::logic_error("PageSetFiles::finish out of turn");
        const QSet<QByteArray> inSet(paths.begin(), paths.end());
        Entries record;
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            const bool keep = inSet.contains(it.key())
                ? written.contains(it.key()) || stillThere(it.key(), it.value())
                : !removeStale(it.key(), it.value());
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
