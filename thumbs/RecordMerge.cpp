/*
 * Merges in two passes: the run's files come first, in their order, each adding at most one line,
 * then the lines of pictures the run did not list. Nothing is written or deleted here; lines to
 * clean up are only handed back.
 */
#include "thumbs/RecordMerge.h"

#include "thumbs/ThumbFolder.h"

#include <QHash>
#include <QSet>

namespace galerix::thumbs {

namespace {

const RecordEntry *chosen(const RecordEntry *ours, const RecordEntry *theirs, int dirFd)
{
    // Equal lines, or ours alone, are taken without a look at the disk; both null gives null.
    if (!theirs || (ours && *ours == *theirs))
        return ours;
    const auto there
        = [dirFd](const RecordEntry &entry) { return identityAt(dirFd, entry.thumbName) == entry.thumb; };
    if (ours && there(*ours))
        return ours;
    // With ours null or its file changed, theirs must match its file's identity, or the picture
    // loses its line.
    return there(*theirs) ? theirs : nullptr;
}

} // namespace

ThumbRecord mergedRecord(const ThumbRecord &theirs, const std::vector<const FileRecord *> &files,
                         const std::vector<PictureOutcome> &outcomes, bool stoppedEarly, int dirFd,
                         const ExaminedDirectory &examined, std::vector<RecordEntry> &unwanted)
{
    ThumbRecord record{theirs.source, {}};
    QHash<QByteArray, const RecordEntry *> theirsByPicture;
    // Of two lines for one picture, the later replaces the earlier.
    for (const RecordEntry &entry : theirs.entries)
        theirsByPicture.insert(entry.pictureName, &entry);
    QSet<QByteArray> listed;
    for (size_t i = 0; i < files.size(); ++i) {
        listed.insert(files[i]->Name);
        const PictureOutcome &outcome = outcomes[i];
        const RecordEntry *theirEntry = theirsByPicture.value(files[i]->Name);
        const RecordEntry *ourEntry = outcome.done ? outcome.entry() : nullptr;
        if (const RecordEntry *kept = outcome.done ? chosen(ourEntry, theirEntry, dirFd) : theirEntry)
            record.entries.push_back(*kept);
    }
    for (const RecordEntry &entry : theirs.entries) {
        // Settled above: a line dropped there does not reach `unwanted`.
        if (listed.contains(entry.pictureName))
            continue;
        if (stoppedEarly || examined.stillThere(entry.pictureName))
            record.entries.push_back(entry);
        else
            unwanted.push_back(entry);
    }
    return record;
}

} // namespace galerix::thumbs
