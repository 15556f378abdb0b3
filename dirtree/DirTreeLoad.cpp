// TDirTree: reading directories into nodes, probing for expand buttons, and
// deleting nodes.
#include "dirtree/DirNameOrder.h"
#include "dirtree/DirRules.h"
#include "dirtree/DirTree.h"
#include "dirtree/DirTreeInternal.h"
#include "dirtree/SystemImages.h"
#include "platform/volumes/Paths.h"

#include <QScopeGuard>

namespace galerix {

using namespace dirtree_detail;

namespace {

// The item itself does not count: the walk starts at its parent, so asking about an item and
// itself gives false.
bool isDescendant(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent()) {
        if (parent == ancestor)
            return true;
    }
    return false;
}

} // namespace

// The directory is read before OnExpanding is asked, so the handler sees the real children instead
// of the placeholder. A refusal stops only the expansion; the node stays read.
bool TDirTree::canExpand(TDirNode *node)
{
    {
        // The inner block ends before the handler runs, so the wait cursor is not left on during
        // it.
        const BusyCursor busy;
        ReadDirectory(node);
        probeChildrenAsShown(node);
    }
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

// ---------------------------------------------------------------------------
// Directories

void TDirTree::searchDirectory(TDirNode *node,
                               const std::function<bool(const QString &, const QString &, void *)> &take)
{
    // Path and data are copied up front, so the search does not go back to the node's entry while
    // handlers run. The node must have an entry, and its path must end in a slash: "/home/" and
    // "ann" give "/home/ann/".
    const QString path = node->entry()->Path;
    void *const nodeData = node->entry()->Data;
    TDirRec rec;
    rec.Data = nodeData;
    int result = 0;
    const auto release = qScopeGuard([&rec] { rec.FindHandle.reset(); });
    // Asked once per directory, so that where nothing is mounted the loop below is spared a lookup
    // for each entry.
    const bool holdsMountPoints = m_volumes.holdsMountPoints(path);

    // Looks at the entry in rec; false ends the search.
    const auto consider = [&] {
        // Returning true here skips the entry and lets the search go on; only take can end it.
        if (!(rec.Attr & fa::Directory) || !dirrules::isPlainName(rec.Name))
            return true;
        QString full;
        full.reserve(path.size() + rec.Name.size() + 1);
        full.append(path).append(rec.Name).append(QLatin1Char('/'));
        // A mounted volume has its own top-level node.
        if (holdsMountPoints && m_volumes.isMountPoint(full))
            return true;
        if (!AcceptDirectory(full) || !MatchDirTypes(rec.Attr))
            return true;
        return take(rec.Name, full, rec.Data);
    };

    // A handler replaces the disk search altogether. It is called with true for the first entry
    // and false for the following ones, and a nonzero result means there is no entry to look at.
    if (OnFindDir) {
        OnFindDir(this, path, rec, result, true);
        while (result == 0 && consider()) {
            // The previous entry may have set its own data; without this reset it would carry over
            // to the next one.
            rec.Data = nodeData;
            OnFindDir(this, path, rec, result, false);
        }
        return;
    }
    // Files cannot become nodes; the search does not even name them.
    rec.FindHandle
        = std::make_unique<DirSearch>(path, DirSearch::Options{.directoriesOnly = true, .record = false});
    FoundEntry found;
    while (rec.FindHandle->next(found)) {
        rec.Attr = found.attributes;
        rec.Name = std::move(found.name);
        rec.FindData = std::move(found.record);
        // Nodes found on disk start without data, unlike those of a handler, which get the
        // parent's data unless it sets another value.
        rec.Data = nullptr;
        if (!consider())
            break;
    }
}

// The recycle rule comes first: a path it refuses is never offered to OnAddDir, so a handler can
// narrow the choice but not widen it.
bool TDirTree::AcceptDirectory(const QString &path)
{
    bool accept = m_goBelowRecycleBin || !dirrules::isBelowRecycleFolder(path);
    if (accept && OnAddDir)
        OnAddDir(this, path, accept);
    return accept;
}

bool TDirTree::MatchDirTypes(quint32 attributes) const
{
    return dirrules::MatchDirTypes(m_dirTypes, attributes);
}

void TDirTree::ReadDirectory(TDirNode *node)
{
    if (!node || !node->entry() || node->entry()->Scanned)
        return;
    OwnCall call(*this);
    deleteChildren(node);
    // Set before the search, so a handler that comes back for the same node returns at once
    // instead of reading it twice. ResetNode clears it for a new reading.
    node->entry()->Scanned = true;
    setProbePending(node, false);

    struct Found
    {
        QString path;
        void *data;
    };
    // Both lists are filled in step and share their indexes. If the display order is 1, 0, the
    // second name found becomes the first child, with its own path and data.
    QStringList names;
    QList<Found> found;
    searchDirectory(node, [&](const QString &name, const QString &path, void *data) {
        names.append(name);
        found.append({path, data});
        return true;
    });

    // Names from the tree's own search are already spelled as on disk; a
    // handler's are looked up.
    const bool ownSearch = !OnFindDir;
    QList<QTreeWidgetItem *> batch;
    batch.reserve(found.size());
    for (const qsizetype i : dirDisplayOrder(names)) {
        const QString caption = ownSearch ? names[i] : StripBackslash(DiskName(found[i].path));
        batch.append(makeDirNode(found[i].path, caption, found[i].data));
    }
    node->addChildren(batch);
    // Images are set once the nodes hang in the tree, so OnGetIcon can look at a node's parent.
    for (QTreeWidgetItem *child : std::as_const(batch))
        SetNodeImages(static_cast<TDirNode *>(child), m_closedFolderImage);
    call.finish();
}

// Stops at the first accepted subdirectory and leaves Scanned false: the answer is just whether an
// expand button is needed, and ReadDirectory still does the full reading later.
void TDirTree::ProbeDirectory(TDirNode *node)
{
    if (!node || !node->entry() || node->entry()->Scanned)
        return;
    OwnCall call(*this);
    // Cleared before the search, so a probe that fails is not repeated each time its row comes
    // into view.
    setProbePending(node, false);
    bool found = false;
    searchDirectory(node, [&found](const QString &, const QString &, void *) {
        found = true;
        return false;
    });
    setPlaceholder(node, found);
    call.finish();
}

void TDirTree::ProbeChildren(TDirNode *node)
{
    if (!node)
        return;
    OwnCall call(*this);
    for (int i = 0; i < node->childCount(); ++i)
        ProbeDirectory(asNode(node->child(i)));
    call.finish();
}

void TDirTree::probeChildrenAsShown(TDirNode *node)
{
    if (!node)
        return;
    // A folder with exactly ProbeAtOnce children is still probed at once.
    if (node->childCount() <= ProbeAtOnce) {
        ProbeChildren(node);
        return;
    }
    // Probing opens every child; of a big folder only the rows that can be
    // seen need their expand buttons now.
    for (int i = 0; i < node->childCount(); ++i) {
        TDirNode *child = asNode(node->child(i));
        if (child && child->entry() && !child->entry()->Scanned)
            setProbePending(child, true);
    }
    scheduleProbe();
}

// m_pendingProbes counts the marked nodes. The early return keeps it right: marking a node twice
// and clearing it once goes 0, 1, 1, 0.
void TDirTree::setProbePending(TDirNode *node, bool pending)
{
    if (node->m_probePending == pending)
        return;
    node->m_probePending = pending;
    m_pendingProbes += pending ? 1 : -1;
}

void TDirTree::scheduleProbe()
{
    // A running timer is left alone, so repeated calls do not keep putting the probe off.
    if (m_pendingProbes > 0 && !m_probeTimer.isActive())
        m_probeTimer.start();
}

void TDirTree::probeRowsInView()
{
    if (m_pendingProbes == 0 || isInside(TreeState::ProbingInView))
        return;
    // Handlers run during a probe may bring the view back here; the guard makes such a nested call
    // return at once.
    const Inside probing(*this, TreeState::ProbingInView);
    const int bottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        // Rows partly in view are still probed; the walk ends at the first one starting below the
        // viewport.
        if (visualRect(index).top() > bottom)
            break;
        TDirNode *node = nodeAt(index);
        if (node && node->m_probePending)
            runFromView([&] { ProbeDirectory(node); });
    }
}

// ---------------------------------------------------------------------------
// Nodes

TDirNode *TDirTree::AddDirNode(TDirNode *parent, const QString &path, void *data)
{
    // Lookups compare whole paths, so the entry needs its trailing slash. The child goes last, not
    // into display order.
    const QString full = AddBackslash(path);
    TDirNode *child = makeDirNode(full, StripBackslash(DiskName(full)), data);
    parent->addChild(child);
    SetNodeImages(child, m_closedFolderImage);
    return child;
}

TDirNode *TDirTree::makeDirNode(const QString &path, const QString &caption, void *data)
{
    auto *node = new TDirNode;
    node->m_caption = caption;
    node->m_entry = TDirEntry{path, false, data};
    return node;
}

// The default images are in place before OnGetIcon runs, so a handler may replace either or leave
// both.
void TDirTree::SetNodeImages(TDirNode *node, int image)
{
    node->imageIndex = image;
    node->selectedIndex = SystemImages::shared().selectedImageFor(image);
    if (OnGetIcon)
        OnGetIcon(this, node);
}

// The placeholder has no entry, which is how lookups and probes tell it from a directory and pass
// over it.
void TDirTree::addPlaceholder(TDirNode *node)
{
    node->addChild(new TDirNode);
}

// Meant for unscanned nodes: on a scanned one, wanted = false would delete the real children.
void TDirTree::setPlaceholder(TDirNode *node, bool wanted)
{
    // An unscanned node has no children but its placeholder; a probe that
    // finds nothing any more takes the expand button away.
    if (wanted && node->childCount() == 0)
        addPlaceholder(node);
    else if (!wanted && node->childCount() > 0)
        deleteChildren(node);
}

// ---------------------------------------------------------------------------
// Deleting nodes: every deletion comes here, so that each entry is freed once
// and OnDeleteItem is called once per node.

void TDirTree::deleteChildren(QTreeWidgetItem *item)
{
    if (item->childCount() == 0)
        return;
    // While this state is set, allowChange does not ask OnChanging, so the move of the selection
    // below cannot be refused.
    const Inside deleting(*this, TreeState::Deleting);
    // The selection moves up to the node rather than vanishing with its child.
    if (QTreeWidgetItem *current = currentItem(); current && isDescendant(current, item))
        setCurrentItem(item);
    disposeDetached(item->takeChildren());
}

void TDirTree::ClearTree()
{
    OwnCall call(*this);
    if (topLevelItemCount() > 0) {
        const Inside deleting(*this, TreeState::Deleting);
        // Cleared first, so the view does not move the selection from node to node as they go.
        if (currentItem())
            setCurrentItem(nullptr);
        disposeDetached(invisibleRootItem()->takeChildren());
    }
    call.finish();
}

// Takes ownership of items already out of the tree. All of them are disposed of before the first
// failure is rethrown.
void TDirTree::disposeDetached(const QList<QTreeWidgetItem *> &items)
{
    std::exception_ptr failure;
    for (QTreeWidgetItem *item : items)
        dispose(item, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void TDirTree::dispose(QTreeWidgetItem *item, std::exception_ptr &failure)
{
    // Children go before their parent: a node A with children B and C is deleted as B, C, A.
    // Taking them out first also keeps the item's destructor from deleting them again.
    for (QTreeWidgetItem *child : item->takeChildren())
        dispose(child, failure);
    TDirNode *node = asNode(item);
    if (node) {
        node->m_entry.reset();
        // A node deleted while still marked would otherwise leave the pending count too high for
        // good.
        setProbePending(node, false);
    }
    // The handler gets a node whose entry is already gone; the pointer is valid only until it
    // returns.
    if (OnDeleteItem) {
        try {
            OnDeleteItem(model(), node);
        } catch (...) {
            // The remaining nodes are still freed; the first failure goes on.
            if (!failure)
                failure = std::current_exception();
        }
    }
    delete item;
}

} // namespace galerix
