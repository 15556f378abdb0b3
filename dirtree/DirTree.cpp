#include "dirtree/DirTree.h"

#include "dirtree/DirNameOrder.h"
#include "dirtree/SystemImages.h"
#include "platform/Error.h"
#include "dirtree/DirTreeMessages.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QtDebug>

#include <utility>

namespace galerix {

namespace {

const QString kNoSelection = QStringLiteral("?");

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

QString CurrentDirectory()
{
    const QString current = QDir::currentPath();
    return current.isEmpty() ? QStringLiteral("/") : current;
}

// A name that names one entry of its directory (a handler may hand in anything).
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool IsTrashWithUid(QStringView name)
{
    static const QLatin1String prefix(".Trash-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (const QChar c : name.mid(prefix.size())) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Volumes whose medium may be slow or missing are not read until expanded.
bool MayBeSlow(DriveKind kind)
{
    return kind == DriveKind::Unknown || kind == DriveKind::Removable || kind == DriveKind::Optical;
}

bool IsDescendant(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent()) {
        if (parent == ancestor)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TDirNode

TDirNode::TDirNode()
    : QTreeWidgetItem(Type)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

TDirNode::~TDirNode() = default;

QVariant TDirNode::data(int column, int role) const
{
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_caption;
        if (role == Qt::DecorationRole)
            return ImageIndex < 0 ? QVariant() : QVariant(SystemImages::Shared().Pair(ImageIndex, SelectedIndex));
    }
    return QTreeWidgetItem::data(column, role);
}

void TDirNode::setData(int column, int role, const QVariant &value)
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QString caption = value.toString();
        if (caption != m_caption) {
            m_caption = caption;
            emitDataChanged();
        }
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}

// ---------------------------------------------------------------------------
// Helpers of the tree

// Marks an operation of the tree that may pass through the view: a handler
// that fails while the view runs it is passed on to the operation's caller.
class TDirTree::OwnCall
{
public:
    explicit OwnCall(TDirTree &tree)
        : m_tree(tree)
    {
        ++m_tree.m_ownCalls;
    }
    ~OwnCall()
    {
        if (--m_tree.m_ownCalls == 0) {
            m_tree.m_pendingError = nullptr;
            m_tree.RunPendingNotice();
        }
    }
    OwnCall(const OwnCall &) = delete;
    OwnCall &operator=(const OwnCall &) = delete;

    void Finish()
    {
        if (m_tree.m_ownCalls == 1 && m_tree.m_pendingError)
            std::rethrow_exception(std::exchange(m_tree.m_pendingError, nullptr));
    }

private:
    TDirTree &m_tree;
};

template <typename F>
void TDirTree::RunFromView(F &&f)
{
    try {
        f();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TDirTree::Fail(std::exception_ptr error)
{
    if (m_ownCalls > 0) {
        if (!m_pendingError)
            m_pendingError = error;
        return;
    }
    if (OnError) {
        if (m_probingInView) {
            // Not from inside a paint: the report may open a window.
            const auto report = [this, error] {
                if (OnError)
                    OnError(error);
            };
            QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
            return;
        }
        OnError(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("galerix: directory tree handler failed: %s", e.what());
    } catch (...) {
        qWarning("galerix: directory tree handler failed");
    }
}

// ---------------------------------------------------------------------------
// Construction and destruction

TDirTree::TDirTree(QWidget *parent)
    : TDirTree(VolumeSources{}, parent)
{
}

TDirTree::TDirTree(const VolumeSources &sources, QWidget *parent)
    : QTreeWidget(parent)
    , m_sources(sources)
{
    Init();
}

void TDirTree::Init()
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAnimated(false);
    setSortingEnabled(false);
    SetReadOnly(false);

    const SystemImages &images = SystemImages::Shared();
    m_closedFolderImage = images.ClosedFolder();
    m_openFolderImage = images.OpenFolder();

    const QString current = CurrentDirectory();
    m_initialDirectory = current;
    m_lastPaths.insert(VolumeTable::Read(m_sources).RootOf(current), current);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TDirTree::CurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { KeepSelectionOnCurrent(); });
    connect(this, &QTreeWidget::itemExpanded, this, &TDirTree::ItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TDirTree::ItemCollapsed);
}

TDirTree::~TDirTree()
{
    m_destroying = true;
    m_watcher.reset();
    m_updateLock = 0;
    try {
        ClearTree();
    } catch (...) {
        // A failing OnDeleteItem cannot stop the destruction; every node is gone.
    }
    // The base classes are taken down next; nothing of theirs reaches this part.
    disconnect(selectionModel(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Properties

void TDirTree::SetDirTypes(TDirTypes value)
{
    if (value == m_dirTypes)
        return;
    m_dirTypes = value;
    RebuildTree();
}

void TDirTree::SetGoBelowRecycleBin(bool value)
{
    if (value == m_goBelowRecycleBin)
        return;
    m_goBelowRecycleBin = value;
    RebuildTree();
}

void TDirTree::SetDriveTypes(TDriveTypes value)
{
    if (value == m_driveTypes)
        return;
    m_driveTypes = value;
    OwnCall call(*this);
    RefreshDrives();
    call.Finish();
}

void TDirTree::SetHideSelection(bool value)
{
    m_hideSelection = value;
    KeepSelectionOnCurrent();
}

void TDirTree::SetReadOnly(bool value)
{
    m_readOnly = value;
    // Captions can be edited in place (F2, or a click on the selected node);
    // the edit changes the caption only.
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// ---------------------------------------------------------------------------
// Window step and the view's notifications

void TDirTree::Loaded()
{
    OwnCall call(*this);
    SelectPath(DirectoryExists(m_initialDirectory) ? m_initialDirectory : CurrentDirectory());
    call.Finish();
}

void TDirTree::HandleNeeded()
{
    if (m_handleCreated)
        return;
    m_handleCreated = true;
    CreateWnd();
}

void TDirTree::CreateWnd()
{
    if (!m_watcher) {
        m_watcher = MountWatcher::ForTable(m_sources.mountTable);
        connect(m_watcher.get(), &MountWatcher::Changed, this, &TDirTree::MountChanged);
    }
    if (m_readOnStart)
        ReadDrives();
}

void TDirTree::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    RunFromView([this] { HandleNeeded(); });
}

void TDirTree::paintEvent(QPaintEvent *event)
{
    ProbeRowsInView();
    QTreeWidget::paintEvent(event);
}

void TDirTree::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        RunFromView([this] { Click(); });
}

void TDirTree::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    KeepSelectionOnCurrent();
}

void TDirTree::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    KeepSelectionOnCurrent();
}

void TDirTree::KeepSelectionOnCurrent()
{
    // The selected node is the current one and nothing else: the view also
    // moves the current node alone (on focus, Ctrl+arrows) and lets Ctrl+click
    // unselect it. With HideSelection the mark goes while the focus is elsewhere.
    if (m_keepingSelection)
        return;
    const QScopedValueRollback keeping(m_keepingSelection, true);
    QItemSelectionModel *selection = selectionModel();
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (m_hideSelection && !hasFocus())) {
        if (selection->hasSelection())
            selection->clearSelection();
        return;
    }
    const QModelIndexList rows = selection->selectedRows();
    if (rows.size() != 1 || rows.first() != current.siblingAtColumn(0))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDirTree::CurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_revertingChange)
        return;
    if (current.isValid() && !AllowChange(current)) {
        // Refused: the view has moved already, so it is moved back.
        const QScopedValueRollback reverting(m_revertingChange, true);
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
    if (!OnChanging || m_updateLock != 0 || m_destroying || m_deleting > 0)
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

void TDirTree::ItemExpanded(QTreeWidgetItem *item)
{
    if (m_revertingExpansion)
        return;
    TDirNode *node = AsNode(item);
    bool allow = true;
    RunFromView([&] { allow = CanExpand(node); });
    if (!allow) {
        const QScopedValueRollback reverting(m_revertingExpansion, true);
        item->setExpanded(false);
        return;
    }
    RunFromView([&] {
        if (OnExpanded)
            OnExpanded(this, node);
    });
}

void TDirTree::ItemCollapsed(QTreeWidgetItem *item)
{
    if (m_revertingExpansion)
        return;
    TDirNode *node = AsNode(item);
    bool allow = true;
    RunFromView([&] {
        if (OnCollapsing)
            OnCollapsing(this, node, allow);
    });
    if (!allow) {
        const QScopedValueRollback reverting(m_revertingExpansion, true);
        item->setExpanded(true);
        return;
    }
    RunFromView([&] {
        if (OnCollapsed)
            OnCollapsed(this, node);
    });
}

bool TDirTree::CanExpand(TDirNode *node)
{
    {
        const BusyCursor busy;
        ReadDirectory(node);
        ProbeChildrenAsShown(node);
    }
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

void TDirTree::Change(TDirNode *node)
{
    if (m_destroying || m_updateLock != 0)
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
            m_lastPaths.insert(root, node->Entry()->Path);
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

void TDirTree::RefreshMedium(TDirNode *drive, int serial)
{
    const UpdateLockGuard lock(*this);
    const QString root = drive->Entry()->Path;
    ResetNode(drive);
    const DriveCaptionResult caption = DriveCaption(root);
    m_volumeSerials.insert(root, caption.serial);
    drive->setText(0, caption.caption);
    if (serial != -1)
        SetPlaceholder(drive, true);
}

// ---------------------------------------------------------------------------
// Changes of volumes and media

bool TDirTree::Busy() const
{
    return m_updateLock != 0 || m_ownCalls > 0 || m_deleting > 0 || m_handlingNotice;
}

void TDirTree::MountChanged()
{
    if (!m_handleCreated || m_destroying)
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
        const QScopedValueRollback handling(m_handlingNotice, true);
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
    if (!m_noticePending || m_destroying || Busy())
        return;
    m_noticePending = false;
    // After the caller's own work, never inside it.
    QMetaObject::invokeMethod(this, &TDirTree::MountChanged, Qt::QueuedConnection);
}

int TDirTree::VolumeSerial(const QString &root) const
{
    const VolumeTable table = VolumeTable::Read(m_sources);
    const Volume *volume = table.Find(AddBackslash(root));
    return volume ? volume->Serial() : -1;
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
            const QScopedValueRollback quiet(m_revertingExpansion, true);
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

        const QStringList known = m_driveMask;
        for (const QString &root : known) {
            if (roots.contains(root))
                continue;
            m_driveMask.removeAll(root);
            if (TDirNode *drive = ChildWithPath(invisibleRootItem(), root)) {
                // Straight out with its subtree: reading what is left of
                // it first would only be thrown away.
                DeleteNode(drive);
                changed = true;
            }
            RestoreMountPoint(root);
        }
        for (const Volume &volume : volumes) {
            if (m_driveMask.contains(volume.root))
                continue;
            // Its mount point may have been read as a plain directory: every
            // directory has one node.
            if (TDirNode *plain = FindPathNode(volume.root))
                DeleteNode(plain);
            TDirNode *node = InsertDriveNodeFrom(m_table, volume.root, nullptr);
            m_driveMask.append(volume.root);
            if (m_fastLoad || MayBeSlow(volume.kind))
                AddPlaceholder(node);
            else
                ProbeDirectory(node);
            changed = true;
        }
        m_driveMask = roots;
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
    if (m_mountPoints.contains(root) || OnFindDir)
        return;
    const QString mountPoint = StripBackslash(root);
    const qsizetype slash = mountPoint.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    TDirNode *parent = FindPathNode(mountPoint.left(slash + 1));
    const std::optional<quint32> attributes = FileAttributes(mountPoint);
    if (!parent || !parent->Entry() || !parent->Entry()->Scanned || !attributes || !(*attributes & fa::Directory)
        || ChildWithPath(parent, root))
        return;
    const QString name = mountPoint.mid(slash + 1);
    if (!IsPlainName(name) || !AcceptDirectory(root) || !MatchDirTypes(*attributes))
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
    const VolumeTable table = VolumeTable::Read(m_sources);
    for (TDirNode *drive : DriveNodes()) {
        if (!drive->Entry())
            continue;
        const QString root = drive->Entry()->Path;
        const Volume *volume = table.Find(root);
        const int serial = volume ? volume->Serial() : -1;
        if (serial != KnownSerial(root))
            RefreshMedium(drive, serial);
    }
    call.Finish();
}

TDirNode *TDirTree::InsertDriveNode(const QString &root, void *data)
{
    return InsertDriveNodeFrom(VolumeTable::Read(m_sources), root, data);
}

TDirNode *TDirTree::InsertDriveNodeFrom(const VolumeTable &table, const QString &root, void *data)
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
    return AddDriveNodeFrom(table, path, data, index);
}

void TDirTree::DeleteNode(TDirNode *node)
{
    ++m_deleting;
    const auto done = qScopeGuard([this] { --m_deleting; });
    // A selection inside it comes up to the node, which the view then moves
    // on to a neighbour or the parent.
    DeleteChildren(node);
    QTreeWidgetItem *parent = node->parent();
    QTreeWidgetItem *taken = parent ? parent->takeChild(parent->indexOfChild(node))
                                    : takeTopLevelItem(indexOfTopLevelItem(node));
    DisposeDetached({taken});
}

TDirNode *TDirTree::TopLevelOf(TDirNode *node)
{
    QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    return AsNode(top);
}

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
        m_driveMask.clear();
        for (const Volume &volume : volumes)
            m_driveMask.append(volume.root);
        for (const Volume &volume : volumes) {
            if (!AcceptDirectory(volume.root))
                continue; // still counted in DriveMask
            TDirNode *node = AddDriveNodeFrom(m_table, volume.root, nullptr);
            if (m_fastLoad || MayBeSlow(volume.kind))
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
    m_table = VolumeTable::Read(m_sources);
    m_mountPoints.clear();
    m_mountParents.clear();
    QList<Volume> shown;
    for (const Volume &volume : m_table.Volumes()) {
        if (volume.root != QLatin1String("/")) {
            m_mountPoints.insert(volume.root);
            const QString mountPoint = volume.MountPoint();
            m_mountParents.insert(mountPoint.left(mountPoint.lastIndexOf(QLatin1Char('/')) + 1));
        }
        if (m_driveTypes.Contains(TDriveType(volume.kind)))
            shown.append(volume);
    }
    return shown;
}

TDirNode *TDirTree::AddDriveNode(const QString &root, void *data)
{
    return AddDriveNodeFrom(VolumeTable::Read(m_sources), root, data);
}

TDirNode *TDirTree::AddDriveNodeFrom(const VolumeTable &table, const QString &root, void *data, int index)
{
    const QString path = AddBackslash(root);
    const Volume *volume = table.Find(path);
    const DriveKind kind = volume ? volume->kind : DriveKind::Unknown;
    const DriveCaptionResult caption = CaptionFrom(table, path);
    // The mount table gives the serial of every kind without touching the
    // medium, removable ones included: a volume whose serial was never seen
    // would take its first selection for a change of medium.
    m_volumeSerials.insert(path, caption.serial);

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
    return CaptionFrom(VolumeTable::Read(m_sources), root);
}

TDirTree::DriveCaptionResult TDirTree::CaptionFrom(const VolumeTable &table, const QString &root) const
{
    const Volume *volume = table.Find(AddBackslash(root));
    if (!volume)
        return {QLatin1Char('(') + StripBackslash(root) + QLatin1Char(')'), -1};
    if (volume->kind == DriveKind::Removable)
        return {VolumeDisplayName(*volume), volume->Serial()};
    return {VolumeCaption(*volume), volume->Serial()};
}

QString TDirTree::ShellDisplayName(const QString &path) const
{
    const QString stripped = StripBackslash(path);
    QString name = stripped == QLatin1String("/") ? QString() : stripped.mid(stripped.lastIndexOf(QLatin1Char('/')) + 1);
    const VolumeTable table = VolumeTable::Read(m_sources);
    if (const Volume *volume = table.Find(AddBackslash(stripped)))
        name = VolumeDisplayName(*volume);
    return AddBackslash(name);
}

// ---------------------------------------------------------------------------
// Directories

void TDirTree::SearchDirectory(TDirNode *node,
                               const std::function<bool(const QString &, const QString &, void *)> &take)
{
    const QString path = node->Entry()->Path;
    void *const nodeData = node->Entry()->Data;
    TDirRec rec;
    rec.Data = nodeData;
    int result = 0;
    const auto release = qScopeGuard([&rec] { rec.FindHandle.reset(); });
    const bool holdsMountPoints = m_mountParents.contains(path);

    // Looks at the entry in rec; false ends the search.
    const auto consider = [&] {
        if (!(rec.Attr & fa::Directory) || !IsPlainName(rec.Name))
            return true;
        QString full;
        full.reserve(path.size() + rec.Name.size() + 1);
        full.append(path).append(rec.Name).append(QLatin1Char('/'));
        // A mounted volume has its own top-level node.
        if (holdsMountPoints && m_mountPoints.contains(full))
            return true;
        if (!AcceptDirectory(full) || !MatchDirTypes(rec.Attr))
            return true;
        return take(rec.Name, full, rec.Data);
    };

    if (OnFindDir) {
        OnFindDir(this, path, rec, result, true);
        while (result == 0 && consider()) {
            rec.Data = nodeData;
            OnFindDir(this, path, rec, result, false);
        }
        return;
    }
    // Files cannot become nodes; the search does not even name them.
    rec.FindHandle = std::make_unique<DirSearch>(path, DirSearch::Options{.directoriesOnly = true, .record = false});
    FoundEntry found;
    while (rec.FindHandle->Next(found)) {
        rec.Attr = found.attributes;
        rec.Name = std::move(found.name);
        rec.FindData = std::move(found.record);
        rec.Data = nullptr;
        if (!consider())
            break;
    }
}

bool TDirTree::AcceptDirectory(const QString &path)
{
    bool accept = !(!m_goBelowRecycleBin && IsBelowRecycleFolder(path));
    if (accept && OnAddDir)
        OnAddDir(this, path, accept);
    return accept;
}

bool TDirTree::IsBelowRecycleFolder(const QString &path) const
{
    const QList<QStringView> names = QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The last name is the directory itself: a recycle folder is shown, what
    // lies below it is not.
    const qsizetype last = names.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const QStringView name = names[i];
        if (name.compare(QLatin1String("recycled"), Qt::CaseInsensitive) == 0 || name == QLatin1String(".Trash")
            || IsTrashWithUid(name))
            return true;
        if (name == QLatin1String(".local") && i + 2 < last && names[i + 1] == QLatin1String("share")
            && names[i + 2] == QLatin1String("Trash"))
            return true;
    }
    return false;
}

bool TDirTree::MatchDirTypes(quint32 attributes) const
{
    if (m_dirTypes.Contains(dtAll))
        return true;
    if ((attributes & fa::Hidden) && !m_dirTypes.Contains(dtHidden))
        return false;
    if ((attributes & fa::System) && !m_dirTypes.Contains(dtSystem))
        return false;
    if ((attributes & fa::Archive) && !m_dirTypes.Contains(dtArchive))
        return false;
    if (m_dirTypes.Contains(dtNormal))
        return true;
    return (attributes & (fa::Hidden | fa::System | fa::Archive)) != 0;
}

void TDirTree::ReadDirectory(TDirNode *node)
{
    if (!node || !node->Entry() || node->Entry()->Scanned)
        return;
    OwnCall call(*this);
    DeleteChildren(node);
    node->Entry()->Scanned = true;
    SetProbePending(node, false);

    struct Found
    {
        QString path;
        void *data;
    };
    QStringList names;
    QList<Found> found;
    SearchDirectory(node, [&](const QString &name, const QString &path, void *data) {
        names.append(name);
        found.append({path, data});
        return true;
    });

    // Names from the tree's own search are already spelled as on disk; a
    // handler's are looked up.
    const bool ownSearch = !OnFindDir;
    QList<QTreeWidgetItem *> batch;
    batch.reserve(found.size());
    for (const qsizetype i : DirDisplayOrder(names)) {
        const QString caption = ownSearch ? names[i] : StripBackslash(DiskName(found[i].path));
        batch.append(MakeDirNode(found[i].path, caption, found[i].data));
    }
    node->addChildren(batch);
    for (QTreeWidgetItem *child : std::as_const(batch))
        SetNodeImages(static_cast<TDirNode *>(child), m_closedFolderImage);
    call.Finish();
}

void TDirTree::ProbeDirectory(TDirNode *node)
{
    if (!node || !node->Entry() || node->Entry()->Scanned)
        return;
    OwnCall call(*this);
    SetProbePending(node, false);
    bool found = false;
    SearchDirectory(node, [&found](const QString &, const QString &, void *) {
        found = true;
        return false;
    });
    SetPlaceholder(node, found);
    call.Finish();
}

void TDirTree::ProbeChildren(TDirNode *node)
{
    if (!node)
        return;
    OwnCall call(*this);
    for (int i = 0; i < node->childCount(); ++i)
        ProbeDirectory(AsNode(node->child(i)));
    call.Finish();
}

void TDirTree::ProbeChildrenAsShown(TDirNode *node)
{
    if (!node)
        return;
    if (node->childCount() <= kProbeAtOnce) {
        ProbeChildren(node);
        return;
    }
    // Probing opens every child; of a big folder only the rows that can be
    // seen need their expand buttons now.
    for (int i = 0; i < node->childCount(); ++i) {
        TDirNode *child = AsNode(node->child(i));
        if (child && child->Entry() && !child->Entry()->Scanned)
            SetProbePending(child, true);
    }
    ProbeRowsInView();
}

void TDirTree::SetProbePending(TDirNode *node, bool pending)
{
    if (node->m_probePending == pending)
        return;
    node->m_probePending = pending;
    m_pendingProbes += pending ? 1 : -1;
}

void TDirTree::ProbeRowsInView()
{
    if (m_pendingProbes == 0 || m_probingInView)
        return;
    const QScopedValueRollback probing(m_probingInView, true);
    const int bottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() > bottom)
            break;
        TDirNode *node = NodeAt(index);
        if (node && node->m_probePending)
            RunFromView([&] { ProbeDirectory(node); });
    }
}

TDirNode *TDirTree::AddDirNode(TDirNode *parent, const QString &path, void *data)
{
    const QString full = AddBackslash(path);
    TDirNode *child = MakeDirNode(full, StripBackslash(DiskName(full)), data);
    parent->addChild(child);
    SetNodeImages(child, m_closedFolderImage);
    return child;
}

TDirNode *TDirTree::MakeDirNode(const QString &path, const QString &caption, void *data)
{
    auto *node = new TDirNode;
    node->m_caption = caption;
    node->m_entry = TDirEntry{path, false, data};
    return node;
}

void TDirTree::SetNodeImages(TDirNode *node, int image)
{
    node->ImageIndex = image;
    node->SelectedIndex = SystemImages::Shared().SelectedImageFor(image);
    if (OnGetIcon)
        OnGetIcon(this, node);
}

void TDirTree::AddPlaceholder(TDirNode *node)
{
    node->addChild(new TDirNode);
}

void TDirTree::SetPlaceholder(TDirNode *node, bool wanted)
{
    // An unscanned node has no children but its placeholder; a probe that
    // finds nothing any more takes the expand button away.
    if (wanted && node->childCount() == 0)
        AddPlaceholder(node);
    else if (!wanted && node->childCount() > 0)
        DeleteChildren(node);
}

// ---------------------------------------------------------------------------
// Deleting nodes: every deletion comes here, so that each entry is freed once
// and OnDeleteItem is called once per node.

void TDirTree::DeleteChildren(QTreeWidgetItem *item)
{
    if (item->childCount() == 0)
        return;
    ++m_deleting;
    const auto done = qScopeGuard([this] { --m_deleting; });
    // The selection moves up to the node rather than vanishing with its child.
    if (QTreeWidgetItem *current = currentItem(); current && IsDescendant(current, item))
        setCurrentItem(item);
    DisposeDetached(item->takeChildren());
}

void TDirTree::ClearTree()
{
    OwnCall call(*this);
    if (topLevelItemCount() > 0) {
        ++m_deleting;
        const auto done = qScopeGuard([this] { --m_deleting; });
        if (currentItem())
            setCurrentItem(nullptr);
        DisposeDetached(invisibleRootItem()->takeChildren());
    }
    call.Finish();
}

void TDirTree::DisposeDetached(const QList<QTreeWidgetItem *> &items)
{
    std::exception_ptr failure;
    for (QTreeWidgetItem *item : items)
        Dispose(item, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void TDirTree::Dispose(QTreeWidgetItem *item, std::exception_ptr &failure)
{
    for (QTreeWidgetItem *child : item->takeChildren())
        Dispose(child, failure);
    TDirNode *node = AsNode(item);
    if (node) {
        node->m_entry.reset();
        SetProbePending(node, false);
    }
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
        target = RootOfCurrentDirectory();
    const QStringList roots = TopLevelPaths();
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
    const QStringList roots = TopLevelPaths();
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
        SelectPath(old == kNoSelection ? old : VolumeRootOf(old));
    if (!Selected()) {
        // Nothing of the old selection is left: some volume's last path, or
        // the volume itself.
        try {
            if (TDirNode *drive = FallbackDrive()) {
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

TDirNode *TDirTree::FallbackDrive() const
{
    // The first volume with no child or with a child already read, else the
    // last one.
    const int count = topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *drive = AsNode(topLevelItem(i));
        if (!drive || !drive->Entry())
            continue;
        if (i == count - 1 || drive->childCount() == 0)
            return drive;
        const TDirNode *first = AsNode(drive->child(0));
        if (first && first->Entry() && first->Entry()->Scanned)
            return drive;
    }
    return nullptr;
}

TDirNode *TDirTree::ChildWithPath(QTreeWidgetItem *parent, const QString &path) const
{
    const int count = parent->childCount();
    for (int i = 0; i < count; ++i) {
        TDirNode *child = AsNode(parent->child(i));
        if (child && child->Entry() && child->Entry()->Path == path)
            return child;
    }
    return nullptr;
}

QStringList TDirTree::TopLevelPaths() const
{
    QStringList paths;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const TDirNode *node = AsNode(topLevelItem(i));
        if (node && node->Entry())
            paths.append(node->Entry()->Path);
    }
    return paths;
}

QString TDirTree::RootOfCurrentDirectory() const
{
    // The volume node that holds it; the root when none does.
    const QString root = LongestRoot(AddBackslash(CurrentDirectory()), TopLevelPaths());
    return root.isEmpty() ? QStringLiteral("/") : root;
}

QString TDirTree::VolumeRootOf(const QString &path) const
{
    const QString root = LongestRoot(AddBackslash(path), m_table.Roots());
    return root.isEmpty() ? QStringLiteral("/") : root;
}

QString TDirTree::RootOfNode(const TDirNode *node) const
{
    const QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    const TDirNode *drive = AsNode(const_cast<QTreeWidgetItem *>(top));
    return drive && drive->Entry() ? drive->Entry()->Path : QString();
}

// ---------------------------------------------------------------------------
// State

TDirNode *TDirTree::Selected() const
{
    return AsNode(currentItem());
}

QList<TDirNode *> TDirTree::DriveNodes() const
{
    QList<TDirNode *> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (TDirNode *node = AsNode(topLevelItem(i)))
            nodes.append(node);
    }
    return nodes;
}

TDirNode *TDirTree::AsNode(QTreeWidgetItem *item)
{
    return item && item->type() == TDirNode::Type ? static_cast<TDirNode *>(item) : nullptr;
}

} // namespace galerix
