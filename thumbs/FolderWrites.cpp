#include "thumbs/FolderWrites.h"

namespace galerix::thumbs {

FolderLock *FolderWrites::lock()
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

// A run that never held the lock gives it up at the first wait that fails,
// as one that found it kept at the start always did: it waits once at most,
// and has nothing to record.
void FolderWrites::hold(FolderLock &folderLock, std::optional<FolderHold> &hold)
{
    try {
        hold.emplace(folderLock, m_patience);
        m_held = true;
    } catch (const UnwritableFolder &error) {
        if (!m_held)
            refuseLock(error.message());
        throw;
    }
}

void FolderWrites::refuseLock(const QString &reason)
{
    m_lockRefused = true;
    stop(reason);
}

void FolderWrites::stop(const QString &reason)
{
    std::lock_guard lock(m_reasonMutex);
    if (m_reason.isEmpty())
        m_reason = reason;
    m_stopped = true;
}

QString FolderWrites::reason() const
{
    std::lock_guard lock(m_reasonMutex);
    return m_reason;
}

} // namespace galerix::thumbs
