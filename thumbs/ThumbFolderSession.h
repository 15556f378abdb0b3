#pragma once

#include "platform/pictures/PictureListing.h"
#include "thumbs/ExaminedDirectory.h"
#include "thumbs/FolderWrites.h"
#include "thumbs/OldRecord.h"
#include "thumbs/PictureFacts.h"
#include "thumbs/PictureOutcome.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/ThumbPlacing.h"
#include "thumbs/VipsPicture.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace galerix::thumbs {

class LookAhead;

// The entry was recorded for the picture as it is now (its size and time).
bool samePicture(const RecordEntry &entry, const FileRecord &file);

// Where one run's thumbnail folder lies, and how the run gets there.
struct ThumbFolderPlace
{
    QString baseDirectory; // as PictureWorkRequest has them
    QString examinedDirectory;
    QString thumbFolder;
    int thumbSize = 0; // already brought into its range
    std::chrono::milliseconds lockPatience{0};
    std::shared_ptr<FolderWay> way; // null: opened afresh
    std::shared_ptr<LookAhead> lookAhead; // null: nothing was looked at before
};

// One run's dealings with the thumbnail folder of the examined directory:
// the folder opened and checked, its record and journal read at the start
// (what is recorded and still ours is reused), the lock taken only when
// something is to be written, each new thumbnail put in place with its
// journal line, and the record saved at the end. A folder where nothing can
// be written does not stop the run: from the first reason on, no thumbnail
// is written, and the pictures fall back to themselves.
//
// Opened and saved from the run's own thread; the rest is called by the
// workers, several at once.
class ThumbFolderSession
{
public:
    ThumbFolderSession(ThumbFolderPlace place, const ExaminedDirectory &examined);
    ThumbFolderSession(const ThumbFolderSession &) = delete;
    ThumbFolderSession &operator=(const ThumbFolderSession &) = delete;

    // Makes the folder and takes its record, for a run that makes thumbnails.
    // Raises Error when the folder is refused.
    void openForThumbnails();
    // Facts alone never make the thumbnail folder; an up-to-date record only spares reading headers.
    void openForFacts();

    // The old record's line for the picture; `at` is its place among the run's files.
    const RecordEntry *oldEntry(const FileRecord &file, size_t at) const;
    // The line's thumbnail is still the one recorded for the picture as it is now.
    bool upToDate(const RecordEntry *old, const FileRecord &file) const;
    // Whether a new thumbnail can still be written (the lock made when first wanted).
    bool canWrite() { return m_writes.canWrite(); }
    // The up-to-date thumbnail another run made since this one read the record.
    std::optional<RecordEntry> madeMeanwhile(const FileRecord &file, const RecordEntry *old);
    // Puts the new thumbnail in its place, unless something not ours is there.
    void place(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
               const QByteArray &thumbName, const RecordEntry *old, PictureOutcome &outcome)
    {
        m_placing->place(file, facts, made, thumbName, old, outcome);
    }

    // Saves the record with what became of `files` (`outcomes`, in the same
    // order); a run `stoppedEarly` forgets no line of a picture it did not reach.
    void save(bool stoppedEarly, const std::vector<const FileRecord *> &files,
              const std::vector<PictureOutcome> &outcomes);

    const QByteArray &nativePath() const { return m_directory.nativePath; }
    // The thumbnail's link from the base directory.
    QByteArray thumbLink(const QByteArray &name) const;
    // Lines of the record and journal that named no single name.
    qsizetype ignoredLines() const { return m_ignoredLines; }
    // Why thumbnails were not written; empty while they can be.
    QString unwritable() const { return m_writes.reason(); }
    // Thumbnails were written but the record that names them could not be.
    bool recordNotWritten() const { return m_recordNotWritten; }

private:
    ThumbDirectory openFolder(bool create) const;
    void openThumbnails();
    void readRecordForFacts();
    RecordRead readAtStart();
    bool takeRecordAlone(const RecordRead &read, const FolderFiles &files);
    void takeRecordLocked(RecordRead &read, JournalPosition &journal);
    void takeRecord(const RecordRead &read, JournalPosition *journal);
    void checkSource(const RecordRead &read) const;

    void writeMerged(bool stoppedEarly, const std::vector<const FileRecord *> &files,
                     const std::vector<PictureOutcome> &outcomes);
    bool everyPictureAsRecorded(const std::vector<PictureOutcome> &outcomes) const;

    const ThumbFolderPlace m_place;
    const ExaminedDirectory &m_examined;
    const QByteArray m_source; // the examined directory, native, as records name it
    ThumbDirectory m_directory;
    FolderWrites m_writes{m_directory, m_place.lockPatience};
    std::optional<ThumbPlacing> m_placing; // once opened for thumbnails
    OldRecord m_old;
    qsizetype m_ignoredLines = 0;
    RecordRead m_readAtStart; // under the lock, before the journal was folded in
    bool m_journalAtStart = false; // and there was one to fold in
    bool m_recordNotWritten = false;
};

} // namespace galerix::thumbs
