#pragma once

#include "thumbs/ThumbFolder.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace galerix::thumbs {

// Whether one run may still write in its thumbnail folder. The folder's lock
// is made when first wanted: a run that finds every thumbnail up to date and
// has nothing to write never needs it. From the first reason nothing can be
// written on (no permission, a full disk, the lock kept by another run), no
// thumbnail is written, and the pictures fall back to themselves.
// Asked by the workers, several at once.
class FolderWrites
{
public:
    // `directory` must outlive this, and be opened before the lock is wanted.
    FolderWrites(const ThumbDirectory &directory, std::chrono::milliseconds patience)
        : m_directory(directory)
        , m_patience(patience)
    {
    }
    FolderWrites(const FolderWrites &) = delete;
    FolderWrites &operator=(const FolderWrites &) = delete;

    // The folder's lock; null when it cannot be made or held, and nothing is written from then on.
    FolderLock *lock();
    // Holds the lock in `hold`; raises UnwritableFolder as FolderHold does.
    void hold(FolderLock &folderLock, std::optional<FolderHold> &hold);
    // The lock is given up: nothing of this run's is in the folder.
    void refuseLock(const QString &reason);
    // From now on no thumbnail is written; the first reason is the one said.
    void stop(const QString &reason);

    bool canWrite() { return !m_stopped.load() && lock(); }
    bool lockRefused() const { return m_lockRefused; }
    // Why thumbnails were not written; empty while they can be.
    QString reason() const;

private:
    const ThumbDirectory &m_directory;
    const std::chrono::milliseconds m_patience;
    std::optional<FolderLock> m_lock;
    std::mutex m_lockMutex;
    std::atomic_bool m_lockRefused{false}; // it could not be made, or never held: nothing is written
    std::atomic_bool m_held{false}; // this run held it at least once
    mutable std::mutex m_reasonMutex;
    QString m_reason;
    std::atomic_bool m_stopped{false};
};

} // namespace galerix::thumbs
