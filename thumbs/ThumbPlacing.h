#pragma once

#include "platform/pictures/PictureListing.h"
#include "thumbs/FolderWrites.h"
#include "thumbs/PictureFacts.h"
#include "thumbs/PictureOutcome.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/VipsPicture.h"

#include <QByteArray>

#include <optional>

namespace galerix::thumbs {

// A run's new thumbnails going into a folder other runs may work in at the
// same time: each put in place under the lock, named by its journal line
// from the moment it stands there, and never over a file that is not ours.
// Called by the workers, several at once.
class ThumbPlacing
{
public:
    // `directory` and `writes` must outlive it.
    ThumbPlacing(const ThumbDirectory &directory, FolderWrites &writes, const QByteArray &source,
                 int thumbSize)
        : m_directory(directory)
        , m_writes(writes)
        , m_source(source)
        , m_thumbSize(thumbSize)
        , m_journal(directory)
        , m_view(directory, source)
    {
    }

    // From the record and journal as read at the start; `folded` must outlive it.
    void start(const ThumbRecord &folded, const std::optional<FileIdentity> &record,
               const JournalPosition &journal)
    {
        m_view.start(folded, record, journal);
    }
    // The latest line the record or a journal has for the picture, read afresh.
    std::optional<RecordEntry> latest(const QByteArray &pictureName) { return m_view.latest(pictureName); }
    // Puts the new thumbnail in its place, unless something not ours is there.
    void place(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
               const QByteArray &thumbName, const RecordEntry *old, PictureOutcome &outcome);

    // Raises UnwritableFolder when a journal line was lost.
    void closeJournal() { m_journal.close(); }
    // Once the record holds all the journal said (see Journal::remove).
    void removeJournal(const JournalPosition &position) { m_journal.remove(position); }

private:
    bool ours(const FileRecord &file, const QByteArray &thumbName, const FileIdentity &there,
              const RecordEntry *old);
    RecordEntry newEntry(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
                         const QByteArray &thumbName, const FileIdentity &identity) const;
    void foreign(const QByteArray &thumbName, const RecordEntry *old, PictureOutcome &outcome) const;

    const ThumbDirectory &m_directory;
    FolderWrites &m_writes;
    const QByteArray m_source;
    const int m_thumbSize;
    Journal m_journal;
    FolderView m_view;
};

} // namespace galerix::thumbs
