#pragma once

#include "thumbs/ThumbFolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QThreadPool>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Thumbnail folders looked at before their runs reach them. While a set of
// pages is still finding its albums, one core walks the tree and the other
// is idle; on a rerun, reading an album's record and looking at the
// thumbnails it names is most of that album's work. A look only reads, takes
// no lock and writes nothing; what it saw is checked where it is used
// (ThumbFolderSession.cpp), and anything that changed since is read afresh.
namespace galerix::thumbs {

// One folder as it was when looked at.
struct FolderGlance
{
    dev_t device = 0; // the folder's own identity
    ino_t inode = 0;
    RecordRead read; // its record, read then (there was one)
    // The entry each line of the record names, found then, in the record's order.
    std::vector<std::optional<FileIdentity>> thumbs;
};

class LookAhead
{
public:
    // Lines held at once, for all folders: a set over a tree of any size
    // keeps no more than this (or one folder's) in memory.
    static constexpr qsizetype DefaultBudget = 8192;

    explicit LookAhead(qsizetype budget = DefaultBudget);
    ~LookAhead();
    LookAhead(const LookAhead &) = delete;
    LookAhead &operator=(const LookAhead &) = delete;

    // The folder <base>/<parts...> (as openThumbDirectory takes them) is
    // looked at after those given before, on a thread of the look-ahead's
    // own. A folder that is missing, refused or holds no record is passed over.
    void add(const QByteArray &nativeBase, const QList<QByteArray> &parts);
    // No more folders come: the thread ends once those given are looked at.
    void close();
    // Until the thread has ended (after close() or stop()).
    void wait() { m_thread.waitForDone(); }
    // The thread ends now, leaving a look under way; what was seen stays to be taken.
    void stop();
    // What was seen of the folder (ThumbDirectory::nativePath), once; null
    // when it was not looked at, or not to the end.
    std::shared_ptr<FolderGlance> take(const QByteArray &nativePath);

private:
    struct Folder
    {
        QByteArray base;
        QList<QByteArray> parts;
    };

    void lookAtEach();
    std::shared_ptr<FolderGlance> lookAt(const Folder &folder, QByteArray &nativePath);

    const qsizetype m_budget;
    std::mutex m_mutex;
    std::condition_variable m_added;
    std::deque<Folder> m_waiting;
    bool m_closed = false;
    bool m_full = false; // the budget was spent: no more is looked at
    std::atomic<bool> m_stopped{false};
    qsizetype m_held = 0; // lines of the glances not yet taken
    QHash<QByteArray, std::shared_ptr<FolderGlance>> m_seen;
    FolderWay m_way; // the thread's own
    QThreadPool m_thread;
};

} // namespace galerix::thumbs
