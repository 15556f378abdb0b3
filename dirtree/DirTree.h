#pragma once

#include "dirtree/DirTypes.h"
#include "dirtree/VolumeBook.h"
#include "platform/volumes/MountWatcher.h"
#include "platform/volumes/Volumes.h"

#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace galerix {

class TDirTree;

// A node of the tree: a volume, a directory, or a placeholder child (no entry,
// empty caption) that only gives its parent an expand button. Nodes are made
// and deleted by their tree only.
class TDirNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 0x4458;

    TDirNode();
    ~TDirNode() override;

    // Null for a placeholder child and once the tree has freed it.
    TDirEntry *entry() { return m_entry ? &*m_entry : nullptr; }
    const TDirEntry *entry() const { return m_entry ? &*m_entry : nullptr; }

    // Indexes into the tree's image list (SystemImages): the icon, and the one
    // shown while the node is selected. -1: none.
    int imageIndex = -1;
    int selectedIndex = -1;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    friend class TDirTree;
    // Kept in the node itself: a big folder makes tens of thousands of nodes.
    std::optional<TDirEntry> m_entry;
    QString m_caption;
    bool m_probePending = false;
};

// Handlers. Sender is the tree, except for OnDeleteItem, whose Sender is the
// tree's node collection (its model).
using TAddFileEvent = std::function<void(TDirTree *sender, const QString &fileName, bool &doAdd)>;
using TFindDirEvent
    = std::function<void(TDirTree *sender, const QString &path, TDirRec &rec, int &result, bool first)>;
using TTVExpandedEvent = std::function<void(QObject *sender, TDirNode *node)>;
using TTVChangingEvent = std::function<void(TDirTree *sender, TDirNode *node, bool &allow)>;
using TTVChangedEvent = std::function<void(TDirTree *sender, TDirNode *node)>;
using TNotifyEvent = std::function<void(TDirTree *sender)>;
using TErrorEvent = std::function<void(std::exception_ptr error)>;

// A tree of the machine's volumes and their directories. Directories are read
// when their node is about to be shown expanded or lies on the way to a path
// being selected; until then a probe decides whether a node gets an expand
// button.
//
// Life: construct, set the properties and handlers, then call loaded(), which
// reads the volumes (with ReadOnStart) and selects InitialDirectory. Showing
// the tree or selecting a path before that reads the volumes as well.
//
// The widget asks, the logic knows: which names, attributes and paths are
// shown is decided in DirRules, what is known of the volumes is kept in a
// VolumeBook. The class is written in DirTree.cpp (construction, properties,
// the view's notifications), DirTreeLoad.cpp (reading directories, nodes),
// DirTreeSelect.cpp (paths and the selection) and DirTreeDrives.cpp (volumes
// and their changes).
class TDirTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TDirTree(QWidget *parent = nullptr);
    explicit TDirTree(const VolumeSources &sources, QWidget *parent = nullptr);
    ~TDirTree() override;

    // Properties. Giving DirTypes or GoBelowRecycleBin a new value reads the
    // tree anew and keeps the selection (RebuildTree); giving DriveTypes one
    // adds and removes volume nodes only (RefreshDrives).
    bool ReadOnStart() const { return m_readOnStart; }
    void setReadOnStart(bool value) { m_readOnStart = value; }
    bool FastLoad() const { return m_fastLoad; }
    void setFastLoad(bool value) { m_fastLoad = value; }
    TDirTypes DirTypes() const { return m_dirTypes; }
    void setDirTypes(TDirTypes value);
    bool GoBelowRecycleBin() const { return m_goBelowRecycleBin; }
    void setGoBelowRecycleBin(bool value);
    QString InitialDirectory() const { return m_initialDirectory; }
    void setInitialDirectory(const QString &value) { m_initialDirectory = value; }
    TDriveTypes DriveTypes() const { return m_driveTypes; }
    void setDriveTypes(TDriveTypes value);
    bool HideSelection() const { return m_hideSelection; }
    void setHideSelection(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value);

    // Handlers of the tree.
    TAddFileEvent OnAddDir; // each candidate directory and volume root; doAdd false leaves it out
    TFindDirEvent OnFindDir; // replaces the tree's own directory search
    TTVExpandedEvent OnGetIcon; // after a new node's images are set
    TTVExpandedEvent OnDeleteItem; // each deleted node, after its entry is freed
    // Handlers of the view.
    TTVChangingEvent OnChanging; // before the selection moves; allow false keeps it
    TTVChangedEvent OnChange; // after the selection moved (node may be null)
    TTVChangingEvent OnExpanding; // the node's children are read whatever the answer
    TTVChangedEvent OnExpanded;
    TTVChangingEvent OnCollapsing;
    TTVChangedEvent OnCollapsed;
    TNotifyEvent OnClick; // a click while a node is selected and its medium is the one known
    // A handler failed while the view itself ran it (a click, an expansion by
    // the user, a paint). Without it the failure is logged. Failures while an
    // operation of the tree runs go to that operation's caller instead.
    TErrorEvent onError;

    // The step after the owner has set the properties: selects InitialDirectory
    // when it is an existing directory, else the current directory.
    void loaded();

    // Volumes and directories.
    void ReadDrives();
    QList<Volume> ReadDriveMask();
    TDirNode *AddDriveNode(const QString &root, void *data);
    using DriveCaptionResult = VolumeBook::CaptionAndSerial;
    DriveCaptionResult DriveCaption(const QString &root) const;
    QString ShellDisplayName(const QString &path) const;
    void ReadDirectory(TDirNode *node);
    void ProbeDirectory(TDirNode *node);
    void ProbeChildren(TDirNode *node);
    bool AcceptDirectory(const QString &path);
    bool MatchDirTypes(quint32 attributes) const;
    TDirNode *AddDirNode(TDirNode *parent, const QString &path, void *data);
    void SetNodeImages(TDirNode *node, int image);
    void ClearTree();

    // Changes of volumes and media. The tree listens to the mount table's
    // change notice from its window step on; a notice runs mountChanged.
    // The serial of root's volume as it is now: its mount ID, -1 when it is
    // gone or cannot be read.
    int VolumeSerial(const QString &root) const;
    // Takes node back to unread: children gone, collapsed, probed anew.
    void ResetNode(TDirNode *node);
    // Adds the volume nodes that came (in the order of their paths) and
    // removes those that went; true when a node was added or removed.
    bool RefreshDrives();
    // Resets the node of every volume mounted anew since its serial was seen.
    void CheckMediaChange();
    TDirNode *InsertDriveNode(const QString &root, void *data);
    // The notice source the tree listens to (null before the window step).
    MountWatcher *mountNotices() const { return m_watcher.get(); }

    // Paths.
    void SelectPath(const QString &path);
    QString SelectedPath() const;
    TDirNode *FindPathNode(const QString &path) const;
    void RebuildTree();

    // State.
    TDirNode *selected() const;
    QList<TDirNode *> driveNodes() const;
    static TDirNode *asNode(QTreeWidgetItem *item);
    TDirNode *nodeAt(const QModelIndex &index) const { return asNode(itemFromIndex(index)); }
    // Roots of the volumes of the last ReadDriveMask after the DriveTypes filter.
    const QStringList &DriveMask() const { return m_volumes.DriveMask(); }
    // The last path selected on the volume of root (the root itself at first).
    QString lastPath(const QString &root) const { return m_volumes.lastPath(root); }
    // The serial last seen for the volume of root; 0 until first read.
    int knownSerial(const QString &root) const { return m_volumes.knownSerial(root); }
    int UpdateLock() const { return m_updateLock; }
    int ClosedFolderImage() const { return m_closedFolderImage; }
    int OpenFolderImage() const { return m_openFolderImage; }
    const VolumeSources &sources() const { return m_volumes.sources(); }
    // The window step (volumes read when ReadOnStart) runs once, at the first
    // of Loaded, SelectPath, showing, or this call.
    void handleNeeded();
    bool handleAllocated() const { return m_handleCreated; }

    // Nodes with at most this many unscanned children are probed at once on
    // expansion; of bigger folders only the rows in view, the rest as they
    // come into view.
    static constexpr int ProbeAtOnce = 256;

protected:
    // The window step: once, before the first reading or showing.
    virtual void createWnd();
    // Before a node is shown expanded: reads it and probes its children.
    virtual bool canExpand(TDirNode *node);
    // After the selection moved to node (null: none).
    virtual void change(TDirNode *node);
    // A click on the tree.
    virtual void click();
    // The mount table changed: the volumes that came or went, else the media
    // mounted anew, then the selection-change hook. Waits while the tree is
    // busy and runs when it is done.
    virtual void mountChanged();

    QString rootOfNode(const TDirNode *node) const;

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Lowers UpdateLock for its lifetime: the selection-change hook rests.
    class UpdateLockGuard
    {
    public:
        explicit UpdateLockGuard(TDirTree &tree)
            : m_tree(tree)
        {
            --m_tree.m_updateLock;
        }
        ~UpdateLockGuard()
        {
            if (++m_tree.m_updateLock == 0)
                m_tree.runPendingNotice();
        }
        UpdateLockGuard(const UpdateLockGuard &) = delete;
        UpdateLockGuard &operator=(const UpdateLockGuard &) = delete;

    private:
        TDirTree &m_tree;
    };

    VolumeBook m_volumes;
    int m_updateLock = 0;

private:
    class OwnCall;
    class Inside;

    // What the tree is in the middle of: each state keeps a step from running
    // again from inside itself, or hooks from running while nodes go.
    enum class TreeState : quint8 {
        Destroying, // for good
        Deleting, // nodes are being taken out
        RevertingExpansion, // the tree itself expands or collapses a node
        RevertingChange, // a refused move of the selection is undone
        KeepingSelection,
        ProbingInView, // the rows in view are being probed
        HandlingNotice,
    };
    using TreeStates = EnumSet<TreeState, quint8>;
    bool isInside(TreeState state) const { return m_states.contains(state); }

    void init();
    TDirNode *addDriveNodeAt(const QString &root, void *data, int index);
    void refreshMedium(TDirNode *drive, int serial);
    void deleteNode(TDirNode *node);
    void restoreMountPoint(const QString &root);
    void handleMountChange();
    bool busy() const;
    void runPendingNotice();
    // Runs the search of node's directory, the tree's own or OnFindDir's, and
    // hands each directory that passes the filters to take(name, path, data)
    // until take returns false.
    void searchDirectory(TDirNode *node,
                         const std::function<bool(const QString &, const QString &, void *)> &take);
    TDirNode *makeDirNode(const QString &path, const QString &caption, void *data);
    void addPlaceholder(TDirNode *node);
    void setPlaceholder(TDirNode *node, bool wanted);
    void deleteChildren(QTreeWidgetItem *node);
    void disposeDetached(const QList<QTreeWidgetItem *> &items);
    void dispose(QTreeWidgetItem *item, std::exception_ptr &failure);
    void probeChildrenAsShown(TDirNode *node);
    void probeRowsInView();
    void scheduleProbe();
    void setProbePending(TDirNode *node, bool pending);
    void showNode(TDirNode *node);
    bool allowChange(const QModelIndex &index);
    void handleCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void keepSelectionOnCurrent();
    void handleItemExpanded(QTreeWidgetItem *item);
    void handleItemCollapsed(QTreeWidgetItem *item);
    template<typename F> void runFromView(F &&f);
    void fail(std::exception_ptr error);

    bool m_readOnStart = true;
    bool m_fastLoad = false;
    TDirTypes m_dirTypes = {dtNormal, dtAll};
    bool m_goBelowRecycleBin = true;
    QString m_initialDirectory;
    TDriveTypes m_driveTypes = AllDriveTypes;
    bool m_hideSelection = false;
    bool m_readOnly = false;

    int m_closedFolderImage = -1;
    int m_openFolderImage = -1;
    int m_pendingProbes = 0; // nodes to probe once they come into view
    // Probing opens directories, which can take long on a slow volume: it runs
    // from the event loop after a paint, a scroll or an expansion, never from
    // inside a paint.
    QTimer m_probeTimer;
    bool m_handleCreated = false;
    TreeStates m_states;
    int m_ownCalls = 0;
    std::exception_ptr m_pendingError;
    std::shared_ptr<MountWatcher> m_watcher;
    bool m_noticePending = false;
};

} // namespace galerix
