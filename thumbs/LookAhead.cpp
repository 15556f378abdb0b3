/*
 * Reads folders' records and thumbnail identities ahead of the run, on one background thread.
 * Folders queue up through add, the thread turns each into a glance stored under its native path,
 * and take hands that over once. One mutex guards the queue, the stored glances and the count of
 * lines held, which ends the thread when it reaches the budget.
 */
#include "thumbs/LookAhead.h"

#include <sys/stat.h>

#include <utility>

namespace galerix::thumbs {

LookAhead::LookAhead(qsizetype budget)
    : m_budget(budget)
{
    m_thread.setMaxThreadCount(1);
    m_thread.start([this] { lookAtEach(); });
}

LookAhead::~LookAhead()
{
    stop();
}

void LookAhead::add(const QByteArray &nativeBase, const QList<QByteArray> &parts)
{
    {
        std::lock_guard lock(m_mutex);
        // Once the thread has ended on its budget, nothing would empty the queue.
        if (m_full || m_closed)
            return;
        m_waiting.push_back({nativeBase, parts});
    }
    m_added.notify_one();
}

void LookAhead::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_added.notify_one();
}

void LookAhead::stop()
{
    // Set before close() takes the mutex and notifies, so a waiting thread cannot miss it.
    m_stopped = true;
    close();
    wait();
}

std::shared_ptr<FolderGlance> LookAhead::take(const QByteArray &nativePath)
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<FolderGlance> glance = m_seen.take(nativePath);
    if (glance)
        m_held -= qsizetype(glance->thumbs.size());
    return glance;
}

void LookAhead::lookAtEach()
{
    for (;;) {
        Folder folder;
        {
            std::unique_lock lock(m_mutex);
            m_added.wait(lock, [this] { return m_stopped || m_closed || !m_waiting.empty(); });
            // Past the budget nothing more is looked at: the run reads the rest itself.
            m_full = m_held >= m_budget;
            // The budget is tested between folders: with 8192 allowed and 8000 held, a folder of
            // 500 lines is still read, and the thread ends at 8500 unless take() has lowered the
            // count. Closing alone lets the queue run out first.
            if (m_stopped || m_waiting.empty() || m_full) {
                m_waiting.clear();
                return;
            }
            folder = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        QByteArray nativePath;
        std::shared_ptr<FolderGlance> glance = lookAt(folder, nativePath);
        if (!glance)
            continue;
        // The lock is not held during lookAt, so add() and take() never wait for its disk reads.
        std::lock_guard lock(m_mutex);
        m_held += qsizetype(glance->thumbs.size());
        m_seen.insert(nativePath, std::move(glance));
    }
}

std::shared_ptr<FolderGlance> LookAhead::lookAt(const Folder &folder, QByteArray &nativePath)
{
    try {
        const ThumbDirectory directory = m_way.open(folder.base, folder.parts, false);
        struct stat st;
        if (!directory.fd.valid() || ::fstat(directory.fd.get(), &st) != 0)
            return nullptr;
        auto glance = std::make_shared<FolderGlance>();
        glance->device = st.st_dev;
        glance->inode = st.st_ino;
        glance->read = readRecord(directory);
        if (!glance->read.record)
            return nullptr;
        const std::vector<RecordEntry> &entries = glance->read.record->entries;
        glance->thumbs.reserve(entries.size());
        for (const RecordEntry &entry : entries) {
            // Tested at each entry, so that stop() need not wait for a long record; the partial
            // glance is dropped.
            if (m_stopped)
                return nullptr;
            glance->thumbs.push_back(identityAt(directory.fd.get(), entry.thumbName));
        }
        nativePath = directory.nativePath;
        return glance;
    } catch (const Error &) {
        return nullptr; // the run meets it again, and says so
    }
}

} // namespace galerix::thumbs
