#include "generator/PageSetFiles.h"

#include "generator/PageSetFilesMessages.h"
#include "generator/PageSetFolder.h"
#include "generator/PageSetKeptOut.h"
#include "generator/PageSetKnown.h"
#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/FileReplace.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

namespace galerix {

using pagerecord::Entries;
using pagerecord::entryLine;
using pagerecord::folderPart;
using pagerecord::lastPart;

struct PageSetFiles::Impl
{
    enum class State { New, Prepared, Finished };

    PageSetFolder folder;
    QByteArray firstName;
    std::vector<QByteArray> paths;
    bool userChoseFirst = false;
    QByteArray keptOut; // the thumbnail folder, native
    std::chrono::milliseconds patience;
    State state = State::New;

    PageSetKnown known;
    QSet<QByteArray> writtenFolders;

    Impl(const QByteArray &folderPath, const QByteArray &first)
        : folder(folderPath, first)
        , firstName(first)
        , known(folder, first)
    {
    }

    // A link the user chose for the first page is refused before the lock file is made.
    void checkChosenFirst() const
    {
        struct stat st;
        if (userChoseFirst && ::fstatat(folder.fd(), paths.front().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            folder.fail(msg::pageSetLink(), paths.front());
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
            folder.fail(msg::pageSetCannotWritePage(), path, errno);
        }
        if (index == 0 && userChoseFirst) {
            if (S_ISDIR(st.st_mode))
                folder.fail(msg::pageSetCannotWritePage(), path, EISDIR);
            if (S_ISLNK(st.st_mode))
                folder.fail(msg::pageSetLink(), path);
            return true;
        }
        if (S_ISREG(st.st_mode) && known.vouchesFor(path, stampOf(st)))
            return true;
        folder.fail(S_ISLNK(st.st_mode) ? msg::pageSetLink() : msg::pageSetForeignFile(), path);
    }

    std::vector<QByteArray> prepare()
    {
        if (state != State::New)
            throw std::logic_error("PageSetFiles::prepare called twice");
        folder.open();
        checkOutsideKeptOut(folder, keptOut, paths);
        checkChosenFirst();
        folder.checkOwnFiles();
        folder.takeLock(patience);
        known.read();
        std::vector<QByteArray> replaced;
        QSet<QByteArray> cleaned;
        for (size_t index = 0; index < paths.size(); ++index) {
            const int dirFd = folder.folderOf(paths[index], false);
            if (dirFd < 0)
                continue;
            // What runs that died left is gone before anything new is made.
            if (!cleaned.contains(folderPart(paths[index]))) {
                removeLeftovers(dirFd);
                cleaned.insert(folderPart(paths[index]));
            }
            if (replaces(int(index), dirFd))
                replaced.push_back(paths[index]);
        }
        state = State::Prepared;
        return replaced;
    }

    // The first page where the user chose it, as a save writes it.
    void writeChosen(int dirFd, QByteArrayView bytes)
    {
        const QByteArray &path = paths.front();
        replaces(0, dirFd);
        const std::optional<FileStamp> there = regularFileStampAt(dirFd, lastPart(path));
        if (there && known.vouchesFor(path, *there) && holds(dirFd, lastPart(path), bytes)) {
            known.keep(path, *there);
            return;
        }
        writtenFolders.insert(folderPart(path));
        try {
            writeUserFile(QFile::decodeName(folder.nativePath(path)),
                          [&](const ByteSink &sink) { sink(bytes); });
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWritePage().arg(folder.shown(path), error.reason()));
        }
        // Written into a FIFO or a device, it is not ours to look after.
        const std::optional<FileStamp> stamp = regularFileStampAt(dirFd, lastPart(path));
        if (!stamp) {
            known.forget(path);
            return;
        }
        if (!folder.appendJournal(entryLine(path, *stamp)))
            folder.fail(msg::pageSetCannotWriteRecord(), pageJournalName(firstName), errno);
        known.keep(path, *stamp);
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
        const int dirFd = folder.folderOf(path, true);
        if (index == 0 && userChoseFirst)
            return writeChosen(dirFd, bytes);
        // Under the lock, only someone else but this program can have put a
        // file there since prepare().
        const bool present = replaces(index, dirFd);
        if (present && holds(dirFd, lastPart(path), bytes)) {
            // Left as it is: a rerun over an unchanged album writes nothing,
            // and the page keeps its time for whatever copies it on.
            known.keep(path, known.knownStamp(path));
            return;
        }
        writtenFolders.insert(folderPart(path));
        std::optional<StagedFile> file;
        try {
            file.emplace(dirFd, bytes, true);
        } catch (const FileWriteError &error) {
            throw Error(msg::pageSetCannotWritePage().arg(folder.shown(path), error.reason()));
        }
        const QByteArray name = lastPart(path);
        if (!file->moveTo(name, present)) {
            if (errno == EEXIST)
                folder.fail(msg::pageSetForeignFile(), path);
            folder.fail(msg::pageSetCannotWritePage(), path, errno);
        }
        // Its status change time is the rename's: taken now, from the file in place.
        const std::optional<FileStamp> stamp = regularFileStampAt(dirFd, name);
        if (!stamp || stamp->device != quint64(file->status().st_dev)
            || stamp->inode != quint64(file->status().st_ino))
            folder.fail(msg::pageSetForeignFile(), path);
        if (!folder.appendJournal(entryLine(path, *stamp))) {
            const int error = errno;
            // A page no record names would be refused by every later run.
            if (regularFileStampAt(dirFd, name) == stamp)
                ::unlinkat(dirFd, name.constData(), 0);
            folder.fail(msg::pageSetCannotWritePage(), path, error);
        }
        known.keep(path, *stamp);
    }

    // The renames of the pages last till a crash only once their folders are
    // on the disk: once for each folder, not after every page.
    void syncFolders()
    {
        for (const QByteArray &dir : std::as_const(writtenFolders)) {
            UniqueFd fd;
            try {
                fd = folder.openBelow(dir, false);
            } catch (const Error &) {
                continue; // gone since: nothing of ours to keep there
            }
            // A record naming pages a crash could take back would vouch for them.
            if (fd.valid() && !syncFolder(fd.get()))
                folder.fail(msg::pageSetCannotWriteRecord(), pageRecordName(firstName), errno);
        }
    }

    void finish()
    {
        if (state != State::Prepared)
            throw std::logic_error("PageSetFiles::finish out of turn");
        const Entries record = known.settle(paths);
        if (known.needsWriting(record, !writtenFolders.isEmpty())) {
            syncFolders();
            folder.writeRecord(record);
            folder.dropJournal();
        }
        state = State::Finished;
        folder.releaseLock();
    }
};

PageSetFiles::PageSetFiles(const QByteArray &folder, const QByteArray &firstName,
                           std::vector<QByteArray> paths, bool userChoseFirst,
                           std::chrono::milliseconds lockPatience)
    : m_impl(std::make_unique<Impl>(folder, firstName))
{
    m_impl->paths = std::move(paths);
    m_impl->userChoseFirst = userChoseFirst;
    m_impl->patience = lockPatience;
    for (const QByteArray &path : m_impl->paths) {
        if (!pagerecord::isPagePath(path))
            m_impl->folder.fail(msg::pageSetBadPath(), path);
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
