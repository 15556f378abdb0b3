// TDirTree: construction, properties, the window step and the view's
// notifications; the nodes themselves.
#include "dirtree/DirTree.h"

#include "dirtree/DirTreeInternal.h"
#include "dirtree/SystemImages.h"
#include "platform/base/ShownName.h"
#include "platform/volumes/Paths.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtDebug>

namespace galerix {

using namespace dirtree_detail;

// ---------------------------------------------------------------------------
// TDirNode

TDirNode::TDirNode()
    : QTreeWidgetItem(Type)
{
    // Replaces the default flags, which would also allow dragging and dropping. Whether a caption
    // can really be edited depends on the edit triggers set in setReadOnly.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

TDirNode::~TDirNode() = default;

// Caption and icon are answered from the node's own fields instead of the base class's storage.
// The icon is looked up at each request, so the node holds only two indexes; a negative imageIndex
// means no icon.
QVariant TDirNode::data(int column, int role) const
{
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_caption;
        if (role == Qt::DecorationRole)
            return imageIndex < 0 ? QVariant()
                                  : QVariant(SystemImages::shared().pair(imageIndex, selectedIndex));
    }
    return QTreeWidgetItem::data(column, role);
}

void TDirNode::setData(int column, int role, const QVariant &value)
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QString caption = value.toString();
        if (caption != m_caption) {
            m_caption = caption;
            // The base class is bypassed for captions, so the view learns of the change only from
            // here. An unchanged caption sends no notice.
            emitDataChanged();
        }
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}

// ---------------------------------------------------------------------------
// Failures of handlers

void TDirTree::fail(std::exception_ptr error)
{
    // While an operation of the tree runs, the failure is kept for that operation's caller. Only
    // the first is kept; later ones are dropped.
    if (m_ownCalls > 0) {
        if (!m_pendingError)
            m_pendingError = error;
        return;
    }
    if (onError) {
        onError(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // The terminal gets the message as one line, a directory's name in it included.
        qWarning("galerix: directory tree handler failed: %s",
                 qUtf8Printable(shownName(QString::fromUtf8(e.what()))));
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
    , m_volumes(sources)
{
    init();
}

void TDirTree::init()
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAnimated(false);
    setSortingEnabled(false);
    setReadOnly(false);

    const SystemImages &images = SystemImages::shared();
    m_closedFolderImage = images.closedFolder();
    m_openFolderImage = images.openFolder();

    const QString current = currentDirectory();
    m_initialDirectory = current;
    // Before anything has been selected, the volume holding the current directory already has that
    // directory as its last path, where other volumes start at their root.
    m_volumes.noteLastPath(m_volumes.volumeTable().rootOf(current), current);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TDirTree::handleCurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { keepSelectionOnCurrent(); });
    connect(this, &QTreeWidget::itemExpanded, this, &TDirTree::handleItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TDirTree::handleItemCollapsed);

    // One single-shot timer at interval 0 merges all requests made before the event loop comes
    // round into one probing run.
    m_probeTimer.setSingleShot(true);
    m_probeTimer.setInterval(0);
    connect(&m_probeTimer, &QTimer::timeout, this, &TDirTree::probeRowsInView);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TDirTree::scheduleProbe);
}

TDirTree::~TDirTree()
{
    // Set before the nodes go and never taken out, so code that asks for this state sees it
    // throughout the destruction.
    m_states.insert(TreeState::Destroying);
    m_watcher.reset();
    m_updateLock = 0;
    // The nodes must go here, while the handlers and members still exist; the base class would
    // delete what is left only after these are destroyed.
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

void TDirTree::setDirTypes(TDirTypes value)
{
    // An equal value must not cost a new reading of the whole tree.
    if (value == m_dirTypes)
        return;
    m_dirTypes = value;
    RebuildTree();
}

void TDirTree::setGoBelowRecycleBin(bool value)
{
    if (value == m_goBelowRecycleBin)
        return;
    m_goBelowRecycleBin = value;
    RebuildTree();
}

void TDirTree::setDriveTypes(TDriveTypes value)
{
    if (value == m_driveTypes)
        return;
    m_driveTypes = value;
    OwnCall call(*this);
    RefreshDrives();
    call.finish();
}

void TDirTree::setHideSelection(bool value)
{
    // Applied at once, because the mark may have to appear or vanish without any change of focus.
    m_hideSelection = value;
    keepSelectionOnCurrent();
}

void TDirTree::setReadOnly(bool value)
{
    m_readOnly = value;
    // Captions can be edited in place (F2, or a click on the selected node);
    // the edit changes the caption only.
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// ---------------------------------------------------------------------------
// Window step and the view's notifications

void TDirTree::loaded()
{
    OwnCall call(*this);
    // The directory is tested now and not when the property is set, so one that has vanished in
    // between gives way to the current directory.
    SelectPath(directoryExists(m_initialDirectory) ? m_initialDirectory : currentDirectory());
    call.finish();
}

void TDirTree::handleNeeded()
{
    if (m_handleCreated)
        return;
    // Set before the step runs: a handler called while the volumes are read may come back here and
    // must not start a second reading.
    m_handleCreated = true;
    createWnd();
}

void TDirTree::createWnd()
{
    // Connected before the volumes are read, so that a mount happening during the reading can
    // still bring a notice.
    if (!m_watcher) {
        m_watcher = MountWatcher::forTable(m_volumes.sources().mountTable);
        connect(m_watcher.get(), &MountWatcher::changed, this, &TDirTree::mountChanged);
    }
    if (m_readOnStart)
        ReadDrives();
}

void TDirTree::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    // Every showing comes through here, but handleNeeded acts only once. The call goes through
    // runFromView because Qt's event handling has no caller that could take an exception.
    runFromView([this] { handleNeeded(); });
}

void TDirTree::paintEvent(QPaintEvent *event)
{
    scheduleProbe(); // what is painted now may be a row still waiting for its probe
    QTreeWidget::paintEvent(event);
}

void TDirTree::mouseReleaseEvent(QMouseEvent *event)
{
    // The view finishes its own handling of the release first, so click() finds the current node
    // settled.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        runFromView([this] { click(); });
}

void TDirTree::focusInEvent(QFocusEvent *event)
{
    // The base class comes first, as it may make a node current when the focus arrives; the mark
    // is then matched to that node.
    QTreeWidget::focusInEvent(event);
    keepSelectionOnCurrent();
}

void TDirTree::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    keepSelectionOnCurrent();
}

void TDirTree::keepSelectionOnCurrent()
{
    // The selected node is the current one and nothing else: the view also
    // moves the current node alone (on focus, Ctrl+arrows) and lets Ctrl+click
    // unselect it. With HideSelection the mark goes while the focus is elsewhere.
    if (isInside(TreeState::KeepingSelection))
        return;
    // Clearing or selecting below emits selectionChanged, which init() connects back to this
    // method; the state stops that recursion.
    const Inside keeping(*this, TreeState::KeepingSelection);
    QItemSelectionModel *selection = selectionModel();
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (m_hideSelection && !hasFocus())) {
        if (selection->hasSelection())
            selection->clearSelection();
        return;
    }
    // The selection is touched only when it differs. selectedRows() gives indexes of column 0,
    // hence the comparison with the sibling in that column.
    const QModelIndexList rows = selection->selectedRows();
    if (rows.size() != 1 || rows.first() != current.siblingAtColumn(0))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The signal comes when the item is already expanded, so a refusal can only be carried out by
// collapsing it again. The RevertingExpansion state keeps that collapse away from OnCollapsing and
// OnCollapsed, and OnExpanded is not called.
void TDirTree::handleItemExpanded(QTreeWidgetItem *item)
{
    if (isInside(TreeState::RevertingExpansion))
        return;
    TDirNode *node = asNode(item);
    bool allow = true;
    runFromView([&] { allow = canExpand(node); });
    if (!allow) {
        const Inside reverting(*this, TreeState::RevertingExpansion);
        item->setExpanded(false);
        return;
    }
    runFromView([&] {
        if (OnExpanded)
            OnExpanded(this, node);
    });
}

void TDirTree::handleItemCollapsed(QTreeWidgetItem *item)
{
    if (isInside(TreeState::RevertingExpansion))
        return;
    TDirNode *node = asNode(item);
    // Stays true without a handler, so the collapse stands. On a refusal the node is expanded
    // again under RevertingExpansion; otherwise canExpand would read and probe it as if the user
    // had opened it.
    bool allow = true;
    runFromView([&] {
        if (OnCollapsing)
            OnCollapsing(this, node, allow);
    });
    if (!allow) {
        const Inside reverting(*this, TreeState::RevertingExpansion);
        item->setExpanded(true);
        return;
    }
    runFromView([&] {
        if (OnCollapsed)
            OnCollapsed(this, node);
    });
}

// ---------------------------------------------------------------------------
// State

TDirNode *TDirTree::selected() const
{
    // Goes by the current item, not by the selection: with HideSelection the mark may be gone
    // while the node still counts as selected.
    return asNode(currentItem());
}

QList<TDirNode *> TDirTree::driveNodes() const
{
    QList<TDirNode *> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (TDirNode *node = asNode(topLevelItem(i)))
            nodes.append(node);
    }
    return nodes;
}

TDirNode *TDirTree::asNode(QTreeWidgetItem *item)
{
    // The type number set by the TDirNode constructor is what makes the static_cast valid; a null
    // item or one of another type gives null.
    return item && item->type() == TDirNode::Type ? static_cast<TDirNode *>(item) : nullptr;
}

} // namespace galerix
