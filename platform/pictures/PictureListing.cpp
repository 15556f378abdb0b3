#include "platform/pictures/PictureListing.h"

#include "platform/volumes/DirectoryReader.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace galerix {

namespace {

// The pass an entry belongs to, or -1 when it is no picture of the run.
int passOf(const DirectoryReader::Entry &entry, const std::array<int, PictureTypeCount> &passOfType)
{
    if (entry.length == 0 || entry.name[0] == '.')
        return -1; // hidden
    PictureType type;
    if (!pictureTypeOf(entry.name, entry.length, type))
        return -1;
    return passOfType[std::size_t(type)];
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
    for (std::vector<FileRecord> &pass : listing.passes)
        pass.reserve(bound);
}

// Stats one run of entries: takes size and time where wanted, and marks in
// `keep` whether the entry is a regular file (a link is followed to its
// target; a dangling link fails).
void statRange(int dirFd, std::vector<FileRecord> &records, const std::vector<bool> &looks, bool wantDetails,
               std::vector<char> &keep, std::size_t begin, std::size_t end)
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
            records[i].timeNs = static_cast<qint32>(st.st_mtim.tv_nsec);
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
    const std::size_t workers = std::size_t(qMax(1, QThreadPool::globalInstance()->maxThreadCount()));
    const std::size_t parts
        = qMin<std::size_t>(qMin<std::size_t>(workers, 8), qMax<std::size_t>(1, n / MinPerThread));
    const std::size_t chunk = (n + parts - 1) / parts;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t begin = 0; begin < n; begin += chunk)
        ranges.emplace_back(begin, qMin(n, begin + chunk));
    if (ranges.size() == 1)
        statRange(dirFd, records, looks, wantDetails, keep, 0, n);
    else
        QtConcurrent::blockingMap(ranges, [&](const std::pair<std::size_t, std::size_t> &range) {
            statRange(dirFd, records, looks, wantDetails, keep, range.first, range.second);
        });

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

PictureListing listPictures(const QByteArray &nativeDirectory, FileDetails details,
                            const std::vector<PictureType> &types)
{
    PictureListing listing;
    listing.passes.resize(types.size());
    std::array<int, PictureTypeCount> passOfType;
    passOfType.fill(-1);
    for (std::size_t i = types.size(); i-- > 0;)
        passOfType[std::size_t(types[i])] = int(i); // a type named twice keeps its first pass

    DirectoryReader reader(nativeDirectory);
    if (!reader.isOpen())
        return listing;

    reserveFromSize(listing, reader.fd());
    const bool wantDetails = details == FileDetails::SizesAndTimes;
    std::vector<std::vector<bool>> looks(types.size()); // whether stat() must settle the entry

    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        const int pass = passOf(entry, passOfType);
        if (pass < 0)
            continue;
        const bool regular = entry.type == DT_REG;
        const bool mustLook = entry.type == DT_LNK || entry.type == DT_UNKNOWN;
        if (!regular && !mustLook)
            continue; // directory, socket, FIFO, device

        FileRecord record;
        record.Name = QByteArray(entry.name, static_cast<qsizetype>(entry.length));
        listing.passes[std::size_t(pass)].push_back(std::move(record));
        looks[std::size_t(pass)].push_back(mustLook || wantDetails);
    }
    for (std::size_t i = 0; i < types.size(); ++i)
        statEntries(reader.fd(), listing.passes[i], looks[i], wantDetails);
    return listing;
}

} // namespace galerix
