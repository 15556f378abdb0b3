#include "thumbs/ThumbFolderSession.h"

#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"
#include "thumbs/LookAhead.h"
#include "thumbs/RecordMerge.h"
#include "thumbs/ThumbMessages.h"
#include "thumbs/ThumbSettings.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace galerix::thumbs {

bool samePicture(const RecordEntry &entry, const FileRecord &file)
{
    return entry.pictureSize == file.Size && entry.pictureTime == file.Time
        && entry.pictureTimeNs == file.timeNs;
}

ThumbFolderSession::ThumbFolderSession(ThumbFolderPlace place, const ExaminedDirectory &examined)
    : m_place(std::move(place))
    , m_examined(examined)
    , m_source(examined.nativePath())
{
}

void ThumbFolderSession::openForThumbnails()
{
    openThumbnails();
    m_old.index();
}

ThumbDirectory ThumbFolderSession::openFolder(bool create) const
{
    const QByteArray base = QFile::encodeName(m_place.baseDirectory);
    const QList<QByteArray> parts
        = thumbDirectoryParts(m_place.thumbFolder, m_place.baseDirectory, m_place.examinedDirectory);
    return m_place.way ? m_place.way->open(base, parts, create) : openThumbDirectory(base, parts, create);
}

void ThumbFolderSession::openThumbnails()
{
    m_old.take(ThumbRecord{m_source, {}});
    RecordRead read;
    FolderFiles files;
    try {
        m_directory = openFolder(true);
        read = readAtStart();
        // Looked at after the record was read.
        files = checkFolderFiles(m_directory);
    } catch (const UnwritableFolder &error) {
        return m_writes.stop(error.message()); // nothing recorded can be told ours: every picture falls back
    }
    checkSource(read);
    JournalPosition journal;
    if (!takeRecordAlone(read, files))
        takeRecordLocked(read, journal);
    // What runs that died left is no one's. It is looked for only where
    // names came or went since the folder was last found without any,
    // mostly where a run has just worked: beside that work the look is short.
    if (thumbs::leftoversMayBeThere(m_directory.fd.get(), files.lock ? &*files.lock : nullptr)
        && m_writes.lock())
        thumbs::clearLeftovers(m_directory.fd.get());
    m_placing.emplace(m_directory, m_writes, m_source, m_place.thumbSize);
    m_placing->start(m_old.record(), read.identity, journal);
    m_readAtStart = std::move(read);
}

// The record as the look-ahead read it, when what it looked at is this
// very folder; else read now. Either way it is checked below as any record
// read at the start is, and the thumbnails it found serve only a record
// taken alone.
RecordRead ThumbFolderSession::readAtStart()
{
    if (m_place.lookAhead) {
        if (const std::shared_ptr<FolderGlance> glance = m_place.lookAhead->take(m_directory.nativePath)) {
            struct stat st;
            if (::fstat(m_directory.fd.get(), &st) == 0 && st.st_dev == glance->device
                && st.st_ino == glance->inode) {
                m_old.takeGlance(std::move(glance->thumbs));
                return std::move(glance->read);
            }
        }
    }
    return readRecord(m_directory);
}

// With no journal beside it, the record read is all there is while it is
// still the same file once the journal was found missing (`files`, looked
// at after it was read): a record is only replaced whole, and a journal
// goes only after the record that holds it. Then no lock is taken until
// something is to be written.
bool ThumbFolderSession::takeRecordAlone(const RecordRead &read, const FolderFiles &files)
{
    if (files.journal || identityAt(m_directory.fd.get(), RecordName) != read.identity)
        return false;
    takeRecord(read, nullptr);
    return true;
}

// Under the lock, a journal is only ever seen with its thumbnails in place.
void ThumbFolderSession::takeRecordLocked(RecordRead &read, JournalPosition &journal)
{
    m_old.forgetGlance(); // what a journal says may have come since
    try {
        FolderLock *folderLock = m_writes.lock();
        if (!folderLock)
            throw UnwritableFolder(m_writes.reason());
        std::optional<FolderHold> hold;
        m_writes.hold(*folderLock, hold);
        if (identityAt(m_directory.fd.get(), RecordName) != read.identity) {
            read = readRecord(m_directory);
            checkSource(read);
        }
        takeRecord(read, &journal);
    } catch (const UnwritableFolder &error) {
        m_writes.refuseLock(error.message());
        // Read alone, what is recorded and still ours serves all the same.
        try {
            journal = {};
            takeRecord(read, &journal);
        } catch (const UnwritableFolder &) {
            takeRecord(read, nullptr);
        }
    }
}

void ThumbFolderSession::checkSource(const RecordRead &read) const
{
    if (read.record && read.record->source != m_source)
        throw Error(msg::thumbFolderOtherSource().arg(shownName(m_directory.nativePath),
                                                      shownName(read.record->source)));
}

// The record with what runs that died part way, or still go on, journalled since.
void ThumbFolderSession::takeRecord(const RecordRead &read, JournalPosition *journal)
{
    ThumbRecord record = read.record.value_or(ThumbRecord{m_source, {}});
    qsizetype ignored = read.ignored;
    if (journal) {
        if (const std::optional<QByteArray> text = readJournal(m_directory, *journal)) {
            foldJournal(record, parseJournal(*text, m_source, &ignored), m_directory.fd.get());
            m_journalAtStart = true;
        }
    }
    m_old.take(std::move(record));
    m_ignoredLines = ignored;
}

void ThumbFolderSession::openForFacts()
{
    readRecordForFacts();
    m_old.index();
}

void ThumbFolderSession::readRecordForFacts()
{
    try {
        checkThumbFolder(m_place.thumbFolder);
        const ThumbDirectory directory = openFolder(false);
        if (!directory.fd.valid())
            return;
        const RecordRead read = readRecord(directory);
        ThumbRecord record = read.record.value_or(ThumbRecord{m_source, {}});
        if (record.source != m_source)
            return;
        // What a run that died part way made is as good as what the record holds.
        JournalPosition position;
        if (const std::optional<QByteArray> journal = readJournal(directory, position))
            foldJournal(record, parseJournal(*journal, m_source), directory.fd.get());
        m_old.take(std::move(record));
    } catch (const Error &) {
        // a folder that would be refused for thumbnails just gives no help here
    }
}

const RecordEntry *ThumbFolderSession::oldEntry(const FileRecord &file, size_t at) const
{
    return m_old.entry(file, at);
}

bool ThumbFolderSession::upToDate(const RecordEntry *old, const FileRecord &file) const
{
    return old && samePicture(*old, file) && old->box == m_place.thumbSize
        && m_old.thumbThere(*old, m_directory.fd.get());
}

// The up-to-date thumbnail another run made since this one read the
// record. Only looked for when a file not known at the start stands at
// one of the picture's places, which without another run never happens.
std::optional<RecordEntry> ThumbFolderSession::madeMeanwhile(const FileRecord &file, const RecordEntry *old)
{
    bool occupied = false;
    for (const char *extension : {".jpg", ".png"}) {
        const QByteArray name = file.Name + extension;
        const std::optional<FileIdentity> there = identityAt(m_directory.fd.get(), name);
        occupied = occupied || (there && !(old && old->thumbName == name && *there == old->thumb));
    }
    if (!occupied)
        return std::nullopt;
    std::optional<RecordEntry> latest = m_placing->latest(file.Name);
    return latest && upToDate(&*latest, file) ? latest : std::nullopt;
}

void ThumbFolderSession::save(bool stoppedEarly, const std::vector<const FileRecord *> &files,
                              const std::vector<PictureOutcome> &outcomes)
{
    // Nothing of this run's is in a folder it could not lock.
    if (!m_placing || m_writes.lockRefused())
        return;
    try {
        m_placing->closeJournal();
    } catch (const UnwritableFolder &error) {
        m_writes.stop(error.message());
    }
    try {
        writeMerged(stoppedEarly, files, outcomes);
    } catch (const UnwritableFolder &error) {
        m_writes.stop(error.message());
        // A run that never held the lock put nothing in the folder.
        m_recordNotWritten = !m_writes.lockRefused();
    }
}

// The new record, written under the lock over what the folder holds now:
// the record and journal as other runs left them, with what this run
// made or kept. Where the two differ, the one whose file is there wins.
void ThumbFolderSession::writeMerged(bool stoppedEarly, const std::vector<const FileRecord *> &files,
                                     const std::vector<PictureOutcome> &outcomes)
{
    // Records are only ever replaced whole: the same identity is the same text.
    const auto unchanged = [this] {
        return m_readAtStart.identity
            && identityAt(m_directory.fd.get(), RecordName) == m_readAtStart.identity;
    };
    // With nothing of this run's to add, a record still as read and no
    // journal waiting, nothing is written: no lock is needed to look,
    // as a run at work meanwhile settles what it did itself.
    JournalPosition unlocked;
    if (!stoppedEarly && everyPictureAsRecorded(outcomes) && unchanged()
        && !readJournal(m_directory, unlocked))
        return;
    // As when the lock could not be made at the start: nothing of this run's is in the folder.
    FolderLock *folderLock = m_writes.lock();
    if (!folderLock)
        return;
    std::optional<FolderHold> hold;
    m_writes.hold(*folderLock, hold);
    const bool recordUnchanged = unchanged();
    JournalPosition journal;
    const std::optional<QByteArray> text = readJournal(m_directory, journal);
    const RecordRead now = recordUnchanged ? std::move(m_readAtStart) : readRecord(m_directory);
    checkSource(now);
    ThumbRecord theirs = now.record.value_or(ThumbRecord{m_source, {}});
    std::vector<RecordEntry> unwanted;
    if (text)
        unwanted = foldJournal(theirs, parseJournal(*text, m_source), m_directory.fd.get());
    const ThumbRecord record
        = mergedRecord(theirs, files, outcomes, stoppedEarly, m_directory.fd.get(), m_examined, unwanted);
    // Files go before the record stops naming them: a crash between
    // leaves a record line without its file, never a file unknown.
    QSet<QByteArray> named;
    for (const RecordEntry &entry : record.entries)
        named.insert(entry.thumbName);
    for (const RecordEntry &entry : unwanted) {
        if (!named.contains(entry.thumbName))
            removeIfOurs(m_directory.fd.get(), entry.thumbName, entry.thumb);
    }
    // A record left as it was keeps its file: a rerun over nothing new writes nothing.
    if (!now.record || now.ignored > 0 || !sameRecord(record, *now.record))
        writeRecord(m_directory, record);
    m_placing->removeJournal(journal);
}

// Every picture's thumbnail was up to date as the record read at the
// start names it, and the record names nothing else: kept as it is, the
// record says all there is to say.
bool ThumbFolderSession::everyPictureAsRecorded(const std::vector<PictureOutcome> &outcomes) const
{
    return !m_journalAtStart && m_readAtStart.record && m_readAtStart.ignored == 0
        && std::all_of(outcomes.begin(), outcomes.end(),
                       [](const PictureOutcome &outcome) { return outcome.asRecorded; })
        && m_readAtStart.record->entries.size() == outcomes.size();
}

// The folder's link, "/", the name: made whole in one piece, as there is one for each picture.
QByteArray ThumbFolderSession::thumbLink(const QByteArray &name) const
{
    const QByteArray &folder = m_directory.link;
    QByteArray link(folder.size() + 1 + name.size(), Qt::Uninitialized);
    char *at = link.data();
    std::memcpy(at, folder.constData(), std::size_t(folder.size()));
    at[folder.size()] = '/';
    std::memcpy(at + folder.size() + 1, name.constData(), std::size_t(name.size()));
    return link;
}

} // namespace galerix::thumbs
