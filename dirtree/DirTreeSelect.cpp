// TDirTree: paths, the selection and its hooks.
#include "dirtree/DirTree.h"
#include "dirtree/DirTreeInternal.h"
#include "dirtree/DirTreeMessages.h"
#include "platform/base/Error.h"
#include "platform/volumes/Paths.h"

#include <QItemSelectionModel>

namespace galerix {

using namespace dirtree_detail;

namespace dirtree_detail {

TDirNode *childWithPath(QTreeWidgetItem *parent, const QString &path)
{
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *child = TDirTree::asNode(parent->child(i));
        if (child && child->entry() && child->entry()->Path == path)
            return child;
    }
    return nullptr;
}

} // namespace dirtree_detail

namespace {

TDirNode *topLevelOf(TDirNode *node)
{
    QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    return TDirTree::asNode(top);
}

QStringList topLevelPaths(const QTreeWidget &tree)
{
    QStringList paths;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const TDirNode *node = TDirTree::asNode(tree.topLevelItem(i));
        if (node && node->entry())
            paths.append(node->entry()->Path);
    }
    return paths;
}

// The volume node that holds the current directory; the root when none does.
QString rootOfCurrentDirectory(const QTreeWidget &tree)
{
    const QString root = longestRoot(AddBackslash(currentDirectory()), topLevelPaths(tree));
    return root.isEmpty() ? QStringLiteral("/") : root;
}

// The first volume with no child or with a child already read, else the last one.
TDirNode *fallbackDrive(const QTreeWidget &tree)
{
    const int count = tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *drive = TDirTree::asNode(tree.topLevelItem(i));
        if (!drive || !drive->entry())
            continue;
        if (i == count - 1 || drive->childCount() == 0)
            return drive;
        const TDirNode *first = TDirTree::asNode(drive->child(0));
        if (first && first->entry() && first->entry()->Scanned)
            return drive;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Moves of the selection

void TDirTree::handleCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (isInside(TreeState::RevertingChange))
        return;
    if (current.isValid() && !allowChange(current)) {
        // Refused: the view has moved already, so it is moved back.
        const Inside reverting(*this, TreeState::RevertingChange);
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
        keepSelectionOnCurrent();
        return;
    }
    keepSelectionOnCurrent();
    runFromView([&] { change(nodeAt(current)); });
}

bool TDirTree::allowChange(const QModelIndex &index)
{
    // Moves of the selection made while nodes are deleted or the tree is
    // being rebuilt cannot be refused.
    if (!OnChanging || m_updateLock != 0 || isInside(TreeState::Destroying) || isInside(TreeState::Deleting))
        return true;
    bool allow = true;
    try {
        OnChanging(this, nodeAt(index), allow);
    } catch (...) {
        fail(std::current_exception());
        return false;
    }
    return allow;
}

void TDirTree::change(TDirNode *node)
{
    if (isInside(TreeState::Destroying) || m_updateLock != 0)
        return;
    if (node) {
        TDirNode *drive = topLevelOf(node);
        const QString root = drive->entry() ? drive->entry()->Path : QString();
        if (!root.isEmpty()) {
            const int serial = VolumeSerial(root);
            if (serial != knownSerial(root)) {
                // Another medium: what was read of the old one is gone, and
                // the volume itself is what is selected now.
                refreshMedium(drive, serial);
                node = drive;
            }
        }
        if (node->entry() && !node->entry()->Path.isEmpty())
            m_volumes.noteLastPath(root, node->entry()->Path);
    }
    if (OnChange)
        OnChange(this, node);
}

void TDirTree::click()
{
    TDirNode *node = selected();
    if (!node)
        return;
    const TDirNode *drive = topLevelOf(node);
    const QString root = drive->entry() ? drive->entry()->Path : QString();
    if (root.isEmpty() || VolumeSerial(root) == knownSerial(root)) {
        if (OnClick)
            OnClick(this);
        return;
    }
    change(node);
}

// ---------------------------------------------------------------------------
// Paths

void TDirTree::SelectPath(const QString &path)
{
    if (path.isEmpty())
        throw Error(msg::invalidPathName());
    if (path == NoSelectedPathText)
        return;
    OwnCall call(*this);
    handleNeeded();
    QString target = AddBackslash(path);
    if (!PathExists(StripBackslash(target)))
        target = rootOfCurrentDirectory(*this);
    const QStringList roots = topLevelPaths(*this);
    const int depth = PathDepth(target, roots);
    if (depth > 0) {
        const BusyCursor busy;
        const RedrawLock redraw(this);
        TDirNode *node = nullptr;
        for (int level = 1; level <= depth; ++level) {
            QTreeWidgetItem *parent = node ? static_cast<QTreeWidgetItem *>(node) : invisibleRootItem();
            node = childWithPath(parent, PathPrefix(target, level, roots));
            if (!node)
                break; // not in the tree: the selection stays
            ReadDirectory(node);
        }
        if (node)
            showNode(node);
    }
    call.finish();
}

void TDirTree::showNode(TDirNode *target)
{
    setCurrentItem(target);
    // On a changed medium the selection-change hook has put the volume in
    // its place (and target is gone with the rest of the old medium).
    TDirNode *node = selected();
    if (!node)
        return;
    QList<QTreeWidgetItem *> ancestors;
    for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent())
        ancestors.prepend(parent);
    for (QTreeWidgetItem *ancestor : std::as_const(ancestors)) {
        if (!ancestor->isExpanded())
            ancestor->setExpanded(true);
    }
    scrollToItem(node);
}

QString TDirTree::SelectedPath() const
{
    const TDirNode *node = selected();
    if (!node)
        return NoSelectedPathText;
    return node->entry() ? node->entry()->Path : QString();
}

TDirNode *TDirTree::FindPathNode(const QString &path) const
{
    const QString target = AddBackslash(path);
    const QStringList roots = topLevelPaths(*this);
    const int depth = PathDepth(target, roots);
    if (depth == 0 || topLevelItemCount() == 0)
        return nullptr;
    TDirNode *node = nullptr;
    for (int level = 1; level <= depth; ++level) {
        QTreeWidgetItem *parent = node ? static_cast<QTreeWidgetItem *>(node) : invisibleRootItem();
        node = childWithPath(parent, PathPrefix(target, level, roots));
        if (!node)
            return nullptr;
    }
    return node;
}

void TDirTree::RebuildTree()
{
    OwnCall call(*this);
    const QString old = SelectedPath();
    ReadDrives();
    SelectPath(old);
    if (topLevelItemCount() == 0) {
        call.finish();
        return;
    }
    if (!selected())
        SelectPath(old == NoSelectedPathText ? old : m_volumes.maskRootOf(old));
    if (!selected()) {
        // Nothing of the old selection is left: some volume's last path, or
        // the volume itself.
        try {
            if (TDirNode *drive = fallbackDrive(*this)) {
                const QString last = lastPath(drive->entry()->Path);
                SelectPath(last);
                if (SelectedPath() != last) {
                    setCurrentItem(drive);
                    change(drive);
                }
            }
        } catch (...) {
        }
        m_pendingError = nullptr; // failures of this last step are not reported
    }
    call.finish();
}

QString TDirTree::rootOfNode(const TDirNode *node) const
{
    const QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    const TDirNode *drive = asNode(const_cast<QTreeWidgetItem *>(top));
    return drive && drive->entry() ? drive->entry()->Path : QString();
}

} // namespace galerix
