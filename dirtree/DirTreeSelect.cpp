// TDirTree: paths, the selection and its hooks.
#include "dirtree/DirTree.h"

#include "dirtree/DirTreeInternal.h"
#include "platform/base/Error.h"
#include "dirtree/DirTreeMessages.h"
#include "platform/volumes/Paths.h"

#include <QItemSelectionModel>

namespace galerix {

using namespace dirtree_detail;

namespace dirtree_detail {

TDirNode *ChildWithPath(QTreeWidgetItem *parent, const QString &path)
{
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *child = TDirTree::AsNode(parent->child(i));
        if (child && child->Entry() && child->Entry()->Path == path)
            return child;
    }
    return nullptr;
}

} // namespace dirtree_detail

namespace {

TDirNode *TopLevelOf(TDirNode *node)
{
    QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    return TDirTree::AsNode(top);
}

QStringList TopLevelPaths(const QTreeWidget &tree)
{
    QStringList paths;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const TDirNode *node = TDirTree::AsNode(tree.topLevelItem(i));
        if (node && node->Entry())
            paths.append(node->Entry()->Path);
    }
    return paths;
}

// The volume node that holds the current directory; the root when none does.
QString RootOfCurrentDirectory(const QTreeWidget &tree)
{
    const QString root = longestRoot(AddBackslash(CurrentDirectory()), TopLevelPaths(tree));
    return root.isEmpty() ? QStringLiteral("/") : root;
}

// The first volume with no child or with a child already read, else the last one.
TDirNode *FallbackDrive(const QTreeWidget &tree)
{
    const int count = tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *drive = TDirTree::AsNode(tree.topLevelItem(i));
        if (!drive || !drive->Entry())
            continue;
        if (i == count - 1 || drive->childCount() == 0)
            return drive;
        const TDirNode *first = TDirTree::AsNode(drive->child(0));
        if (first && first->Entry() && first->Entry()->Scanned)
            return drive;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Moves of the selection

void TDirTree::CurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (IsInside(TreeState::RevertingChange))
        return;
    if (current.isValid() && !AllowChange(current)) {
        // Refused: the view has moved already, so it is moved back.
        const Inside reverting(*this, TreeState::RevertingChange);
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
        KeepSelectionOnCurrent();
        return;
    }
    KeepSelectionOnCurrent();
    RunFromView([&] { Change(NodeAt(current)); });
}

bool TDirTree::AllowChange(const QModelIndex &index)
{
    // Moves of the selection made while nodes are deleted or the tree is
    // being rebuilt cannot be refused.
    if (!OnChanging || m_updateLock != 0 || IsInside(TreeState::Destroying) || IsInside(TreeState::Deleting))
        return true;
    bool allow = true;
    try {
        OnChanging(this, NodeAt(index), allow);
    } catch (...) {
        Fail(std::current_exception());
        return false;
    }
    return allow;
}

void TDirTree::Change(TDirNode *node)
{
    if (IsInside(TreeState::Destroying) || m_updateLock != 0)
        return;
    if (node) {
        TDirNode *drive = TopLevelOf(node);
        const QString root = drive->Entry() ? drive->Entry()->Path : QString();
        if (!root.isEmpty()) {
            const int serial = VolumeSerial(root);
            if (serial != KnownSerial(root)) {
                // Another medium: what was read of the old one is gone, and
                // the volume itself is what is selected now.
                RefreshMedium(drive, serial);
                node = drive;
            }
        }
        if (node->Entry() && !node->Entry()->Path.isEmpty())
            m_volumes.NoteLastPath(root, node->Entry()->Path);
    }
    if (OnChange)
        OnChange(this, node);
}

void TDirTree::Click()
{
    TDirNode *node = Selected();
    if (!node)
        return;
    const TDirNode *drive = TopLevelOf(node);
    const QString root = drive->Entry() ? drive->Entry()->Path : QString();
    if (root.isEmpty() || VolumeSerial(root) == KnownSerial(root)) {
        if (OnClick)
            OnClick(this);
        return;
    }
    Change(node);
}

// ---------------------------------------------------------------------------
// Paths

void TDirTree::SelectPath(const QString &path)
{
    if (path.isEmpty())
        throw Error(msg::invalidPathName());
    if (path == kNoSelection)
        return;
    OwnCall call(*this);
    HandleNeeded();
    QString target = AddBackslash(path);
    if (!PathExists(StripBackslash(target)))
        target = RootOfCurrentDirectory(*this);
    const QStringList roots = TopLevelPaths(*this);
    const int depth = PathDepth(target, roots);
    if (depth > 0) {
        const BusyCursor busy;
        const RedrawLock redraw(this);
        TDirNode *node = nullptr;
        for (int level = 1; level <= depth; ++level) {
            QTreeWidgetItem *parent = node ? static_cast<QTreeWidgetItem *>(node) : invisibleRootItem();
            node = ChildWithPath(parent, PathPrefix(target, level, roots));
            if (!node)
                break; // not in the tree: the selection stays
            ReadDirectory(node);
        }
        if (node)
            ShowNode(node);
    }
    call.Finish();
}

void TDirTree::ShowNode(TDirNode *target)
{
    setCurrentItem(target);
    // On a changed medium the selection-change hook has put the volume in
    // its place (and target is gone with the rest of the old medium).
    TDirNode *node = Selected();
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
    const TDirNode *node = Selected();
    if (!node)
        return kNoSelection;
    return node->Entry() ? node->Entry()->Path : QString();
}

TDirNode *TDirTree::FindPathNode(const QString &path) const
{
    const QString target = AddBackslash(path);
    const QStringList roots = TopLevelPaths(*this);
    const int depth = PathDepth(target, roots);
    if (depth == 0 || topLevelItemCount() == 0)
        return nullptr;
    TDirNode *node = nullptr;
    for (int level = 1; level <= depth; ++level) {
        QTreeWidgetItem *parent = node ? static_cast<QTreeWidgetItem *>(node) : invisibleRootItem();
        node = ChildWithPath(parent, PathPrefix(target, level, roots));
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
        call.Finish();
        return;
    }
    if (!Selected())
        SelectPath(old == kNoSelection ? old : m_volumes.MaskRootOf(old));
    if (!Selected()) {
        // Nothing of the old selection is left: some volume's last path, or
        // the volume itself.
        try {
            if (TDirNode *drive = FallbackDrive(*this)) {
                const QString last = LastPath(drive->Entry()->Path);
                SelectPath(last);
                if (SelectedPath() != last) {
                    setCurrentItem(drive);
                    Change(drive);
                }
            }
        } catch (...) {
        }
        m_pendingError = nullptr; // failures of this last step are not reported
    }
    call.Finish();
}

QString TDirTree::RootOfNode(const TDirNode *node) const
{
    const QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    const TDirNode *drive = AsNode(const_cast<QTreeWidgetItem *>(top));
    return drive && drive->Entry() ? drive->Entry()->Path : QString();
}

} // namespace galerix
