#include "thumbs/ThumbFolder.h"

#include "platform/base/FileReplace.h"
#include "platform/base/ShownName.h"
#include "thumbs/ThumbMessages.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>

namespace galerix::thumbs {

namespace {

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QString shown(const QByteArray &nativePath)
{
    return shownName(nativePath);
}

// A record is a few hundred bytes a picture; anything far bigger is not one.
constexpr qint64 MaxRecordSize = qint64(256) << 20;

[[noreturn]] void refuseEntry(int dirFd, const QByteArray &name, const QByteArray &path)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    throw Error(msg::thumbFolderNotFolder().arg(shown(path)));
}

[[noreturn]] void cannotWrite(const ThumbDirectory &directory, int error)
{
    throw UnwritableFolder(
        msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), systemReason(error)));
}

// Another user's record, journal or lock is never trusted: what it names
// could be anyone's. The folder is then one where nothing is written.
void checkOwner(const struct stat &st, const QByteArray &path)
{
    if (!ownedByUser(st))
        throw UnwritableFolder(msg::thumbFolderOtherUsersFile().arg(shown(path)));
}

// One of the folder's own files opened without following a link, and known
// to be a regular file of the running user (its status in *status, when
// asked); invalid when there is none (ENOENT).
UniqueFd openOwnFile(const ThumbDirectory &directory, const char *name, int flags,
                     struct stat *status = nullptr)
{
    const QByteArray path = directory.nativePath + '/' + name;
    UniqueFd fd(
        ::openat(directory.fd.get(), name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    if (!fd.valid() && errno == ELOOP)
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    if (!fd.valid() && errno == ENOENT && !(flags & O_CREAT))
        return fd;
    if (!fd.valid() && (flags & O_ACCMODE) != O_RDONLY)
        cannotWrite(directory, errno);
    if (!fd.valid())
        throw UnwritableFolder(msg::thumbFolderCannotOpen().arg(shown(path), systemReason(errno)));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(msg::thumbRecordDamaged().arg(shown(path)));
    checkOwner(st, path);
    if (status)
        *status = st;
    return fd;
}

// The status of one of the folder's own files; nullopt when there is none.
// Raises Error for a link or anything but a regular file, UnwritableFolder
// for another user's.
std::optional<struct stat> ownFileStatus(const ThumbDirectory &directory, const char *name)
{
    struct stat st;
    if (::fstatat(directory.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const QByteArray path = directory.nativePath + '/' + name;
    if (S_ISREG(st.st_mode)) {
        checkOwner(st, path);
        return st;
    }
    if (S_ISLNK(st.st_mode))
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    throw Error(msg::thumbRecordDamaged().arg(shown(path)));
}

// Reads from `offset` to the end (seen at `knownEnd`); false on a read error
// or beyond any record's size.
bool readFrom(int fd, qint64 offset, QByteArray &text, qint64 knownEnd = -1)
{
    return readRest(fd, offset, MaxRecordSize, text, knownEnd);
}

} // namespace

QList<QByteArray> thumbDirectoryParts(const QString &thumbFolder, const QString &baseDirectory,
                                      const QString &examinedDirectory)
{
    QList<QByteArray> parts = QFile::encodeName(thumbFolder).split('/');
    const QByteArray base = QFile::encodeName(baseDirectory);
    const QByteArray examined = QFile::encodeName(examinedDirectory);
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    if (examined == base)
        return parts;
    if (examined.startsWith(prefix)) {
        for (const QByteArray &part : examined.sliced(prefix.size()).split('/')) {
            if (!part.isEmpty())
                parts.append(part);
        }
        return parts;
    }
    const QByteArray hash = QCryptographicHash::hash(examined, QCryptographicHash::Sha256);
    parts.append('@' + hash.first(8).toHex());
    return parts;
}

FileIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<FileIdentity> identityAt(int dirFd, const QByteArray &name, struct stat *out)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (out)
        *out = st;
    return identityOf(st);
}

namespace {

UniqueFd openBase(const QByteArray &nativeBase)
{
    UniqueFd fd(::open(nativeBase.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        throw UnwritableFolder(msg::thumbFolderCannotOpen().arg(shown(nativeBase), systemReason(errno)));
    return fd;
}

void addStep(ThumbDirectory &directory, const QByteArray &part)
{
    directory.nativePath += (directory.nativePath.endsWith('/') ? "" : "/") + part;
    directory.link += (directory.link.isEmpty() ? "" : "/") + part;
}

// `directory` one step further down, to `part` below `fd`, which is made
// when missing and `create`; false when it is missing and is not to be made.
bool stepDown(ThumbDirectory &directory, int fd, const QByteArray &part, bool create, UniqueFd &into)
{
    addStep(directory, part);
    int next = openFolderAt(fd, part);
    if (next < 0 && errno == ENOENT) {
        if (!create)
            return false;
        if (::mkdirat(fd, part.constData(), 0755) != 0 && errno != EEXIST)
            throw UnwritableFolder(
                msg::thumbFolderCannotCreate().arg(shown(directory.nativePath), systemReason(errno)));
        next = openFolderAt(fd, part);
    }
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR))
        refuseEntry(fd, part, directory.nativePath);
    if (next < 0)
        throw UnwritableFolder(
            msg::thumbFolderCannotOpen().arg(shown(directory.nativePath), systemReason(errno)));
    into = UniqueFd(next);
    return true;
}

} // namespace

ThumbDirectory openThumbDirectory(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create)
{
    ThumbDirectory directory;
    directory.nativePath = nativeBase;
    UniqueFd fd = openBase(nativeBase);
    for (const QByteArray &part : parts) {
        UniqueFd next;
        if (!stepDown(directory, fd.get(), part, create, next))
            return directory;
        fd = std::move(next);
    }
    directory.fd = std::move(fd);
    return directory;
}

ThumbDirectory FolderWay::open(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create)
{
    if (parts.isEmpty())
        return openThumbDirectory(nativeBase, parts, create);
    const std::lock_guard lock(m_mutex);
    if (!m_baseFd.valid() || m_base != nativeBase) {
        m_parts.clear();
        m_fds.clear();
        m_baseFd = openBase(nativeBase);
        m_base = nativeBase;
    }
    // The steps this way shares with the last one stay; the rest are closed.
    qsizetype shared = 0;
    while (shared < m_parts.size() && shared + 1 < parts.size() && m_parts[shared] == parts[shared])
        ++shared;
    m_parts.resize(shared);
    m_fds.resize(std::size_t(shared));
    ThumbDirectory directory;
    directory.nativePath = nativeBase;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int fd = i == 0 ? m_baseFd.get() : m_fds[std::size_t(i - 1)].get();
        if (i < shared) {
            addStep(directory, parts[i]);
            continue;
        }
        UniqueFd next;
        if (!stepDown(directory, fd, parts[i], create, next))
            return directory;
        if (i + 1 == parts.size()) {
            directory.fd = std::move(next);
            break;
        }
        m_parts.append(parts[i]);
        m_fds.push_back(std::move(next));
    }
    return directory;
}

RecordRead readRecord(const ThumbDirectory &directory)
{
    RecordRead read;
    struct stat st;
    const UniqueFd fd = openOwnFile(directory, RecordName, O_RDONLY, &st);
    if (!fd.valid())
        return read;
    const QByteArray path = directory.nativePath + '/' + RecordName;
    QByteArray text;
    if (!readFrom(fd.get(), 0, text, st.st_size) || !(read.record = parseRecord(text, &read.ignored)))
        throw Error(msg::thumbRecordDamaged().arg(shown(path)));
    read.identity = identityOf(st);
    return read;
}

FolderFiles checkFolderFiles(const ThumbDirectory &directory)
{
    FolderFiles files;
    files.journal = ownFileStatus(directory, JournalName);
    files.lock = ownFileStatus(directory, LockName);
    return files;
}

NewFile::NewFile(const ThumbDirectory &directory, const QByteArray &bytes, bool sync)
{
    try {
        m_file = std::make_unique<galerix::StagedFile>(directory.fd.get(), bytes, sync);
    } catch (const FileWriteError &error) {
        throw UnwritableFolder(
            msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), error.reason()));
    }
    m_identity = identityOf(m_file->status());
}

void writeRecord(const ThumbDirectory &directory, const ThumbRecord &record)
{
    // The journal goes only once the new record is sure to outlive a crash.
    try {
        replaceFileAt(directory.fd.get(), RecordName, serializeRecord(record));
    } catch (const FileWriteError &error) {
        throw UnwritableFolder(
            msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), error.reason()));
    }
}

FolderLock::FolderLock(const ThumbDirectory &directory)
    : m_directory(directory)
    , m_fd(openOwnFile(directory, LockName, O_RDWR | O_CREAT))
{
}

FolderHold::FolderHold(FolderLock &lock, std::chrono::milliseconds patience)
    : m_threads(lock.m_mutex)
    , m_fd(lock.m_fd.get())
{
    if (lockWithin(m_fd, patience))
        return;
    if (errno != EWOULDBLOCK)
        cannotWrite(lock.m_directory, errno);
    throw UnwritableFolder(msg::thumbFolderBusy().arg(shown(lock.m_directory.nativePath),
                                                      QString::number(double(patience.count()) / 1000)));
}

FolderHold::~FolderHold()
{
    ::flock(m_fd, LOCK_UN);
}

std::optional<QByteArray> readJournal(const ThumbDirectory &directory, JournalPosition &position)
{
    const UniqueFd fd = openOwnFile(directory, JournalName, O_RDONLY);
    if (!fd.valid())
        return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw UnwritableFolder(msg::thumbFolderCannotOpen().arg(
            shown(directory.nativePath + '/' + JournalName), systemReason(errno)));
    const auto file = std::make_pair(st.st_dev, st.st_ino);
    if (position.file != file || st.st_size < position.offset)
        position = {file, 0};
    QByteArray text;
    readFrom(fd.get(), position.offset, text, st.st_size); // what could not be read vouches for nothing
    // A line still being written, or cut short by a death, waits for its end.
    text.truncate(text.lastIndexOf('\n') + 1);
    position.offset += text.size();
    return text;
}

Journal::Journal(const ThumbDirectory &directory)
    : m_directory(directory)
{
}

void Journal::append(const QByteArray &line)
{
    struct stat there, mine;
    const bool present = ::fstatat(m_directory.fd.get(), JournalName, &there, AT_SYMLINK_NOFOLLOW) == 0;
    // Another run folded the journal written to so far into the record and removed it.
    if (m_fd.valid()
        && (!present || ::fstat(m_fd.get(), &mine) != 0 || mine.st_dev != there.st_dev
            || mine.st_ino != there.st_ino))
        m_fd = UniqueFd();
    if (!m_fd.valid())
        m_fd = openOwnFile(m_directory, JournalName, O_RDWR | O_APPEND | O_CREAT);
    if (::fstat(m_fd.get(), &mine) != 0)
        cannotWrite(m_directory, errno);
    // A run that died in the middle of a line must not swallow this one, nor
    // may this one complete it: the cut line is closed with CAN, which no
    // whole line holds, so it stays one that vouches for nothing.
    QByteArray bytes = line;
    char last = '\n';
    if (mine.st_size > 0 && ::pread(m_fd.get(), &last, 1, mine.st_size - 1) == 1 && last != '\n')
        bytes.prepend("\x18\n");
    // One write (more only when the system takes part of it), so a death
    // leaves at most this line cut short, never two lines run together. Not
    // synced: the journal stands in for a run that dies, not for a machine
    // that stops; the record that takes its lines over is synced.
    if (!writeAll(m_fd.get(), bytes)) {
        const int error = errno;
        // Should taking it back fail too, what stays is a line cut short, which vouches for nothing.
        [[maybe_unused]] const int takenBack = ::ftruncate(m_fd.get(), mine.st_size);
        cannotWrite(m_directory, error);
    }
}

void Journal::remove(const JournalPosition &position)
{
    m_fd = UniqueFd();
    const UniqueFd fd = openOwnFile(m_directory, JournalName, O_RDONLY);
    struct stat st;
    if (!fd.valid() || !position.file || ::fstat(fd.get(), &st) != 0
        || std::make_pair(st.st_dev, st.st_ino) != *position.file)
        return;
    // Past the position only a line a death cut short may stand, never one unread.
    QByteArray rest;
    if (st.st_size >= position.offset && readFrom(fd.get(), position.offset, rest) && !rest.contains('\n'))
        ::unlinkat(m_directory.fd.get(), JournalName, 0);
}

void Journal::close()
{
    if (!m_fd.close())
        cannotWrite(m_directory, errno);
}

std::vector<RecordEntry> foldJournal(ThumbRecord &record, const std::vector<RecordEntry> &journal, int dirFd)
{
    std::vector<RecordEntry> replaced;
    QHash<QByteArray, size_t> byPicture;
    for (size_t i = 0; i < record.entries.size(); ++i)
        byPicture.insert(record.entries[i].pictureName, i);
    for (const RecordEntry &entry : journal) {
        if (identityAt(dirFd, entry.thumbName) != entry.thumb)
            continue;
        const auto found = byPicture.constFind(entry.pictureName);
        if (found == byPicture.cend()) {
            byPicture.insert(entry.pictureName, record.entries.size());
            record.entries.push_back(entry);
            continue;
        }
        RecordEntry &old = record.entries[*found];
        if (old.thumbName != entry.thumbName)
            replaced.push_back(old);
        old = entry;
    }
    return replaced;
}

FolderView::FolderView(const ThumbDirectory &directory, const QByteArray &source)
    : m_directory(directory)
    , m_source(source)
{
}

void FolderView::start(const ThumbRecord &folded, const std::optional<FileIdentity> &record,
                       const JournalPosition &journal)
{
    std::lock_guard lock(m_mutex);
    m_record = record;
    m_journal = journal;
    m_entries.clear();
    m_folded = &folded;
}

std::optional<RecordEntry> FolderView::latest(const QByteArray &pictureName)
{
    std::lock_guard lock(m_mutex);
    refresh();
    const auto found = m_entries.constFind(pictureName);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

void FolderView::refresh()
{
    // Taken in only now: without another run at work, nothing ever asks.
    if (m_folded) {
        for (const RecordEntry &entry : m_folded->entries)
            m_entries.insert(entry.pictureName, entry);
        m_folded = nullptr;
    }
    // What cannot be read now adds nothing; the lock's own reading decides.
    try {
        if (identityAt(m_directory.fd.get(), RecordName) != m_record) {
            const RecordRead read = readRecord(m_directory);
            if (read.record && read.record->source == m_source) {
                // A record written since holds all the journal said until then.
                m_entries.clear();
                for (const RecordEntry &entry : read.record->entries)
                    m_entries.insert(entry.pictureName, entry);
            }
            m_record = read.identity;
        }
        if (const std::optional<QByteArray> text = readJournal(m_directory, m_journal)) {
            for (const RecordEntry &entry : parseJournal(*text, m_source))
                m_entries.insert(entry.pictureName, entry);
        }
    } catch (const Error &) {
    }
}

void removeIfOurs(int dirFd, const QByteArray &name, const FileIdentity &identity)
{
    if (isSingleName(name) && identityAt(dirFd, name) == identity)
        ::unlinkat(dirFd, name.constData(), 0);
}

bool leftoversMayBeThere(int folderFd, const struct stat *lock)
{
    struct stat folder;
    // A lock file made just now has the folder's time too, but it was not
    // set: its change time is still its time.
    return !lock || ::fstat(folderFd, &folder) != 0 || !S_ISREG(lock->st_mode)
        || !sameTime(lock->st_mtim, folder.st_mtim) || sameTime(lock->st_ctim, lock->st_mtim);
}

void clearLeftovers(int folderFd)
{
    struct stat before;
    if (::fstat(folderFd, &before) != 0)
        return;
    int kept = -1;
    removeLeftovers(folderFd, &kept);
    timespec now;
    if (kept != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 || before.st_mtim.tv_sec >= now.tv_sec - 1)
        return;
    // Whatever cannot be marked is looked at again next time.
    const UniqueFd lock(
        ::openat(folderFd, LockName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (lock.valid() && ::fstat(lock.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ::futimens(lock.get(), times);
    }
}

} // namespace galerix::thumbs
