#include "platform/PictureListing.h"

#include "platform/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

} // namespace

PictureListing ListPictures(const QByteArray &nativeDirectory, FileDetails details)
{
    PictureListing listing;
    DirectoryReader reader(nativeDirectory);
    if (!reader.isOpen())
        return listing;

    reserveFromSize(listing, reader.fd());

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
        if (mustLook || details == FileDetails::SizesAndTimes) {
            struct stat st;
            // Follows a link to its target; a dangling link fails here.
            if (::fstatat(reader.fd(), entry.name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (details == FileDetails::SizesAndTimes) {
                record.Size = static_cast<qint64>(st.st_size);
                record.Time = static_cast<qint64>(st.st_mtim.tv_sec);
            }
        }
        record.Name = QByteArray(entry.name, static_cast<qsizetype>(entry.length));
        (kind == Kind::Gif ? listing.Gif : listing.Jpg).push_back(std::move(record));
    }
    return listing;
}

} // namespace galerix
