// TDirTree: the volume nodes, and the changes of volumes and media.
#include "dirtree/DirTree.h"

#include "dirtree/DirNameOrder.h"
#include "dirtree/DirRules.h"
#include "dirtree/DirTreeInternal.h"
#include "dirtree/SystemImages.h"
#include "platform/volumes/Paths.h"

namespace galerix {

using namespace dirtree_detail;

// ---------------------------------------------------------------------------
// Volumes

void TDirTree::ReadDrives()
{
    if (!m_handleCreated)
        return;
    OwnCall call(*this);
    {
        const UpdateLockGuard lock(*this);
        const BusyCursor busy;
        const RedrawLock redraw(this);
        ClearTree();
        const QList<Volume> volumes = ReadDriveMask();
        QStringList mask;
        for (const Volume &volume : volumes)
            mask.append(volume.root);
        m_volumes.SetDriveMask(mask);
        for (const Volume &volume : volumes) {
            if (!AcceptDirectory(volume.root))
                continue; // still counted in DriveMask
            TDirNode *node = AddDriveNode(volume.root, nullptr);
            if (m_fastLoad || dirrules::MayBeSlow(volume.kind))
                AddPlaceholder(node);
            else
                ProbeDirectory(node);
        }
    }
    if (QTreeWidgetItem *current = currentItem())
        scrollToItem(current);
    call.Finish();
}

QList<Volume> TDirTree::ReadDriveMask()
{
    return m_volumes.ReadMask(m_driveTypes);
}

TDirNode *TDirTree::AddDriveNode(const QString &root, void *data)
{
    return AddDriveNodeAt(root, data, -1);
}

TDirNode *TDirTree::InsertDriveNode(const QString &root, void *data)
{
    const QString path = AddBackslash(root);
    // Volume nodes stand in the order of their paths.
    int index = 0;
    const int count = topLevelItemCount();
    while (index < count) {
        const TDirNode *node = AsNode(topLevelItem(index));
        if (node && node->Entry() && node->Entry()->Path > path)
            break;
        ++index;
    }
    return AddDriveNodeAt(path, data, index);
}

TDirNode *TDirTree::AddDriveNodeAt(const QString &root, void *data, int index)
{
    const VolumeBook::Reading reading(m_volumes);
    const QString path = AddBackslash(root);
    const DriveKind kind = m_volumes.KindOf(path);
    const DriveCaptionResult caption = m_volumes.Caption(path);
    // The mount table gives the serial of every kind without touching the
    // medium, removable ones included: a volume whose serial was never seen
    // would take its first selection for a change of medium.
    m_volumes.NoteSerial(path, caption.serial);

    auto *node = new TDirNode;
    node->m_caption = caption.caption;
    node->m_entry = TDirEntry{path, false, data};
    if (index < 0)
        addTopLevelItem(node);
    else
        insertTopLevelItem(index, node);
    SetNodeImages(node, SystemImages::Shared().DriveImage(kind, path == QLatin1String("/")));
    return node;
}

TDirTree::DriveCaptionResult TDirTree::DriveCaption(const QString &root) const
{
    return m_volumes.Caption(root);
}

QString TDirTree::ShellDisplayName(const QString &path) const
{
    return m_volumes.DisplayName(path);
}

int TDirTree::VolumeSerial(const QString &root) const
{
    return m_volumes.VolumeSerial(root);
}

// ---------------------------------------------------------------------------
// Changes of volumes and media

bool TDirTree::Busy() const
{
    return m_updateLock != 0 || m_ownCalls > 0 || IsInside(TreeState::Deleting)
        || IsInside(TreeState::HandlingNotice);
}

void TDirTree::MountChanged()
{
    // Whatever was read of the table before the notice is old now, even in
    // a change that is still running.
    m_volumes.Forget();
    if (!m_handleCreated || IsInside(TreeState::Destroying))
        return;
    if (Busy()) {
        // Nodes may be on their way in or out: the table is compared once
        // the tree is done.
        m_noticePending = true;
        return;
    }
    RunFromView([this] { HandleMountChange(); });
}

void TDirTree::HandleMountChange()
{
    {
        const Inside handling(*this, TreeState::HandlingNotice);
        {
            const UpdateLockGuard lock(*this);
            if (!RefreshDrives())
                CheckMediaChange();
        }
        Change(Selected());
    }
    RunPendingNotice();
}

void TDirTree::RunPendingNotice()
{
    if (!m_noticePending || IsInside(TreeState::Destroying) || Busy())
        return;
    m_noticePending = false;
    // After the caller's own work, never inside it.
    QMetaObject::invokeMethod(this, &TDirTree::MountChanged, Qt::QueuedConnection);
}

void TDirTree::ResetNode(TDirNode *node)
{
    if (!node || !node->Entry())
        return;
    OwnCall call(*this);
    const TDirNode *before = Selected();
    {
        // The selection may come up to node: the hook hears of it once the
        // children are gone, not while they go.
        const UpdateLockGuard lock(*this);
        {
            // Collapsed by the tree itself, not by the user: no handler is asked.
            const Inside quiet(*this, TreeState::RevertingExpansion);
            node->setExpanded(false);
        }
        DeleteChildren(node);
        node->Entry()->Scanned = false;
        ProbeDirectory(node);
    }
    if (Selected() != before)
        Change(Selected());
    call.Finish();
}

bool TDirTree::RefreshDrives()
{
    OwnCall call(*this);
    bool changed = false;
    {
        const UpdateLockGuard lock(*this);
        const RedrawLock redraw(this);
        const QList<Volume> volumes = ReadDriveMask();
        QStringList roots;
        roots.reserve(volumes.size());
        for (const Volume &volume : volumes)
            roots.append(volume.root);

        const QStringList known = DriveMask();
        for (const QString &root : known) {
            if (roots.contains(root))
                continue;
            m_volumes.RemoveFromMask(root);
            if (TDirNode *drive = ChildWithPath(invisibleRootItem(), root)) {
                // Straight out with its subtree: reading what is left of
                // it first would only be thrown away.
                DeleteNode(drive);
                changed = true;
            }
            RestoreMountPoint(root);
        }
        for (const Volume &volume : volumes) {
            if (DriveMask().contains(volume.root))
                continue;
            // Its mount point may have been read as a plain directory: every
            // directory has one node.
            if (TDirNode *plain = FindPathNode(volume.root))
                DeleteNode(plain);
            TDirNode *node = InsertDriveNode(volume.root, nullptr);
            m_volumes.AddToMask(volume.root);
            if (m_fastLoad || dirrules::MayBeSlow(volume.kind))
                AddPlaceholder(node);
            else
                ProbeDirectory(node);
            changed = true;
        }
        m_volumes.SetDriveMask(roots);
    }
    viewport()->update();
    if (changed)
        Change(Selected());
    call.Finish();
    return changed;
}

void TDirTree::RestoreMountPoint(const QString &root)
{
    // Unmounted, its mount point is a plain directory again: it belongs in
    // its parent's listing if that has been read (a later reading finds it
    // anyway). Still mounted but of a kind not shown, it stays out.
    if (m_volumes.IsMountPoint(root) || OnFindDir)
        return;
    const QString mountPoint = StripBackslash(root);
    const qsizetype slash = mountPoint.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    TDirNode *parent = FindPathNode(mountPoint.left(slash + 1));
    const std::optional<quint32> attributes = fileAttributes(mountPoint);
    if (!parent || !parent->Entry() || !parent->Entry()->Scanned || !attributes || !(*attributes & fa::Directory)
        || ChildWithPath(parent, root))
        return;
    const QString name = mountPoint.mid(slash + 1);
    if (!dirrules::IsPlainName(name) || !AcceptDirectory(root) || !MatchDirTypes(*attributes))
        return;
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names.append(parent->child(i)->text(0));
    names.append(name);
    const QList<qsizetype> order = DirDisplayOrder(names);
    const int row = int(order.indexOf(names.size() - 1));
    TDirNode *node = MakeDirNode(root, name, nullptr);
    parent->insertChild(row, node);
    SetNodeImages(node, m_closedFolderImage);
    ProbeDirectory(node);
}

void TDirTree::CheckMediaChange()
{
    OwnCall call(*this);
    for (TDirNode *drive : DriveNodes()) {
        if (!drive->Entry())
            continue;
        const QString root = drive->Entry()->Path;
        const int serial = VolumeSerial(root);
        if (serial != KnownSerial(root))
            RefreshMedium(drive, serial);
    }
    call.Finish();
}

void TDirTree::RefreshMedium(TDirNode *drive, int serial)
{
    const UpdateLockGuard lock(*this);
    const QString root = drive->Entry()->Path;
    ResetNode(drive);
    const DriveCaptionResult caption = DriveCaption(root);
    m_volumes.NoteSerial(root, caption.serial);
    drive->setText(0, caption.caption);
    if (serial != -1)
        SetPlaceholder(drive, true);
}

void TDirTree::DeleteNode(TDirNode *node)
{
    const Inside deleting(*this, TreeState::Deleting);
    // A selection inside it comes up to the node, which the view then moves
    // on to a neighbour or the parent.
    DeleteChildren(node);
    QTreeWidgetItem *parent = node->parent();
    QTreeWidgetItem *taken = parent ? parent->takeChild(parent->indexOfChild(node))
                                    : takeTopLevelItem(indexOfTopLevelItem(node));
    DisposeDetached({taken});
}

} // namespace galerix
