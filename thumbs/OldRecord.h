#pragma once

#include "platform/pictures/PictureListing.h"
#include "thumbs/ThumbRecord.h"

#include <QByteArray>
#include <QHash>

#include <optional>
#include <vector>

namespace galerix::thumbs {

// The record as a run found it at the start, journal folded in: each
// picture's line is looked up here, and what it names is reused while it is
// up to date. Read by the workers, several at once, once indexed.
class OldRecord
{
public:
    const ThumbRecord &record() const { return m_record; }
    void take(ThumbRecord record) { m_record = std::move(record); }
    // As the look-ahead found the thumbnail of each line, in the record's order.
    void takeGlance(std::vector<std::optional<FileIdentity>> thumbs) { m_glancedThumbs = std::move(thumbs); }
    void forgetGlance() { m_glancedThumbs.clear(); }
    // Once the record is taken for good, before the first look-up.
    void index();

    // The picture's line; `at` is its place among the run's files.
    const RecordEntry *entry(const FileRecord &file, size_t at) const;
    // The thumbnail `entry` names is the one it recorded: as the look-ahead
    // found it, when it looked and the entry is one of this record's, else
    // as it is now in the folder `dirFd`.
    bool thumbThere(const RecordEntry &entry, int dirFd) const;

private:
    ThumbRecord m_record;
    std::vector<std::optional<FileIdentity>> m_glancedThumbs; // empty when it did not look
    bool m_sorted = false; // by picture name, each once
    QHash<QByteArray, const RecordEntry *> m_byPicture; // otherwise
};

} // namespace galerix::thumbs
