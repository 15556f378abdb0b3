/*
 * Holds the folder of a set's first page by a descriptor and reaches what lies in it relative to
 * that, so a folder renamed during the run does not send later steps elsewhere. open() comes
 * first, since the file operations work from m_folderFd; checkOwnFiles() and takeLock() follow.
 * appendJournal adds lines while the run goes on, writeRecord puts the whole list into the record,
 * and only then may dropJournal remove the journal.
 */
#include "generator/PageSetFolder.h"

#include "generator/PageSetFilesMessages.h"
#include "platform/base/Error.h"
#include "platform/base/FileCalls.h"
#include "platform/base/FileReplace.h"
#include "platform/base/ShownName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace galerix {

namespace {

// A record is a line of some fifty bytes a page; anything far bigger is not one.
constexpr qint64 MaxRecordSize = qint64(64) << 20;

} // namespace

PageSetFolder::PageSetFolder(const QByteArray &folder, const QByteArray &firstName)
    : m_folder(folder)
    , m_firstName(firstName)
{
}

QByteArray PageSetFolder::nativePath(const QByteArray &path) const
{
    if (path.isEmpty())
        return m_folder;
    return m_folder.endsWith('/') ? m_folder + path : m_folder + '/' + path;
}

QString PageSetFolder::shown(const QByteArray &path) const
{
    return shownName(nativePath(path));
}

void PageSetFolder::fail(const QString &text, const QByteArray &path) const
{
    throw Error(text.arg(shown(path)));
}

void PageSetFolder::fail(const QString &text, const QByteArray &path, int error) const
{
    // One arg call fills both places in a single pass, so a "%2" within a file's name is not taken
    // for the place of the reason.
    throw Error(text.arg(shown(path), systemReason(error)));
}

void PageSetFolder::open()
{
    // Without O_NOFOLLOW a link is followed here: the first page's folder may be reached by one,
    // unlike the folders below it.
    m_folderFd = UniqueFd(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folderFd.valid())
        fail(msg::pageSetCannotOpenFolder(), {}, errno);
}

void PageSetFolder::checkOwnFiles() const
{
    for (const QByteArray &name :
         {QByteArray(PageSetLockName), pageRecordName(m_firstName), pageJournalName(m_firstName)}) {
        struct stat st;
        // An absent file passes, as takeLock and appendJournal make theirs. AT_SYMLINK_NOFOLLOW
        // lets checkOwnFile see a link itself and not its target.
        if (::fstatat(m_folderFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            checkOwnFile(st, name);
    }
}

void PageSetFolder::checkOwnFile(const struct stat &st, const QByteArray &name) const
{
    if (S_ISLNK(st.st_mode))
        fail(msg::pageSetLink(), name);
    if (!S_ISREG(st.st_mode))
        fail(msg::pageSetRecordDamaged(), name);
    if (!ownedByUser(st))
        fail(msg::pageSetOtherUsersFile(), name);
}

// The same once it is open: it may have been put there since it was looked at.
void PageSetFolder::checkOpenOwnFile(int fd, const QByteArray &name) const
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        fail(msg::pageSetCannotReadRecord(), name, errno);
    checkOwnFile(st, name);
}

UniqueFd PageSetFolder::openOwnFile(const QByteArray &name, int flags) const
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO under that name from
    // stalling the run before checkOpenOwnFile can refuse it. The mode counts only with O_CREAT.
    return UniqueFd(::openat(m_folderFd.get(), name.constData(),
                             flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
}

void PageSetFolder::takeLock(std::chrono::milliseconds patience)
{
    m_lockFd = openOwnFile(PageSetLockName, O_RDWR | O_CREAT);
    if (!m_lockFd.valid())
        fail(msg::pageSetCannotWriteRecord(), PageSetLockName, errno);
    checkOpenOwnFile(m_lockFd.get(), PageSetLockName);
    if (lockWithin(m_lockFd.get(), patience))
        return;
    if (errno != EWOULDBLOCK)
        fail(msg::pageSetCannotWriteRecord(), PageSetLockName, errno);
    throw Error(msg::pageSetBusy().arg(shown({}), QString::number(double(patience.count()) / 1000)));
}

std::optional<QByteArray> PageSetFolder::readOwnFile(const QByteArray &name) const
{
    const UniqueFd fd = openOwnFile(name, O_RDONLY);
    // Only a missing file gives nullopt. An empty one gives empty text, which parseRecord refuses
    // as damaged.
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

bool PageSetFolder::appendJournal(const QByteArray &line)
{
    const QByteArray name = pageJournalName(m_firstName);
    if (!m_journalFd.valid())
        m_journalFd = openOwnFile(name, O_RDWR | O_APPEND | O_CREAT);
    struct stat st;
    if (!m_journalFd.valid() || ::fstat(m_journalFd.get(), &st) != 0)
        return false;
    if (!ownedByUser(st)) {
        errno = EPERM; // another user's since prepare(): nothing of ours goes into it
        return false;
    }
    // A line a dead run left unfinished is closed with CAN, which no
    // whole line holds, so that it stays one that vouches for nothing.
    QByteArray bytes = line;
    // Stays a line end for an empty journal or a failed read, so nothing is put in front. If a
    // stamp's last number 4567 was cut to 45, the CAN makes the field "45\x18", which is no
    // number, and foldJournal passes over the line instead of believing 45.
    char last = '\n';
    if (st.st_size > 0 && ::pread(m_journalFd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
        bytes.prepend("\x18\n");
    if (writeAll(m_journalFd.get(), bytes))
        return true;
    const int error = errno;
    // Should this fail too, what stays is a line cut short, which vouches for nothing.
    [[maybe_unused]] const int takenBack = ::ftruncate(m_journalFd.get(), st.st_size);
    errno = error;
    return false;
}

void PageSetFolder::writeRecord(const pagerecord::Entries &entries)
{
    const QByteArray name = pageRecordName(m_firstName);
    // The journal goes only once the record that holds it all is sure to outlive a crash.
    try {
        replaceFileAt(m_folderFd.get(), name, pagerecord::recordText(m_firstName, entries));
    } catch (const FileWriteError &error) {
        throw Error(msg::pageSetCannotWriteRecord().arg(shown(name), error.reason()));
    }
}

void PageSetFolder::dropJournal()
{
    // Closed as well as unlinked, so that a later appendJournal makes a new file instead of adding
    // to one that has no name any more.
    m_journalFd = UniqueFd();
    ::unlinkat(m_folderFd.get(), pageJournalName(m_firstName).constData(), 0);
}

void PageSetFolder::refuseFolder(int dirFd, const QByteArray &name, const QByteArray &path, int error) const
{
    struct stat st;
    // Looked at before ENOTDIR is judged, since opening a link with O_DIRECTORY and O_NOFOLLOW can
    // give ENOTDIR as well as ELOOP.
    if (error == ELOOP
        || (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
        fail(msg::pageSetLink(), path);
    if (error == ENOTDIR)
        fail(msg::pageSetNotFolder(), path);
    fail(msg::pageSetCannotOpenFolder(), path, error);
}

UniqueFd PageSetFolder::openBelow(const QByteArray &dir, bool create) const
{
    UniqueFd fd(::fcntl(m_folderFd.get(), F_DUPFD_CLOEXEC, 0));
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
            // EEXIST means the name was made by someone else since the open failed; the second
            // open decides whether it is a folder.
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

int PageSetFolder::folderOf(const QByteArray &path, bool create)
{
    const QByteArray dir = pagerecord::folderPart(path);
    // A missing folder is cached too, as an invalid descriptor. With create that answer will not
    // do, so the walk is done again and makes it. The descriptor returned belongs to the cache,
    // which closes it when another folder is asked for.
    if (!m_cached || m_cachedFolder != dir || (create && !m_cachedFd.valid())) {
        m_cached = false;
        m_cachedFd = openBelow(dir, create);
        m_cachedFolder = dir;
        m_cached = true;
    }
    return m_cachedFd.get();
}

} // namespace galerix
