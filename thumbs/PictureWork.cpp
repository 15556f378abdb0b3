#include "thumbs/PictureWork.h"

#include "platform/base/ShownName.h"
#include "thumbs/ExaminedDirectory.h"
#include "thumbs/PictureJob.h"
#include "thumbs/PictureOutcome.h"
#include "thumbs/ThumbFolderSession.h"
#include "thumbs/ThumbMessages.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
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

class Run
{
public:
    Run(const PictureWorkRequest &request, const std::vector<const FileRecord *> &files,
        PictureWorkResult &result)
        : m_request(request)
        , m_files(files)
        , m_result(result)
        , m_outcomes(files.size())
        , m_examined(QFile::encodeName(request.examinedDirectory))
        , m_session(folderPlace(request), m_examined)
        , m_wanted{request.facts, request.thumbnails, request.captionSources, request.thumbSize,
                   request.shownFolder}
        , m_job(m_wanted, m_examined, m_sidecars, m_session)
    {
    }

    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    void go()
    {
        if (!m_request.captionSources.empty() && m_examined.fd() >= 0)
            m_sidecars = SidecarNames::of(m_examined.fd());
        if (m_request.thumbnails)
            m_session.openForThumbnails();
        else
            m_session.openForFacts();
        work();
        const bool cancelled = m_cancelled.load();
        if (m_request.thumbnails) {
            try {
                m_session.save(cancelled || m_failure, m_files, m_outcomes);
            } catch (...) {
                if (!m_failure)
                    throw;
            }
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        const auto placed = std::count_if(m_outcomes.begin(), m_outcomes.end(),
                                          [](const PictureOutcome &outcome) { return outcome.placed; });
        if (cancelled)
            throw Cancelled(placed);
        m_result.thumbnailsMade = placed;
        collect();
    }

private:
    static ThumbFolderPlace folderPlace(const PictureWorkRequest &request)
    {
        return {request.baseDirectory, request.examinedDirectory, request.thumbFolder, request.thumbSize,
                request.lockPatience,  request.thumbWay,          request.lookAhead};
    }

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
            PictureOutcome &outcome = m_outcomes[m_next];
            if (!m_job.keptAsRecorded(m_next, *m_files[m_next], m_result.facts[m_next], outcome))
                return;
            outcome.done = true;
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
                m_job.run(index, *m_files[index], m_result.facts[index], m_outcomes[index]);
                m_outcomes[index].done = true;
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

    void collect()
    {
        if (const qsizetype ignored = m_session.ignoredLines(); ignored > 0)
            m_result.problems.push_back(
                {{}, msg::thumbLinesIgnored().arg(shownName(m_session.nativePath())).arg(ignored)});
        const bool fellBack = std::any_of(m_outcomes.begin(), m_outcomes.end(),
                                          [](const PictureOutcome &outcome) { return outcome.fellBack; });
        if (fellBack || m_session.recordNotWritten()) {
            const QString text = fellBack ? msg::thumbsNotWritten() : msg::thumbRecordNotWritten();
            m_result.problems.push_back({{}, text.arg(m_session.unwritable())});
        }
        for (size_t i = 0; i < m_files.size(); ++i) {
            const PictureOutcome &outcome = m_outcomes[i];
            if (!outcome.problem.isEmpty())
                m_result.problems.push_back({m_files[i]->Name, outcome.problem});
            PictureFacts &facts = m_result.facts[i];
            const RecordEntry *entry = outcome.entry();
            if (m_request.thumbnails && outcome.problem.isEmpty() && !outcome.fellBack && entry) {
                facts.hasThumb = true;
                facts.thumbLink = m_session.thumbLink(entry->thumbName);
                facts.thumbWidth = entry->thumbWidth;
                facts.thumbHeight = entry->thumbHeight;
            }
        }
    }

    const PictureWorkRequest &m_request;
    const std::vector<const FileRecord *> &m_files;
    PictureWorkResult &m_result;
    std::vector<PictureOutcome> m_outcomes;
    ExaminedDirectory m_examined;
    SidecarNames m_sidecars; // of the examined directory, when captions are wanted
    ThumbFolderSession m_session;
    const PictureWanted m_wanted;
    const PictureJob m_job;

    std::atomic<size_t> m_next{0};
    std::atomic<qsizetype> m_finished{0};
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
