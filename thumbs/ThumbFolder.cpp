#include "thumbs/ThumbFolder.h"

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "thumbs/ThumbMessages.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace galerix::thumbs {

namespace {

QString shown(const QByteArray &nativePath) { return QFile::decodeName(nativePath); }

// A record is a few hundred bytes a picture; anything far bigger is not one.
constexpr qint64 MaxRecordSize = qint64(256) << 20;

[[noreturn]] void refuseEntry(int dirFd, const QByteArray &name, const QByteArray &path)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    throw Error(msg::thumbFolderNotFolder().arg(shown(path)));
}

int openStep(int dirFd, const QByteArray &name)
{
    return ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QByteArray readAll(int fd)
{
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? QByteArray() : text;
        text.append(buffer, got);
        if (text.size() > MaxRecordSize)
            return {};
    }
}

QByteArray temporaryName()
{
    static std::atomic<quint64> counter{0};
    return ".galerix-tmp-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter++) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

} // namespace

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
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

QString systemReason(int error) { return QString::fromLocal8Bit(::strerror(error)); }

ThumbDirectory openThumbDirectory(const QByteArray &nativeBase, const QList<QByteArray> &parts, bool create)
{
    ThumbDirectory directory;
    directory.nativePath = nativeBase;
    UniqueFd fd(::open(nativeBase.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        throw Error(msg::thumbFolderCannotOpen().arg(shown(nativeBase), systemReason(errno)));
    for (const QByteArray &part : parts) {
        directory.nativePath += (directory.nativePath.endsWith('/') ? "" : "/") + part;
        directory.link += (directory.link.isEmpty() ? "" : "/") + part;
        int next = openStep(fd.get(), part);
        if (next < 0 && errno == ENOENT) {
            if (!create)
                return directory;
            if (::mkdirat(fd.get(), part.constData(), 0755) != 0 && errno != EEXIST)
                throw Error(msg::thumbFolderCannotCreate().arg(shown(directory.nativePath), systemReason(errno)));
            next = openStep(fd.get(), part);
        }
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR))
            refuseEntry(fd.get(), part, directory.nativePath);
        if (next < 0)
            throw Error(msg::thumbFolderCannotOpen().arg(shown(directory.nativePath), systemReason(errno)));
        fd = UniqueFd(next);
    }
    directory.fd = std::move(fd);
    return directory;
}

std::optional<ThumbRecord> readRecord(const ThumbDirectory &directory, QByteArray *rawText)
{
    const QByteArray path = directory.nativePath + '/' + RecordName;
    UniqueFd fd(::openat(directory.fd.get(), RecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid() && errno == ENOENT)
        return std::nullopt;
    if (!fd.valid() && errno == ELOOP)
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    if (!fd.valid())
        throw Error(msg::thumbFolderCannotOpen().arg(shown(path), systemReason(errno)));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(msg::thumbRecordDamaged().arg(shown(path)));
    const QByteArray text = readAll(fd.get());
    std::optional<ThumbRecord> record = parseRecord(text);
    if (!record)
        throw Error(msg::thumbRecordDamaged().arg(shown(path)));
    *rawText = text;
    return record;
}

NewFile::NewFile(const ThumbDirectory &directory, const QByteArray &bytes, bool sync)
    : m_dirFd(directory.fd.get())
{
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        m_name = temporaryName();
        fd = ::openat(m_dirFd, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_placed = true; // nothing to remove
        throw Error(msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), systemReason(errno)));
    }
    UniqueFd file(fd);
    struct stat st;
    if (!writeAll(fd, bytes) || (sync && ::fsync(fd) != 0) || ::fstat(fd, &st) != 0) {
        const int error = errno;
        ::unlinkat(m_dirFd, m_name.constData(), 0);
        m_placed = true;
        throw Error(msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), systemReason(error)));
    }
    m_identity = identityOf(st);
}

NewFile::~NewFile()
{
    if (!m_placed)
        ::unlinkat(m_dirFd, m_name.constData(), 0);
}

bool NewFile::moveTo(const QByteArray &name, bool replace)
{
    const int status = replace ? ::renameat(m_dirFd, m_name.constData(), m_dirFd, name.constData())
                               : ::renameat2(m_dirFd, m_name.constData(), m_dirFd, name.constData(), RENAME_NOREPLACE);
    m_placed = status == 0;
    return m_placed;
}

void writeRecord(const ThumbDirectory &directory, const ThumbRecord &record)
{
    NewFile file(directory, serializeRecord(record), true);
    if (!file.moveTo(RecordName, true))
        throw Error(msg::thumbFolderCannotWrite().arg(shown(directory.nativePath), systemReason(errno)));
}

Journal::Journal(const ThumbDirectory &directory)
    : m_directory(directory)
{
}

// The journal opened without following a link, and known to be a regular file.
UniqueFd Journal::openFor(int flags)
{
    const QByteArray path = m_directory.nativePath + '/' + JournalName;
    const int allFlags = flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    UniqueFd fd(::openat(m_directory.fd.get(), JournalName, allFlags, 0644));
    if (!fd.valid() && errno == ELOOP)
        throw Error(msg::thumbFolderLink().arg(shown(path)));
    if (!fd.valid() && errno == ENOENT)
        return fd;
    if (!fd.valid())
        throw Error(msg::thumbFolderCannotOpen().arg(shown(path), systemReason(errno)));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(msg::thumbRecordDamaged().arg(shown(path)));
    m_file = std::make_pair(st.st_dev, st.st_ino);
    return fd;
}

std::optional<QByteArray> Journal::read()
{
    std::lock_guard lock(m_mutex);
    const UniqueFd fd(openFor(O_RDONLY));
    if (!fd.valid())
        return std::nullopt;
    return readAll(fd.get());
}

void Journal::append(const QByteArray &line)
{
    std::lock_guard lock(m_mutex);
    if (!m_fd.valid())
        m_fd = openFor(O_WRONLY | O_APPEND | O_CREAT);
    // One write, so a death leaves at most the last line cut short, never
    // two lines run together. A short write to a file means it is full.
    const ssize_t wrote = ::write(m_fd.get(), line.constData(), size_t(line.size()));
    if (wrote != line.size())
        throw Error(msg::thumbFolderCannotWrite().arg(shown(m_directory.nativePath),
                                                      systemReason(wrote < 0 ? errno : ENOSPC)));
}

void Journal::remove()
{
    std::lock_guard lock(m_mutex);
    m_fd = UniqueFd();
    struct stat st;
    if (m_file && ::fstatat(m_directory.fd.get(), JournalName, &st, AT_SYMLINK_NOFOLLOW) == 0
        && std::make_pair(st.st_dev, st.st_ino) == *m_file)
        ::unlinkat(m_directory.fd.get(), JournalName, 0);
    m_file.reset();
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

void removeIfOurs(int dirFd, const QByteArray &name, const FileIdentity &identity)
{
    if (identityAt(dirFd, name) == identity)
        ::unlinkat(dirFd, name.constData(), 0);
}

} // namespace galerix::thumbs
