#include "platform/base/DirectoryFiles.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace galerix {

namespace {

constexpr char TemporaryPrefix[] = ".galerix-tmp-";

// Names a machine and its process id space, so that a process id in a
// temporary name is only judged where it means the same process: another
// machine sharing the folder, or a sandbox with ids of its own, differs.
const QByteArray &machineTag()
{
    static const QByteArray tag = [] {
        char host[HOST_NAME_MAX + 1] = {};
        ::gethostname(host, sizeof host - 1);
        char space[64] = {};
        const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
        QByteArray identity = QByteArray(host) + '\n' + QByteArray(space, std::max<ssize_t>(length, 0));
        return QCryptographicHash::hash(identity, QCryptographicHash::Sha256).first(4).toHex();
    }();
    return tag;
}

bool allDigits(const QByteArray &text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a temporary name of ours made on this machine, 0 for any other name.
pid_t leftoverProcess(const QByteArray &name)
{
    const QByteArray prefix = TemporaryPrefix + machineTag() + '-';
    if (!name.startsWith(prefix))
        return 0;
    const QList<QByteArray> parts = name.sliced(prefix.size()).split('-');
    if (parts.size() != 3 || !allDigits(parts[0]) || parts[0].startsWith('0') || parts[0].size() > 10
        || !allDigits(parts[1]) || parts[2].isEmpty() || parts[2].size() > 7)
        return 0;
    for (const char c : parts[2]) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return 0;
    }
    const qint64 pid = parts[0].toLongLong();
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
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

bool UniqueFd::close()
{
    const int fd = std::exchange(m_fd, -1);
    // Linux frees the descriptor even when interrupted: never close it twice.
    return fd < 0 || ::close(fd) == 0 || errno == EINTR;
}

bool isSingleName(const QByteArray &name)
{
    const qsizetype n = name.size();
    if (n == 0 || n > NAME_MAX || (n <= 2 && (name == "." || name == "..")))
        return false;
    // Checked for every line of every record: the library's searches, made
    // for it, pass over the bytes faster than a loop that looks for both.
    return !std::memchr(name.constData(), '/', std::size_t(n))
        && !std::memchr(name.constData(), '\0', std::size_t(n));
}

int openFolderAt(int dirFd, const QByteArray &name)
{
    return ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool ownedByUser(const struct stat &st)
{
    return st.st_uid == ::geteuid();
}

FileStamp stampOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

std::optional<FileStamp> regularFileStampAt(int dirFd, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

bool readRest(int fd, qint64 offset, qint64 limit, QByteArray &text, qint64 knownEnd)
{
    const qint64 start = offset - text.size(); // where the byte at text.size() lies
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, off_t(start + text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        text.append(buffer, got);
        if (text.size() > limit)
            return false;
        // Less than asked for, ending just where the file was seen to end: a
        // file that grew since gives more, a read cut short by a signal less.
        if (got < ssize_t(sizeof buffer) && start + text.size() == knownEnd)
            return true;
    }
}

QByteArray temporaryName(pid_t pid)
{
    static std::atomic<quint64> counter{0};
    return TemporaryPrefix + machineTag() + '-' + QByteArray::number(pid) + '-'
        + QByteArray::number(counter++) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

int removeLeftovers(int dirFd, int *kept)
{
    if (kept)
        *kept = -1;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    int removed = 0, seen = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        // A folder of thumbnails holds thousands of names, and only ours begin so.
        if (std::strncmp(entry->d_name, TemporaryPrefix, sizeof TemporaryPrefix - 1) != 0)
            continue;
        ++seen;
        const pid_t pid = leftoverProcess(QByteArray(entry->d_name));
        struct stat st;
        if (pid == 0 || ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || !ownedByUser(st))
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    if (kept && errno == 0)
        *kept = seen - removed; // a listing cut short by an error vouches for nothing
    ::closedir(dir);
    return removed;
}

bool lockWithin(int fd, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace galerix
