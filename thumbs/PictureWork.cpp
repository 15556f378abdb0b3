#include "thumbs/PictureWork.h"

#include "platform/Error.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/ThumbMessages.h"
#include "thumbs/VipsPicture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace galerix {

using namespace thumbs;

namespace {

constexpr auto ProgressEvery = std::chrono::milliseconds(100);

// Where the thumbnails of the examined directory go below the base one: the
// same path inside the thumbnail folder when it lies inside the base, else a
// name of its own that two directories never share.
QList<QByteArray> thumbDirectoryParts(const PictureWorkRequest &request)
{
    QList<QByteArray> parts = QFile::encodeName(request.thumbFolder).split('/');
    const QByteArray base = QFile::encodeName(request.baseDirectory);
    const QByteArray examined = QFile::encodeName(request.examinedDirectory);
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    if (examined == base)
        return parts;
    if (examined.startsWith(prefix)) {
        for (const QByteArray &part : examined.sliced(prefix.size()).split('/')) {
            if (!part.isEmpty())
                parts.append(part);
        }
        return parts;
    }
    const QByteArray hash = QCryptographicHash::hash(examined, QCryptographicHash::Sha256);
    parts.append('@' + hash.first(8).toHex());
    return parts;
}

QString readReason(int error)
{
    switch (error) {
    case ENOENT:
        return msg::reasonGone();
    case EACCES:
    case EPERM:
        return msg::reasonNoPermission();
    default:
        return msg::reasonSystem().arg(systemReason(error));
    }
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
    return entry.pictureSize == file.Size && entry.pictureTime == file.Time && entry.pictureTimeNs == file.TimeNs;
}

// What became of one picture.
struct Outcome
{
    bool done = false;
    bool placed = false; // a new thumbnail was put in place: the journal hears of it
    QString problem;
    std::optional<RecordEntry> entry; // the record's line for it from now on; none: the old one, if any, goes
};

class Run
{
public:
    Run(const PictureWorkRequest &request, const std::vector<const FileRecord *> &files, PictureWorkResult &result)
        : m_request(request)
        , m_files(files)
        , m_result(result)
        , m_outcomes(files.size())
    {
    }

    void go()
    {
        openExamined();
        if (m_request.thumbnails)
            openThumbnails();
        else
            openRecordForFacts();
        for (const RecordEntry &entry : m_old.entries)
            m_oldByPicture.insert(entry.pictureName, &entry);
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
        if (cancelled)
            throw Cancelled();
        collect();
    }

private:
    void openExamined()
    {
        m_examinedFd = UniqueFd(::open(QFile::encodeName(m_request.examinedDirectory).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        m_examinedError = errno;
    }

    void openThumbnails()
    {
        m_directory = openThumbDirectory(QFile::encodeName(m_request.baseDirectory),
                                         thumbDirectoryParts(m_request), true);
        if (std::optional<ThumbRecord> record = readRecord(m_directory, &m_oldText))
            m_old = std::move(*record);
        const QByteArray source = QFile::encodeName(m_request.examinedDirectory);
        if (!m_oldText.isEmpty() && m_old.source != source)
            throw Error(msg::thumbFolderOtherSource().arg(QFile::decodeName(m_directory.nativePath),
                                                          QFile::decodeName(m_old.source)));
        m_old.source = source;
        m_journal.emplace(m_directory);
        if (const std::optional<QByteArray> journal = m_journal->read()) {
            const int fd = m_directory.fd.get();
            for (const RecordEntry &replaced : foldJournal(m_old, parseJournal(*journal, source), fd))
                removeIfOurs(fd, replaced.thumbName, replaced.thumb);
        }
    }

    // Facts alone never make the thumbnail folder; an up-to-date record only spares reading headers.
    void openRecordForFacts()
    {
        try {
            checkThumbFolder(m_request.thumbFolder);
            const ThumbDirectory directory = openThumbDirectory(QFile::encodeName(m_request.baseDirectory),
                                                                thumbDirectoryParts(m_request), false);
            if (!directory.fd.valid())
                return;
            QByteArray text;
            const QByteArray source = QFile::encodeName(m_request.examinedDirectory);
            ThumbRecord record = readRecord(directory, &text).value_or(ThumbRecord{source, {}});
            if (record.source != source)
                return;
            // What a run that died part way made is as good as what the record holds.
            if (const std::optional<QByteArray> journal = Journal(directory).read())
                foldJournal(record, parseJournal(*journal, source), directory.fd.get());
            m_old = std::move(record);
        } catch (const Error &) {
            // a folder that would be refused for thumbnails just gives no help here
        }
    }

    void work()
    {
        const qsizetype total = qsizetype(m_files.size());
        int jobs = m_request.jobs > 0 ? m_request.jobs : int(std::thread::hardware_concurrency());
        jobs = int(std::clamp<qsizetype>(jobs, 1, std::max<qsizetype>(1, total)));
        std::vector<std::thread> workers;
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back([this] { worker(); });
        for (std::thread &thread : workers)
            thread.join();
        if (m_request.progress && !m_cancelled && !m_failure)
            m_request.progress(total, total);
    }

    void worker()
    {
        for (;;) {
            if (m_request.cancel && m_request.cancel->load())
                m_cancelled = true;
            if (m_cancelled || m_stop)
                return;
            const size_t index = m_next++;
            if (index >= m_files.size())
                return;
            try {
                Outcome &outcome = m_outcomes[index];
                if (m_request.thumbnails)
                    thumbnail(*m_files[index], m_result.facts[index], outcome);
                else
                    factsOnly(*m_files[index], m_result.facts[index], outcome);
                outcome.done = true;
                if (outcome.placed)
                    m_journal->append(journalLine(m_old.source, *outcome.entry));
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

    const RecordEntry *oldEntry(const FileRecord &file) const { return m_oldByPicture.value(file.Name); }

    // The picture opened for reading, or the problem why not.
    UniqueFd openPicture(const FileRecord &file, Outcome &outcome) const
    {
        const QString name = QFile::decodeName(file.Name);
        if (!m_examinedFd.valid()) {
            outcome.problem = msg::pictureCannotRead().arg(name, readReason(m_examinedError));
            return {};
        }
        UniqueFd fd(::openat(m_examinedFd.get(), file.Name.constData(),
                             O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

    UniqueFd readFacts(const FileRecord &file, PictureFacts &facts, Outcome &outcome) const
    {
        UniqueFd fd = openPicture(file, outcome);
        if (fd.valid() && !readHeader(fd.get(), file.Name, facts)) {
            outcome.problem = msg::pictureCannotRead().arg(QFile::decodeName(file.Name), msg::reasonNotPicture());
            return {};
        }
        return fd;
    }

    void factsOnly(const FileRecord &file, PictureFacts &facts, Outcome &outcome) const
    {
        if (const RecordEntry *old = oldEntry(file); old && samePicture(*old, file))
            return setFacts(facts, *old);
        readFacts(file, facts, outcome);
    }

    bool upToDate(const RecordEntry *old, const FileRecord &file) const
    {
        return old && samePicture(*old, file) && old->box == m_request.thumbSize
            && identityAt(m_directory.fd.get(), old->thumbName) == old->thumb;
    }

    void thumbnail(const FileRecord &file, PictureFacts &facts, Outcome &outcome) const
    {
        const RecordEntry *old = oldEntry(file);
        if (old)
            outcome.entry = *old; // kept unless replaced or found no longer ours
        if (upToDate(old, file)) {
            setFacts(facts, *old);
            return;
        }
        const UniqueFd fd = readFacts(file, facts, outcome);
        if (!fd.valid())
            return;
        Thumbnail made;
        if (!makeThumbnail(fd.get(), m_request.thumbSize, made)) {
            outcome.problem = msg::pictureCannotThumb().arg(QFile::decodeName(file.Name), msg::reasonDamaged());
            return;
        }
        const QByteArray thumbName = file.Name + (made.png ? ".png" : ".jpg");
        if (thumbName.size() > NAME_MAX) {
            outcome.problem = msg::pictureCannotThumb().arg(QFile::decodeName(file.Name), msg::reasonNameTooLong());
            return;
        }
        place(file, facts, made, thumbName, old, outcome);
    }

    // Puts the new thumbnail in its place, unless something not ours is there.
    void place(const FileRecord &file, const PictureFacts &facts, const Thumbnail &made, const QByteArray &thumbName,
               const RecordEntry *old, Outcome &outcome) const
    {
        const std::optional<FileIdentity> there = identityAt(m_directory.fd.get(), thumbName);
        const bool ours = old && old->thumbName == thumbName && there == old->thumb;
        if (there && !ours)
            return foreign(thumbName, old, outcome);
        NewFile newFile(m_directory, made.bytes, false);
        if (!newFile.moveTo(thumbName, ours)) {
            if (errno == EEXIST)
                return foreign(thumbName, old, outcome);
            outcome.problem = msg::pictureCannotThumb().arg(QFile::decodeName(file.Name), systemReason(errno));
            return;
        }
        if (old && old->thumbName != thumbName)
            removeIfOurs(m_directory.fd.get(), old->thumbName, old->thumb);
        RecordEntry entry;
        entry.thumbName = thumbName;
        entry.pictureName = file.Name;
        entry.pictureSize = file.Size;
        entry.pictureTime = file.Time;
        entry.pictureTimeNs = file.TimeNs;
        entry.box = m_request.thumbSize;
        entry.thumb = newFile.identity();
        entry.thumbWidth = made.width;
        entry.thumbHeight = made.height;
        entry.width = facts.width;
        entry.height = facts.height;
        entry.hasTaken = facts.hasTaken;
        entry.takenDate = facts.takenDate;
        entry.takenTime = facts.takenTime;
        outcome.entry = std::move(entry);
        outcome.placed = true;
    }

    void foreign(const QByteArray &thumbName, const RecordEntry *old, Outcome &outcome) const
    {
        outcome.problem = msg::thumbForeign().arg(QFile::decodeName(m_directory.link + '/' + thumbName));
        // The file at our place is no longer the one we wrote: it is not ours to keep track of.
        if (old && old->thumbName == thumbName)
            outcome.entry.reset();
    }

    // The new record: what this run made or kept, and what it did not get to.
    void saveRecord(bool stoppedEarly)
    {
        ThumbRecord record;
        record.source = m_old.source;
        QSet<QByteArray> listed;
        for (size_t i = 0; i < m_files.size(); ++i) {
            const FileRecord &file = *m_files[i];
            listed.insert(file.Name);
            const Outcome &outcome = m_outcomes[i];
            if (outcome.done && outcome.entry)
                record.entries.push_back(*outcome.entry);
            else if (!outcome.done && oldEntry(file))
                record.entries.push_back(*oldEntry(file));
        }
        for (const RecordEntry &entry : m_old.entries) {
            if (listed.contains(entry.pictureName))
                continue;
            if (stoppedEarly || pictureStillThere(entry.pictureName))
                record.entries.push_back(entry);
            else
                removeIfOurs(m_directory.fd.get(), entry.thumbName, entry.thumb);
        }
        if (m_oldText.isEmpty() || serializeRecord(record) != m_oldText)
            writeRecord(m_directory, record);
        m_journal->remove();
        m_new = std::move(record);
    }

    // A picture may be left off a page (only its GIFs, say) and still be there.
    bool pictureStillThere(const QByteArray &name) const
    {
        struct stat st;
        if (!m_examinedFd.valid())
            return m_examinedError != ENOENT; // an unreadable directory proves nothing
        return ::fstatat(m_examinedFd.get(), name.constData(), &st, 0) == 0 ? S_ISREG(st.st_mode)
                                                                             : errno != ENOENT;
    }

    void collect()
    {
        for (size_t i = 0; i < m_files.size(); ++i) {
            const Outcome &outcome = m_outcomes[i];
            if (!outcome.problem.isEmpty())
                m_result.problems.push_back({m_files[i]->Name, outcome.problem});
            PictureFacts &facts = m_result.facts[i];
            if (m_request.thumbnails && outcome.problem.isEmpty() && outcome.entry) {
                facts.hasThumb = true;
                facts.thumbLink = m_directory.link + '/' + outcome.entry->thumbName;
                facts.thumbWidth = outcome.entry->thumbWidth;
                facts.thumbHeight = outcome.entry->thumbHeight;
            }
        }
    }

    const PictureWorkRequest &m_request;
    const std::vector<const FileRecord *> &m_files;
    PictureWorkResult &m_result;
    std::vector<Outcome> m_outcomes;

    UniqueFd m_examinedFd;
    int m_examinedError = 0;
    ThumbDirectory m_directory;
    std::optional<Journal> m_journal; // with thumbnails only
    ThumbRecord m_old, m_new;
    QByteArray m_oldText;
    QHash<QByteArray, const RecordEntry *> m_oldByPicture;

    std::atomic<size_t> m_next{0};
    std::atomic<qsizetype> m_finished{0};
    std::atomic<qint64> m_lastProgress{0};
    std::atomic_bool m_cancelled{false}, m_stop{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
};

} // namespace

PictureWorkResult RunPictureWork(const PictureWorkRequest &request, const std::vector<const FileRecord *> &files)
{
    PictureWorkResult result;
    result.facts.resize(files.size());
    if (!request.facts && !request.thumbnails)
        return result;
    PictureWorkRequest checked = request;
    if (request.thumbnails)
        checkThumbFolder(request.thumbFolder);
    checked.thumbSize = qBound(MinThumbSize, request.thumbSize, MaxThumbSize);
    Run(checked, files, result).go();
    return result;
}

} // namespace galerix
