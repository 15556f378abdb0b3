#include "thumbs/PictureWork.h"

#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"
#include "thumbs/Captions.h"
#include "thumbs/LookAhead.h"
#include "thumbs/PictureMessages.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/ThumbMessages.h"
#include "thumbs/VipsPicture.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace galerix {

using namespace thumbs;

namespace {

constexpr auto ProgressEvery = std::chrono::milliseconds(100);

// The workers of the thread that asks for the work, taken up again by its
// next run: a set of pages asks once an album, and starting two threads a
// hundred times cost more than the albums' thumbnails that were up to date.
// Runs on other threads keep workers of their own.
//
// Plain threads, joined when the asking thread ends. A QThread cannot be
// joined: its wait() returns before the thread has let go of what it keeps
// for itself (its Qt state, glibc's dlerror() text, the workers of a run it
// started), so a program that ends just after still has threads letting go,
// and a leak checker finds their memory held by nothing.
class Workers
{
public:
    Workers() = default;
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;
    ~Workers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Runs `task` on `count` threads at once, and returns once each has returned.
    void run(size_t count, const std::function<void()> &task)
    {
        std::unique_lock lock(m_mutex);
        while (m_threads.size() < count)
            m_threads.emplace_back(
                [this, index = m_threads.size(), round = m_round] { serve(index, round); });
        m_task = &task;
        m_wanted = count;
        m_running = count;
        ++m_round;
        m_wake.notify_all();
        m_finished.wait(lock, [this] { return m_running == 0; });
        m_task = nullptr;
    }

private:
    void serve(size_t index, quint64 seen)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_ending || m_round != seen; });
            if (m_ending)
                return;
            seen = m_round;
            if (index >= m_wanted)
                continue; // more threads than this run wants
            const std::function<void()> &task = *m_task;
            lock.unlock();
            task();
            lock.lock();
            if (--m_running == 0)
                m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::vector<std::thread> m_threads;
    const std::function<void()> *m_task = nullptr;
    size_t m_wanted = 0, m_running = 0;
    quint64 m_round = 0; // one more for each run, for the threads to see it
    bool m_ending = false;
};

Workers &callersWorkers()
{
    thread_local Workers workers;
    return workers;
}

QString readReason(int error)
{
    switch (error) {
    case ENOENT: return msg::reasonGone();
    case EACCES:
    case EPERM: return msg::reasonNoPermission();
    default: return msg::reasonSystem().arg(systemReason(error));
    }
}

// A picture too large to decode says so; the others keep the caller's reason.
QString refusalReason(Refusal why, const QString &otherwise)
{
    return why == Refusal::TooLarge ? msg::reasonTooLarge().arg(DecodeMemory >> 20) : otherwise;
}

void setFacts(PictureFacts &facts, const RecordEntry &entry)
{
    facts.readable = true;
    facts.width = entry.width;
    facts.height = entry.height;
    facts.hasTaken = entry.hasTaken;
    facts.takenDate = entry.takenDate;
    facts.takenTime = entry.takenTime;
}

bool samePicture(const RecordEntry &entry, const FileRecord &file)
{
    return entry.pictureSize == file.Size && entry.pictureTime == file.Time
        && entry.pictureTimeNs == file.timeNs;
}

// What became of one picture.
struct Outcome
{
    bool done = false;
    bool placed = false; // a new thumbnail was put in place (and journalled)
    bool fellBack = false; // it wanted a new thumbnail the folder could not take
    QString problem;

    // The record's line for it from now on; null: the old one, if any, goes.
    const RecordEntry *entry() const { return m_made ? &*m_made : m_kept; }
    // The old line stays as it is (it lives as long as the run's old record).
    void keep(const RecordEntry *old)
    {
        m_made.reset();
        m_kept = old;
    }
    void take(RecordEntry entry)
    {
        m_made = std::move(entry);
        m_kept = nullptr;
    }
    void drop() { keep(nullptr); }

private:
    std::optional<RecordEntry> m_made;
    const RecordEntry *m_kept = nullptr;
};

class Run
{
public:
    Run(const PictureWorkRequest &request, const std::vector<const FileRecord *> &files,
        PictureWorkResult &result)
        : m_request(request)
        , m_files(files)
        , m_result(result)
        , m_outcomes(files.size())
        , m_source(QFile::encodeName(request.examinedDirectory))
    {
    }

    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    void go()
    {
        if (!m_request.captionSources.empty() && examinedFd() >= 0)
            m_sidecars = SidecarNames::of(examinedFd());
        if (m_request.thumbnails)
            openThumbnails();
        else
            openRecordForFacts();
        indexOldEntries();
        work();
        const bool cancelled = m_cancelled.load();
        if (m_request.thumbnails) {
            try {
                saveRecord(cancelled || m_failure);
            } catch (...) {
                if (!m_failure)
                    throw;
            }
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        const auto placed = std::count_if(m_outcomes.begin(), m_outcomes.end(),
                                          [](const Outcome &outcome) { return outcome.placed; });
        if (cancelled)
            throw Cancelled(placed);
        m_result.thumbnailsMade = placed;
        collect();
    }

private:
    // The examined directory, opened when first wanted, from any thread: a
    // rerun over thumbnails all up to date never needs it. -1 when it cannot
    // be opened, the reason in m_examinedError.
    int examinedFd() const
    {
        std::call_once(m_examinedOpened, [this] {
            m_examinedFd = UniqueFd(::open(m_source.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_examinedError = errno;
        });
        return m_examinedFd.get();
    }

    ThumbDirectory openFolder(bool create) const
    {
        const QByteArray base = QFile::encodeName(m_request.baseDirectory);
        const QList<QByteArray> parts = thumbDirectoryParts(m_request.thumbFolder, m_request.baseDirectory,
                                                            m_request.examinedDirectory);
        return m_request.thumbWay ? m_request.thumbWay->open(base, parts, create)
                                  : openThumbDirectory(base, parts, create);
    }

    void openThumbnails()
    {
        m_old.source = m_source;
        RecordRead read;
        FolderFiles files;
        try {
            m_directory = openFolder(true);
            read = readAtStart();
            // Looked at after the record was read.
            files = checkFolderFiles(m_directory);
        } catch (const UnwritableFolder &error) {
            return stopWrites(error.message()); // nothing recorded can be told ours: every picture falls back
        }
        checkSource(read);
        JournalPosition journal;
        if (!takeRecordAlone(read, files))
            takeRecordLocked(read, journal);
        // What runs that died left is no one's. It is looked for only where
        // names came or went since the folder was last found without any,
        // mostly where a run has just worked: beside that work the look is short.
        if (thumbs::leftoversMayBeThere(m_directory.fd.get(), files.lock ? &*files.lock : nullptr) && lock())
            thumbs::clearLeftovers(m_directory.fd.get());
        m_journal.emplace(m_directory);
        m_view.emplace(m_directory, m_source);
        m_view->start(m_old, read.identity, journal);
        m_readAtStart = std::move(read);
    }

    // The record as the look-ahead read it, when what it looked at is this
    // very folder; else read now. Either way it is checked below as any record
    // read at the start is, and the thumbnails it found serve only a record
    // taken alone.
    RecordRead readAtStart()
    {
        if (m_request.lookAhead) {
            if (const std::shared_ptr<FolderGlance> glance
                = m_request.lookAhead->take(m_directory.nativePath)) {
                struct stat st;
                if (::fstat(m_directory.fd.get(), &st) == 0 && st.st_dev == glance->device
                    && st.st_ino == glance->inode) {
                    m_glancedThumbs = std::move(glance->thumbs);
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
    bool takeRecordAlone(const RecordRead &read, const FolderFiles &files)
    {
        if (files.journal || identityAt(m_directory.fd.get(), RecordName) != read.identity)
            return false;
        takeRecord(read, nullptr);
        return true;
    }

    // Under the lock, a journal is only ever seen with its thumbnails in place.
    void takeRecordLocked(RecordRead &read, JournalPosition &journal)
    {
        m_glancedThumbs.clear(); // what a journal says may have come since
        try {
            FolderLock *folderLock = lock();
            if (!folderLock)
                throw UnwritableFolder(m_unwritable);
            std::optional<FolderHold> hold;
            holdLock(*folderLock, hold);
            if (identityAt(m_directory.fd.get(), RecordName) != read.identity) {
                read = readRecord(m_directory);
                checkSource(read);
            }
            takeRecord(read, &journal);
        } catch (const UnwritableFolder &error) {
            refuseLock(error.message());
            // Read alone, what is recorded and still ours serves all the same.
            try {
                journal = {};
                takeRecord(read, &journal);
            } catch (const UnwritableFolder &) {
                takeRecord(read, nullptr);
            }
        }
    }

    // The folder's lock, made when first wanted; null when it cannot be
    // made or held, and nothing is written from then on.
    FolderLock *lock()
    {
        std::lock_guard guard(m_lockMutex);
        if (!m_lock && !m_lockRefused) {
            try {
                m_lock.emplace(m_directory);
            } catch (const UnwritableFolder &error) {
                refuseLock(error.message());
            }
        }
        return m_lockRefused ? nullptr : &*m_lock;
    }

    // Holds the folder's lock in `hold`. A run that never held it gives it
    // up at the first wait that fails, as one that found it kept at the
    // start always did: it waits once at most, and has nothing to record.
    void holdLock(FolderLock &folderLock, std::optional<FolderHold> &hold)
    {
        try {
            hold.emplace(folderLock, m_request.lockPatience);
            m_held = true;
        } catch (const UnwritableFolder &error) {
            if (!m_held)
                refuseLock(error.message());
            throw;
        }
    }

    void refuseLock(const QString &reason)
    {
        m_lockRefused = true;
        stopWrites(reason);
    }

    void checkSource(const RecordRead &read) const
    {
        if (read.record && read.record->source != m_source)
            throw Error(msg::thumbFolderOtherSource().arg(shownName(m_directory.nativePath),
                                                          shownName(read.record->source)));
    }

    // The record with what runs that died part way, or still go on, journalled since.
    void takeRecord(const RecordRead &read, JournalPosition *journal)
    {
        ThumbRecord record = read.record.value_or(ThumbRecord{m_source, {}});
        qsizetype ignored = read.ignored;
        if (journal) {
            if (const std::optional<QByteArray> text = readJournal(m_directory, *journal)) {
                foldJournal(record, parseJournal(*text, m_source, &ignored), m_directory.fd.get());
                m_journalAtStart = true;
            }
        }
        m_old = std::move(record);
        m_ignoredLines = ignored;
    }

    // Facts alone never make the thumbnail folder; an up-to-date record only spares reading headers.
    void openRecordForFacts()
    {
        try {
            checkThumbFolder(m_request.thumbFolder);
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
            m_old = std::move(record);
        } catch (const Error &) {
            // a folder that would be refused for thumbnails just gives no help here
        }
    }

    // From now on no thumbnail is written; the first reason is the one said.
    void stopWrites(const QString &reason)
    {
        std::lock_guard lock(m_unwritableMutex);
        if (m_unwritable.isEmpty())
            m_unwritable = reason;
        m_noWrites = true;
    }

    bool canWrite() { return !m_noWrites.load() && lock(); }

    // Exactly as many workers as pictures may be decoded at once, each on a
    // thread of its own; the calling thread only waits, so it never decodes
    // one more.
    void work()
    {
        const qsizetype total = qsizetype(m_files.size());
        checkSmallFolder();
        if (m_next >= m_files.size()) {
            if (m_request.progress)
                m_request.progress(total, total);
            return;
        }
        int jobs = m_request.jobs > 0 ? m_request.jobs : QThread::idealThreadCount();
        jobs = int(std::clamp<qsizetype>(jobs, 1, std::max<qsizetype>(1, total)));
        callersWorkers().run(size_t(jobs), [this] { worker(); });
        if (m_request.progress && !m_cancelled && !m_failure)
            m_request.progress(total, total);
    }

    // Waking the workers costs more than looking at a few hundred thumbnails:
    // a small folder's leading pictures whose thumbnails are up to date are
    // settled here, and the workers only start at the first that is not.
    void checkSmallFolder()
    {
        constexpr size_t MostCheckedHere = 256;
        if (!m_request.thumbnails || !m_request.captionSources.empty() || m_files.size() > MostCheckedHere)
            return;
        for (; m_next < m_files.size(); ++m_next, ++m_finished) {
            const RecordEntry *old = oldEntry(*m_files[m_next], m_next);
            if (!upToDate(old, *m_files[m_next]))
                return;
            m_outcomes[m_next].keep(old);
            m_outcomes[m_next].done = true;
            ++m_upToDate;
            setFacts(m_result.facts[m_next], *old);
        }
    }

    void worker()
    {
        for (;;) {
            if (m_request.cancelled && m_request.cancelled())
                m_cancelled = true;
            if (m_cancelled || m_stop)
                return;
            const size_t index = m_next++;
            if (index >= m_files.size())
                return;
            try {
                Outcome &outcome = m_outcomes[index];
                const FileRecord &file = *m_files[index];
                PictureFacts &facts = m_result.facts[index];
                const bool captions = !m_request.captionSources.empty();
                std::optional<PictureMetadata> header; // what this run read of the picture's header
                std::optional<PictureMetadata> *metadata = captions ? &header : nullptr;
                if (m_request.thumbnails)
                    thumbnail(index, file, facts, outcome, metadata);
                else if (m_request.facts)
                    factsOnly(index, file, facts, outcome, metadata);
                // A picture that cannot be read may still have a text file beside it.
                if (captions)
                    facts.caption = readCaption(examinedFd(), file.Name, m_request.captionSources,
                                                header ? &*header : nullptr, &m_sidecars);
                outcome.done = true;
            } catch (...) {
                std::lock_guard lock(m_failureMutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                m_stop = true;
                return;
            }
            reportProgress(++m_finished);
        }
    }

    void reportProgress(qsizetype done)
    {
        if (!m_request.progress)
            return;
        const qint64 now = std::chrono::steady_clock::now().time_since_epoch().count();
        qint64 last = m_lastProgress.load();
        if (now - last < std::chrono::nanoseconds(ProgressEvery).count()
            || !m_lastProgress.compare_exchange_strong(last, now))
            return;
        m_request.progress(done, qsizetype(m_files.size()));
    }

    // A record as written lists each picture once, in the order of the
    // names: it is searched as it stands. Any other (a journal folded in, a
    // record made by hand) is looked up through a table, the last line of a
    // picture winning.
    void indexOldEntries()
    {
        const std::vector<RecordEntry> &entries = m_old.entries;
        m_oldSorted = std::adjacent_find(entries.begin(), entries.end(),
                                         [](const RecordEntry &a, const RecordEntry &b) {
                                             return !(a.pictureName < b.pictureName);
                                         })
            == entries.end();
        if (m_oldSorted)
            return;
        m_oldByPicture.reserve(qsizetype(entries.size()));
        for (const RecordEntry &entry : entries)
            m_oldByPicture.insert(entry.pictureName, &entry);
    }

    // `at`: the picture's place among the run's files. A record in name
    // order mostly lists a folder's pictures as the page does: its line at
    // that place is tried first.
    const RecordEntry *oldEntry(const FileRecord &file, size_t at) const
    {
        if (!m_oldSorted)
            return m_oldByPicture.value(file.Name);
        if (at < m_old.entries.size() && m_old.entries[at].pictureName == file.Name)
            return &m_old.entries[at];
        const auto found = std::lower_bound(
            m_old.entries.begin(), m_old.entries.end(), file.Name,
            [](const RecordEntry &entry, const QByteArray &name) { return entry.pictureName < name; });
        return found != m_old.entries.end() && found->pictureName == file.Name ? &*found : nullptr;
    }

    QString shownPicture(const FileRecord &file) const
    {
        return shownName(m_request.shownFolder + file.Name);
    }

    // The picture opened for reading, or the problem why not.
    UniqueFd openPicture(const FileRecord &file, Outcome &outcome) const
    {
        const QString name = shownPicture(file);
        if (examinedFd() < 0) {
            outcome.problem = msg::pictureCannotRead().arg(name, readReason(m_examinedError));
            return {};
        }
        UniqueFd fd(
            ::openat(examinedFd(), file.Name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.valid()) {
            outcome.problem = msg::pictureCannotRead().arg(name, readReason(errno));
            return {};
        }
        struct stat st;
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            outcome.problem = msg::pictureCannotRead().arg(name, msg::reasonNotRegular());
            return {};
        }
        // libvips aborts the whole program on an empty file (it cannot map it).
        if (st.st_size == 0) {
            outcome.problem = msg::pictureCannotRead().arg(name, msg::reasonNotPicture());
            return {};
        }
        return fd;
    }

    // `metadata`, when given, takes what the header holds for a caption.
    UniqueFd readFacts(const FileRecord &file, PictureFacts &facts, Outcome &outcome,
                       std::optional<PictureMetadata> *metadata) const
    {
        UniqueFd fd = openPicture(file, outcome);
        if (!fd.valid())
            return {};
        Refusal why = Refusal::None;
        PictureMetadata *blocks = metadata ? &metadata->emplace() : nullptr;
        if (!readHeader(fd.get(), file.Name, facts, &why, blocks)) {
            outcome.problem = msg::pictureCannotRead().arg(shownPicture(file),
                                                           refusalReason(why, msg::reasonNotPicture()));
            return {};
        }
        return fd;
    }

    void factsOnly(size_t at, const FileRecord &file, PictureFacts &facts, Outcome &outcome,
                   std::optional<PictureMetadata> *metadata) const
    {
        if (const RecordEntry *old = oldEntry(file, at); old && samePicture(*old, file))
            return setFacts(facts, *old);
        readFacts(file, facts, outcome, metadata);
    }

    bool upToDate(const RecordEntry *old, const FileRecord &file) const
    {
        return old && samePicture(*old, file) && old->box == m_request.thumbSize && thumbThere(*old);
    }

    // The thumbnail `entry` of the old record names is the one it recorded:
    // as the look-ahead found it, when it looked, else as it is now.
    bool thumbThere(const RecordEntry &entry) const
    {
        const RecordEntry *first = m_old.entries.data();
        if (!m_glancedThumbs.empty() && std::less_equal<>()(first, &entry)
            && std::less<>()(&entry, first + m_old.entries.size())) {
            const std::size_t at = std::size_t(&entry - first);
            if (at < m_glancedThumbs.size())
                return m_glancedThumbs[at] == entry.thumb;
        }
        return identityAt(m_directory.fd.get(), entry.thumbName) == entry.thumb;
    }

    void thumbnail(size_t at, const FileRecord &file, PictureFacts &facts, Outcome &outcome,
                   std::optional<PictureMetadata> *metadata)
    {
        const RecordEntry *old = oldEntry(file, at);
        outcome.keep(old); // unless replaced or found no longer ours
        if (upToDate(old, file)) {
            ++m_upToDate;
            setFacts(facts, *old);
            return;
        }
        if (canWrite()) {
            if (const std::optional<RecordEntry> made = madeMeanwhile(file, old)) {
                outcome.take(*made);
                setFacts(facts, *made);
                return;
            }
        }
        const UniqueFd fd = readFacts(file, facts, outcome, metadata);
        if (!fd.valid())
            return;
        if (!canWrite()) {
            outcome.fellBack = true;
            return;
        }
        Thumbnail made;
        Refusal why = Refusal::None;
        if (!makeThumbnail(fd.get(), m_request.thumbSize, made, &why)) {
            facts.takeHeader(PictureFacts()); // what cannot be decoded keeps no facts
            outcome.problem
                = msg::pictureCannotThumb().arg(shownPicture(file), refusalReason(why, msg::reasonDamaged()));
            return;
        }
        const QByteArray thumbName = file.Name + (made.png ? ".png" : ".jpg");
        if (thumbName.size() > NAME_MAX) {
            outcome.problem = msg::pictureCannotThumb().arg(shownPicture(file), msg::reasonNameTooLong());
            return;
        }
        place(file, facts, made, thumbName, old, outcome);
    }

    // The up-to-date thumbnail another run made since this one read the
    // record. Only looked for when a file not known at the start stands at
    // one of the picture's places, which without another run never happens.
    std::optional<RecordEntry> madeMeanwhile(const FileRecord &file, const RecordEntry *old)
    {
        bool occupied = false;
        for (const char *extension : {".jpg", ".png"}) {
            const QByteArray name = file.Name + extension;
            const std::optional<FileIdentity> there = identityAt(m_directory.fd.get(), name);
            occupied = occupied || (there && !(old && old->thumbName == name && *there == old->thumb));
        }
        if (!occupied)
            return std::nullopt;
        std::optional<RecordEntry> latest = m_view->latest(file.Name);
        return latest && upToDate(&*latest, file) ? latest : std::nullopt;
    }

    // A file at the thumbnail's place is ours when the record or a journal
    // line, of this run or another, names it with its very identity.
    bool ours(const FileRecord &file, const QByteArray &thumbName, const FileIdentity &there,
              const RecordEntry *old)
    {
        if (old && old->thumbName == thumbName && there == old->thumb)
            return true;
        const std::optional<RecordEntry> latest = m_view->latest(file.Name);
        return latest && latest->thumbName == thumbName && latest->thumb == there;
    }

    // Puts the new thumbnail in its place, unless something not ours is there.
    void place(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
               const QByteArray &thumbName, const RecordEntry *old, Outcome &outcome)
    {
        RecordEntry entry;
        try {
            NewFile newFile(m_directory, made.bytes, false);
            // Under the lock the place cannot change hands, and the journal
            // names the thumbnail from the moment it stands there.
            FolderLock *folderLock = lock();
            if (!folderLock) {
                outcome.fellBack = true;
                return;
            }
            std::optional<FolderHold> hold;
            holdLock(*folderLock, hold);
            const int dirFd = m_directory.fd.get();
            const std::optional<FileIdentity> there = identityAt(dirFd, thumbName);
            const bool replace = there && ours(file, thumbName, *there, old);
            if (there && !replace)
                return foreign(thumbName, old, outcome);
            entry = newEntry(file, facts, made, thumbName, newFile.identity());
            m_journal->append(journalLine(m_source, entry));
            if (!newFile.moveTo(thumbName, replace)) {
                if (errno == EEXIST)
                    return foreign(thumbName, old, outcome);
                throw UnwritableFolder(msg::thumbFolderCannotWrite().arg(shownName(m_directory.nativePath),
                                                                         systemReason(errno)));
            }
            if (old && old->thumbName != thumbName)
                removeIfOurs(dirFd, old->thumbName, old->thumb);
        } catch (const UnwritableFolder &error) {
            stopWrites(error.message());
            outcome.fellBack = true;
            return;
        }
        outcome.take(std::move(entry));
        outcome.placed = true;
    }

    RecordEntry newEntry(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made,
                         const QByteArray &thumbName, const FileIdentity &identity) const
    {
        RecordEntry entry;
        entry.thumbName = thumbName;
        entry.pictureName = file.Name;
        entry.pictureSize = file.Size;
        entry.pictureTime = file.Time;
        entry.pictureTimeNs = file.timeNs;
        entry.box = m_request.thumbSize;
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

    void foreign(const QByteArray &thumbName, const RecordEntry *old, Outcome &outcome) const
    {
        outcome.problem = msg::thumbForeign().arg(shownName(m_directory.link + '/' + thumbName));
        // The file at our place is no longer the one we wrote: it is not ours to keep track of.
        if (old && old->thumbName == thumbName)
            outcome.drop();
    }

    // The new record, written under the lock over what the folder holds now:
    // the record and journal as other runs left them, with what this run
    // made or kept. Where the two differ, the one whose file is there wins.
    void saveRecord(bool stoppedEarly)
    {
        // Nothing of this run's is in a folder it could not lock.
        if (!m_journal || m_lockRefused)
            return;
        try {
            m_journal->close();
        } catch (const UnwritableFolder &error) {
            stopWrites(error.message());
        }
        try {
            // Records are only ever replaced whole: the same identity is the same text.
            const auto unchanged = [this] {
                return m_readAtStart.identity
                    && identityAt(m_directory.fd.get(), RecordName) == m_readAtStart.identity;
            };
            // With nothing of this run's to add, a record still as read and no
            // journal waiting, nothing is written: no lock is needed to look,
            // as a run at work meanwhile settles what it did itself.
            JournalPosition unlocked;
            if (!stoppedEarly && everyPictureAsRecorded() && unchanged()
                && !readJournal(m_directory, unlocked))
                return;
            // As when the lock could not be made at the start: nothing of this run's is in the folder.
            FolderLock *folderLock = lock();
            if (!folderLock)
                return;
            std::optional<FolderHold> hold;
            holdLock(*folderLock, hold);
            const bool recordUnchanged = unchanged();
            JournalPosition journal;
            const std::optional<QByteArray> text = readJournal(m_directory, journal);
            const RecordRead now = recordUnchanged ? std::move(m_readAtStart) : readRecord(m_directory);
            checkSource(now);
            ThumbRecord theirs = now.record.value_or(ThumbRecord{m_source, {}});
            std::vector<RecordEntry> unwanted;
            if (text)
                unwanted = foldJournal(theirs, parseJournal(*text, m_source), m_directory.fd.get());
            const ThumbRecord record = merged(theirs, stoppedEarly, unwanted);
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
            m_journal->remove(journal);
        } catch (const UnwritableFolder &error) {
            stopWrites(error.message());
            // A run that never held the lock put nothing in the folder.
            m_recordNotWritten = !m_lockRefused;
        }
    }

    // Every picture's thumbnail was up to date as the record read at the
    // start names it, and the record names nothing else: kept as it is, the
    // record says all there is to say.
    bool everyPictureAsRecorded() const
    {
        return !m_journalAtStart && m_readAtStart.record && m_readAtStart.ignored == 0
            && m_upToDate.load() == m_files.size() && m_readAtStart.record->entries.size() == m_files.size();
    }

    // `unwanted` gains the thumbnails of pictures that are gone.
    ThumbRecord merged(const ThumbRecord &theirs, bool stoppedEarly, std::vector<RecordEntry> &unwanted) const
    {
        ThumbRecord record{m_source, {}};
        QHash<QByteArray, const RecordEntry *> theirsByPicture;
        for (const RecordEntry &entry : theirs.entries)
            theirsByPicture.insert(entry.pictureName, &entry);
        QSet<QByteArray> listed;
        for (size_t i = 0; i < m_files.size(); ++i) {
            listed.insert(m_files[i]->Name);
            const Outcome &outcome = m_outcomes[i];
            const RecordEntry *theirEntry = theirsByPicture.value(m_files[i]->Name);
            const RecordEntry *ourEntry = outcome.done ? outcome.entry() : nullptr;
            if (const RecordEntry *kept = outcome.done ? chosen(ourEntry, theirEntry) : theirEntry)
                record.entries.push_back(*kept);
        }
        for (const RecordEntry &entry : theirs.entries) {
            if (listed.contains(entry.pictureName))
                continue;
            if (stoppedEarly || pictureStillThere(entry.pictureName))
                record.entries.push_back(entry);
            else
                unwanted.push_back(entry);
        }
        return record;
    }

    const RecordEntry *chosen(const RecordEntry *ours, const RecordEntry *theirs) const
    {
        if (!theirs || (ours && *ours == *theirs))
            return ours;
        const auto there = [this](const RecordEntry &entry) {
            return identityAt(m_directory.fd.get(), entry.thumbName) == entry.thumb;
        };
        if (ours && there(*ours))
            return ours;
        return there(*theirs) ? theirs : nullptr;
    }

    // The folder's link, "/", the name: made whole in one piece, as there is one for each picture.
    QByteArray thumbLink(const QByteArray &name) const
    {
        const QByteArray &folder = m_directory.link;
        QByteArray link(folder.size() + 1 + name.size(), Qt::Uninitialized);
        char *at = link.data();
        std::memcpy(at, folder.constData(), std::size_t(folder.size()));
        at[folder.size()] = '/';
        std::memcpy(at + folder.size() + 1, name.constData(), std::size_t(name.size()));
        return link;
    }

    // A picture may be left off a page (only its GIFs, say) and still be there.
    bool pictureStillThere(const QByteArray &name) const
    {
        struct stat st;
        if (examinedFd() < 0)
            return m_examinedError != ENOENT; // an unreadable directory proves nothing
        return ::fstatat(examinedFd(), name.constData(), &st, 0) == 0 ? S_ISREG(st.st_mode) : errno != ENOENT;
    }

    void collect()
    {
        if (m_ignoredLines > 0)
            m_result.problems.push_back(
                {{}, msg::thumbLinesIgnored().arg(shownName(m_directory.nativePath)).arg(m_ignoredLines)});
        const bool fellBack = std::any_of(m_outcomes.begin(), m_outcomes.end(),
                                          [](const Outcome &outcome) { return outcome.fellBack; });
        if (fellBack || m_recordNotWritten) {
            const QString text = fellBack ? msg::thumbsNotWritten() : msg::thumbRecordNotWritten();
            m_result.problems.push_back({{}, text.arg(m_unwritable)});
        }
        for (size_t i = 0; i < m_files.size(); ++i) {
            const Outcome &outcome = m_outcomes[i];
            if (!outcome.problem.isEmpty())
                m_result.problems.push_back({m_files[i]->Name, outcome.problem});
            PictureFacts &facts = m_result.facts[i];
            const RecordEntry *entry = outcome.entry();
            if (m_request.thumbnails && outcome.problem.isEmpty() && !outcome.fellBack && entry) {
                facts.hasThumb = true;
                facts.thumbLink = thumbLink(entry->thumbName);
                facts.thumbWidth = entry->thumbWidth;
                facts.thumbHeight = entry->thumbHeight;
            }
        }
    }

    const PictureWorkRequest &m_request;
    const std::vector<const FileRecord *> &m_files;
    PictureWorkResult &m_result;
    std::vector<Outcome> m_outcomes;
    const QByteArray m_source; // the examined directory, native

    mutable std::once_flag m_examinedOpened;
    mutable UniqueFd m_examinedFd;
    mutable int m_examinedError = 0;
    SidecarNames m_sidecars; // of the examined directory, when captions are wanted
    ThumbDirectory m_directory;
    // With thumbnails only, made when first wanted: a run that finds every
    // thumbnail up to date and has nothing to write never needs it.
    std::optional<FolderLock> m_lock;
    std::mutex m_lockMutex;
    std::atomic_bool m_lockRefused{false}; // it could not be made, or never held: nothing is written
    std::atomic_bool m_held{false}; // this run held it at least once
    std::optional<Journal> m_journal;
    std::optional<FolderView> m_view;
    ThumbRecord m_old;
    // As the look-ahead found the thumbnail of each line of m_old; empty when it did not look.
    std::vector<std::optional<FileIdentity>> m_glancedThumbs;
    qsizetype m_ignoredLines = 0;
    RecordRead m_readAtStart; // under the lock, before the journal was folded in
    bool m_journalAtStart = false; // and there was one to fold in
    bool m_oldSorted = false; // by picture name, each once
    QHash<QByteArray, const RecordEntry *> m_oldByPicture; // otherwise

    std::mutex m_unwritableMutex;
    QString m_unwritable; // why thumbnails were not written
    std::atomic_bool m_noWrites{false};
    bool m_recordNotWritten = false;

    std::atomic<size_t> m_next{0};
    std::atomic<qsizetype> m_finished{0};
    std::atomic<size_t> m_upToDate{0}; // pictures whose recorded thumbnail was kept as it was
    std::atomic<qint64> m_lastProgress{0};
    std::atomic_bool m_cancelled{false}, m_stop{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
};

} // namespace

PictureWorkResult runPictureWork(const PictureWorkRequest &request,
                                 const std::vector<const FileRecord *> &files)
{
    PictureWorkResult result;
    result.facts.resize(files.size());
    if (!request.facts && !request.thumbnails && request.captionSources.empty())
        return result;
    PictureWorkRequest checked = request;
    if (request.thumbnails)
        checkThumbFolder(request.thumbFolder);
    checked.thumbSize = qBound(MinThumbSize, request.thumbSize, MaxThumbSize);
    Run(checked, files, result).go();
    return result;
}

} // namespace galerix
