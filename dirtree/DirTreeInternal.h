#pragma once

// What the files of TDirTree share; not for users of the tree.

#include "dirtree/DirTree.h"
#include "platform/volumes/Paths.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <utility>

namespace galerix {

namespace dirtree_detail {

inline const QString NoSelectedPathText = NoSelectedPath.toString();

// The hourglass while the disk is read; the previous cursor comes back at the end.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// No painting of the widget while many nodes come and go.
class RedrawLock
{
public:
    explicit RedrawLock(QWidget *widget)
        : m_widget(widget)
        , m_wasEnabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~RedrawLock()
    {
        if (m_wasEnabled)
            m_widget->setUpdatesEnabled(true);
    }
    RedrawLock(const RedrawLock &) = delete;
    RedrawLock &operator=(const RedrawLock &) = delete;

private:
    QWidget *m_widget;
    bool m_wasEnabled;
};

inline QString currentDirectory()
{
    const QString current = QDir::currentPath();
    return current.isEmpty() ? QStringLiteral("/") : current;
}

// The child node of parent with that path, if it has been read.
TDirNode *childWithPath(QTreeWidgetItem *parent, const QString &path);

} // namespace dirtree_detail

// Marks an operation of the tree that may pass through the view: a handler
// that fails while the view runs it is passed on to the operation's caller.
// The operation is one change: the volume table is read once for all of it.
class TDirTree::OwnCall
{
public:
    explicit OwnCall(TDirTree &tree)
        : m_tree(tree)
        , m_reading(tree.m_volumes)
    {
        ++m_tree.m_ownCalls;
    }
    ~OwnCall()
    {
        if (--m_tree.m_ownCalls == 0) {
            m_tree.m_pendingError = nullptr;
            m_tree.runPendingNotice();
        }
    }
    OwnCall(const OwnCall &) = delete;
    OwnCall &operator=(const OwnCall &) = delete;

    void finish()
    {
        if (m_tree.m_ownCalls == 1 && m_tree.m_pendingError)
            std::rethrow_exception(std::exchange(m_tree.m_pendingError, nullptr));
    }

private:
    TDirTree &m_tree;
    VolumeBook::Reading m_reading;
};

// Puts the tree in state for its lifetime; a nested guard of the same state
// leaves it to the outer one to end.
class TDirTree::Inside
{
public:
    Inside(TDirTree &tree, TreeState state)
        : m_states(tree.m_states)
        , m_state(state)
        , m_wasInside(m_states.contains(state))
    {
        m_states.insert(state);
    }
    ~Inside()
    {
        if (!m_wasInside)
            m_states.remove(m_state);
    }
    Inside(const Inside &) = delete;
    Inside &operator=(const Inside &) = delete;

private:
    TreeStates &m_states;
    TreeState m_state;
    bool m_wasInside;
};

// Runs what the view asked for (a click, an expansion, a paint) as one change;
// a failure goes to fail().
template<typename F> void TDirTree::runFromView(F &&f)
{
    const VolumeBook::Reading reading(m_volumes);
    try {
        f();
    } catch (...) {
        fail(std::current_exception());
    }
}

} // namespace galerix
