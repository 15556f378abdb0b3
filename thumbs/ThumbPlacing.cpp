#include "thumbs/ThumbPlacing.h"

#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"
#include "thumbs/ThumbMessages.h"

#include <cerrno>

namespace galerix::thumbs {

// A file at the thumbnail's place is ours when the record or a journal
// line, of this run or another, names it with its very identity.
bool ThumbPlacing::ours(const FileRecord &file, const QByteArray &thumbName, const FileIdentity &there,
                        const RecordEntry *old)
{
    if (old && old->thumbName == thumbName && there == old->thumb)
        return true;
    const std::optional<RecordEntry> latest = m_view.latest(file.Name);
    return latest && latest->thumbName == thumbName && latest->thumb == there;
}

// Puts the new thumbnail in its place, unless something not ours is there.
void ThumbPlacing::place(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
                         const QByteArray &thumbName, const RecordEntry *old, PictureOutcome &outcome)
{
    RecordEntry entry;
    try {
        NewFile newFile(m_directory, made.bytes, false);
        // Under the lock the place cannot change hands, and the journal
        // names the thumbnail from the moment it stands there.
        FolderLock *folderLock = m_writes.lock();
        if (!folderLock) {
            outcome.fellBack = true;
            return;
        }
        std::optional<FolderHold> hold;
        m_writes.hold(*folderLock, hold);
        const int dirFd = m_directory.fd.get();
        const std::optional<FileIdentity> there = identityAt(dirFd, thumbName);
        const bool replace = there && ours(file, thumbName, *there, old);
        if (there && !replace)
            return foreign(thumbName, old, outcome);
        entry = newEntry(file, facts, made, thumbName, newFile.identity());
        m_journal.append(journalLine(m_source, entry));
        if (!newFile.moveTo(thumbName, replace)) {
            if (errno == EEXIST)
                return foreign(thumbName, old, outcome);
            throw UnwritableFolder(
                msg::thumbFolderCannotWrite().arg(shownName(m_directory.nativePath), systemReason(errno)));
        }
        if (old && old->thumbName != thumbName)
            removeIfOurs(dirFd, old->thumbName, old->thumb);
    } catch (const UnwritableFolder &error) {
        m_writes.stop(error.message());
        outcome.fellBack = true;
        return;
    }
    outcome.take(std::move(entry));
    outcome.placed = true;
}

RecordEntry ThumbPlacing::newEntry(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
                                   const QByteArray &thumbName, const FileIdentity &identity) const
{
    RecordEntry entry;
    entry.thumbName = thumbName;
    entry.pictureName = file.Name;
    entry.pictureSize = file.Size;
    entry.pictureTime = file.Time;
    entry.pictureTimeNs = file.timeNs;
    entry.box = m_thumbSize;
    entry.thumb = identity;
    entry.thumbWidth = made.width;
    entry.thumbHeight = made.height;
    entry.width = facts.width;
    entry.height = facts.height;
    entry.hasTaken = facts.hasTaken;
    entry.takenDate = facts.takenDate;
    entry.takenTime = facts.takenTime;
    return entry;
}

void ThumbPlacing::foreign(const QByteArray &thumbName, const RecordEntry *old, PictureOutcome &outcome) const
{
    outcome.problem = msg::thumbForeign().arg(shownName(m_directory.link + '/' + thumbName));
    // The file at our place is no longer the one we wrote: it is not ours to keep track of.
    if (old && old->thumbName == thumbName)
        outcome.drop();
}

} // namespace galerix::thumbs
