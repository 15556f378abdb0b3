// TDirTree: the volume nodes, and the changes of volumes and media.
#include "dirtree/DirNameOrder.h"
#include "dirtree/DirRules.h"
#include "dirtree/DirTree.h"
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
        m_volumes.setDriveMask(mask);
        for (const Volume &volume : volumes) {
            if (!AcceptDirectory(volume.root))
                continue; // still counted in DriveMask
            TDirNode *node = AddDriveNode(volume.root, nullptr);
            if (m_fastLoad || dirrules::mayBeSlow(volume.kind))
                addPlaceholder(node);
            else
                ProbeDirectory(node);
        }
    }
    if (QTreeWidgetItem *current = currentItem())
        scrollToItem(current);
    call.finish();
}

QList<Volume> TDirTree::ReadDriveMask()
{
    return m_volumes.readMask(m_driveTypes);
}

TDirNode *TDirTree::AddDriveNode(const QString &root, void *data)
{
    return addDriveNodeAt(root, data, -1);
}

TDirNode *TDirTree::InsertDriveNode(const QString &root, void *data)
{
    const QString path = AddBackslash(root);
    // Volume nodes stand in the order of their paths.
    int index = 0;
    const int count = topLevelItemCount();
    while (index < count) {
        const TDirNode *node = asNode(topLevelItem(index));
        if (node && node->entry() && node->entry()->Path > path)
            break;
        ++index;
    }
    return addDriveNodeAt(path, data, index);
}

TDirNode *TDirTree::addDriveNodeAt(const QString &root, void *data, int index)
{
    const VolumeBook::Reading reading(m_volumes);
    const QString path = AddBackslash(root);
    const DriveKind kind = m_volumes.kindOf(path);
    const DriveCaptionResult caption = m_volumes.caption(path);
    // The mount table gives the serial of every kind without touching the
    // medium, removable ones included: a volume whose serial was never seen
    // would take its first selection for a change of medium.
    m_volumes.noteSerial(path, caption.serial);

    auto *node = new TDirNode;
    node->m_caption = caption.caption;
    node->m_entry = TDirEntry{path, false, data};
    if (index < 0)
        addTopLevelItem(node);
    else
        insertTopLevelItem(index, node);
    SetNodeImages(node, SystemImages::shared().driveImage(kind, path == QLatin1String("/")));
    return node;
}

TDirTree::DriveCaptionResult TDirTree::DriveCaption(const QString &root) const
{
    return m_volumes.caption(root);
}

QString TDirTree::ShellDisplayName(const QString &path) const
{
    return m_volumes.displayName(path);
}

int TDirTree::VolumeSerial(const QString &root) const
{
    return m_volumes.VolumeSerial(root);
}

// ---------------------------------------------------------------------------
// Changes of volumes and media

bool TDirTree::busy() const
{
    return m_updateLock != 0 || m_ownCalls > 0 || isInside(TreeState::Deleting)
        || isInside(TreeState::HandlingNotice);
}

void TDirTree::mountChanged()
{
    // Whatever was read of the table before the notice is old now, even in
    // a change that is still running.
    m_volumes.forget();
    if (!m_handleCreated || isInside(TreeState::Destroying))
        return;
    if (busy()) {
        // Nodes may be on their way in or out: the table is compared once
        // the tree is done.
        m_noticePending = true;
        return;
    }
    runFromView([this] { handleMountChange(); });
}

void TDirTree::handleMountChange()
{
    {
        const Inside handling(*this, TreeState::HandlingNotice);
        {
            const UpdateLockGuard lock(*this);
            if (!RefreshDrives())
                CheckMediaChange();
        }
        change(selected());
    }
    runPendingNotice();
}

void TDirTree::runPendingNotice()
{
    if (!m_noticePending || isInside(TreeState::Destroying) || busy())
        return;
    m_noticePending = false;
    // After the caller's own work, never inside it.
    QMetaObject::invokeMethod(this, &TDirTree::mountChanged, Qt::QueuedConnection);
}

void TDirTree::ResetNode(TDirNode *node)
{
    if (!node || !node->entry())
        return;
    OwnCall call(*this);
    const TDirNode *before = selected();
    {
        // The selection may come up to node: the hook hears of it once the
        // children are gone, not while they go.
        const UpdateLockGuard lock(*this);
        {
            // Collapsed by the tree itself, not by the user: no handler is asked.
            const Inside quiet(*this, TreeState::RevertingExpansion);
            node->setExpanded(false);
        }
        deleteChildren(node);
        node->entry()->Scanned = false;
        ProbeDirectory(node);
    }
    if (selected() != before)
        change(selected());
    call.finish();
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
            m_volumes.removeFromMask(root);
            if (TDirNode *drive = childWithPath(invisibleRootItem(), root)) {
                // Straight out with its subtree: reading what is left of
                // it first would only be thrown away.
                deleteNode(drive);
                changed = true;
            }
            restoreMountPoint(root);
        }
        for (const Volume &volume : volumes) {
            if (DriveMask().contains(volume.root))
                continue;
            // Its mount point may have been read as a plain directory: every
            // directory has one node.
            if (TDirNode *plain = FindPathNode(volume.root))
                deleteNode(plain);
            TDirNode *node = InsertDriveNode(volume.root, nullptr);
            m_volumes.addToMask(volume.root);
            if (m_fastLoad || dirrules::mayBeSlow(volume.kind))
                addPlaceholder(node);
            else
                ProbeDirectory(node);
            changed = true;
        }
        m_volumes.setDriveMask(roots);
    }
    viewport()->update();
    if (changed)
        change(selected());
    call.finish();
    return changed;
}

void TDirTree::restoreMountPoint(const QString &root)
{
    // Unmounted, its mount point is a plain directory again: it belongs in
    // its parent's listing if that has been read (a later reading finds it
    // anyway). Still mounted but of a kind not shown, it stays out.
    if (m_volumes.isMountPoint(root) || OnFindDir)
        return;
    const QString mountPoint = StripBackslash(root);
    const qsizetype slash = mountPoint.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    TDirNode *parent = FindPathNode(mountPoint.left(slash + 1));
    const std::optional<quint32> attributes = fileAttributes(mountPoint);
    if (!parent || !parent->entry() || !parent->entry()->Scanned || !attributes
        || !(*attributes & fa::Directory) || childWithPath(parent, root))
        return;
    const QString name = mountPoint.mid(slash + 1);
    if (!dirrules::isPlainName(name) || !AcceptDirectory(root) || !MatchDirTypes(*attributes))
        return;
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names.append(parent->child(i)->text(0));
    names.append(name);
    const QList<qsizetype> order = dirDisplayOrder(names);
    const int row = int(order.indexOf(names.size() - 1));
    TDirNode *node = makeDirNode(root, name, nullptr);
    parent->insertChild(row, node);
    SetNodeImages(node, m_closedFolderImage);
    ProbeDirectory(node);
}

void TDirTree::CheckMediaChange()
{
    OwnCall call(*this);
    for (TDirNode *drive : driveNodes()) {
        if (!drive->entry())
            continue;
        const QString root = drive->entry()->Path;
        const int serial = VolumeSerial(root);
        if (serial != knownSerial(root))
            refreshMedium(drive, serial);
    }
    call.finish();
}

void TDirTree::refreshMedium(TDirNode *drive, int serial)
{
    const UpdateLockGuard lock(*this);
    const QString root = drive->entry()->Path;
    ResetNode(drive);
    const DriveCaptionResult caption = DriveCaption(root);
    m_volumes.noteSerial(root, caption.serial);
    drive->setText(0, caption.caption);
    if (serial != -1)
        setPlaceholder(drive, true);
}

void TDirTree::deleteNode(TDirNode *node)
{
    const Inside deleting(*this, TreeState::Deleting);
    // A selection inside it comes up to the node, which the view then moves
    // on to a neighbour or the parent.
    deleteChildren(node);
    QTreeWidgetItem *parent = node->parent();
    QTreeWidgetItem *taken = parent ? parent->takeChild(parent->indexOfChild(node))
                                    : takeTopLevelItem(indexOfTopLevelItem(node));
    disposeDetached({taken});
}

} // namespace galerix
