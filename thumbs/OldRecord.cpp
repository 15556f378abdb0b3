#include "thumbs/OldRecord.h"

#include "thumbs/ThumbFolder.h"

#include <algorithm>
#include <functional>

namespace galerix::thumbs {

// A record as written lists each picture once, in the order of the
// names: it is searched as it stands. Any other (a journal folded in, a
// record made by hand) is looked up through a table, the last line of a
// picture winning.
void OldRecord::index()
{
    const std::vector<RecordEntry> &entries = m_record.entries;
    m_sorted = std::adjacent_find(entries.begin(), entries.end(),
                                  [](const RecordEntry &a, const RecordEntry &b) {
                                      return !(a.pictureName < b.pictureName);
                                  })
        == entries.end();
    if (m_sorted)
        return;
    m_byPicture.reserve(qsizetype(entries.size()));
    for (const RecordEntry &entry : entries)
        m_byPicture.insert(entry.pictureName, &entry);
}

// A record in name order mostly lists a folder's pictures as the page
// does: its line at the picture's place is tried first.
const RecordEntry *OldRecord::entry(const FileRecord &file, size_t at) const
{
    if (!m_sorted)
        return m_byPicture.value(file.Name);
    const std::vector<RecordEntry> &entries = m_record.entries;
    if (at < entries.size() && entries[at].pictureName == file.Name)
        return &entries[at];
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), file.Name,
        [](const RecordEntry &entry, const QByteArray &name) { return entry.pictureName < name; });
    return found != entries.end() && found->pictureName == file.Name ? &*found : nullptr;
}

bool OldRecord::thumbThere(const RecordEntry &entry, int dirFd) const
{
    const RecordEntry *first = m_record.entries.data();
    if (!m_glancedThumbs.empty() && std::less_equal<>()(first, &entry)
        && std::less<>()(&entry, first + m_record.entries.size())) {
        const std::size_t at = std::size_t(&entry - first);
        if (at < m_glancedThumbs.size())
            return m_glancedThumbs[at] == entry.thumb;
    }
    return identityAt(dirFd, entry.thumbName) == entry.thumb;
}

} // namespace galerix::thumbs
