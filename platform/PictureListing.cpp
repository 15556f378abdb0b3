#include "platform/PictureListing.h"

#include "platform/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

namespace galerix {

namespace {

enum class Kind { Other, Gif, Jpg };

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

template<std::size_t N>
bool endsWithNoCase(const char *name, std::size_t length, const char (&suffix)[N])
{
    constexpr std::size_t n = N - 1;
    if (length < n)
        return false;
    const char *tail = name + length - n;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower(tail[i]) != suffix[i])
            return false;
    }
    return true;
}

Kind kindOf(const DirectoryReader::Entry &entry)
{
    if (entry.length == 0 || entry.name[0] == '.')
        return Kind::Other; // hidden
    if (endsWithNoCase(entry.name, entry.length, ".gif"))
        return Kind::Gif;
    // Cameras and phones write ".jpeg" as often as ".jpg": one kind.
    if (endsWithNoCase(entry.name, entry.length, ".jpg") || endsWithNoCase(entry.name, entry.length, ".jpeg"))
        return Kind::Jpg;
    return Kind::Other;
}

// A directory's size in bytes bounds the number of its entries on the common
// file systems (ext4, tmpfs, btrfs, xfs: 8 bytes or more per entry). Room that
// stays unused is never touched, so it costs address space, not memory; room
// that grows by doubling costs a copy and fresh pages at every step.
void reserveFromSize(PictureListing &listing, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return;
    const auto bound = static_cast<std::size_t>(qMin<qint64>(st.st_size / 8, 1 << 22));
    listing.Gif.reserve(bound);
    listing.Jpg.reserve(bound);
}

// Stats one run of entries: takes size and time where wanted, and marks in
// `keep` whether the entry is a regular file (a link is followed to its
// target; a dangling link fails).
void statRange(int dirFd, std::vector<FileRecord> &records, const std::vector<bool> &looks,
               bool wantDetails, std::vector<char> &keep, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end; ++i) {
        if (!looks[i])
            continue;
        struct stat st;
        if (::fstatat(dirFd, records[i].Name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
            keep[i] = 0;
            continue;
        }
        if (wantDetails) {
            records[i].Size = static_cast<qint64>(st.st_size);
            records[i].Time = static_cast<qint64>(st.st_mtim.tv_sec);
            records[i].TimeNs = static_cast<qint32>(st.st_mtim.tv_nsec);
        }
    }
}

// Asking the file system for each entry is most of a listing's time, and
// the lookups of one directory run side by side on the machine's cores.
void statEntries(int dirFd, std::vector<FileRecord> &records, const std::vector<bool> &looks,
                 bool wantDetails)
{
    constexpr std::size_t MinPerThread = 2048;
    const std::size_t n = records.size();
    std::vector<char> keep(n, 1);
    const std::size_t cores = qMax(1u, std::thread::hardware_concurrency());
    const std::size_t threads = qMin<std::size_t>(qMin<std::size_t>(cores, 8), qMax<std::size_t>(1, n / MinPerThread));
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    const std::size_t chunk = (n + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t begin = qMin(n, t * chunk);
        const std::size_t end = qMin(n, begin + chunk);
        helpers.emplace_back([&, begin, end] { statRange(dirFd, records, looks, wantDetails, keep, begin, end); });
    }
    statRange(dirFd, records, looks, wantDetails, keep, 0, qMin(n, chunk));
    for (std::thread &helper : helpers)
        helper.join();

    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) {
            if (kept != i)
                records[kept] = std::move(records[i]);
            ++kept;
        }
    }
    records.resize(kept);
}

} // namespace

PictureListing ListPictures(const QByteArray &nativeDirectory, FileDetails details)
{
    PictureListing listing;
    DirectoryReader reader(nativeDirectory);
    if (!reader.isOpen())
        return listing;

    reserveFromSize(listing, reader.fd());
    const bool wantDetails = details == FileDetails::SizesAndTimes;
    std::vector<bool> gifLooks, jpgLooks; // whether stat() must settle the entry

    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        const Kind kind = kindOf(entry);
        if (kind == Kind::Other)
            continue;
        const bool regular = entry.type == DT_REG;
        const bool mustLook = entry.type == DT_LNK || entry.type == DT_UNKNOWN;
        if (!regular && !mustLook)
            continue; // directory, socket, FIFO, device

        FileRecord record;
        record.Name = QByteArray(entry.name, static_cast<qsizetype>(entry.length));
        const bool gif = kind == Kind::Gif;
        (gif ? listing.Gif : listing.Jpg).push_back(std::move(record));
        (gif ? gifLooks : jpgLooks).push_back(mustLook || wantDetails);
    }
    statEntries(reader.fd(), listing.Gif, gifLooks, wantDetails);
    statEntries(reader.fd(), listing.Jpg, jpgLooks, wantDetails);
    return listing;
}

} // namespace galerix
