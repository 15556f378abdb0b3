#include "dirtree/DirTree.h"
#include "tests/dirtree/TreeSupport.h"
#include "tests/shared/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace galerix {
namespace {

using test::TreeTest;

// Volumes coming and going, media changing, and what the selection hooks
// make of it, on a fake mount table. A notice is fired by hand; the real one
// is seen in the tmpfs test at the end.
class DrivesTest : public TreeTest
{
protected:
    // Record() hands the tree counters of this fixture, which are gone before
    // the base fixture lets go of the tree; its last deletions still count here.
    ~DrivesTest() override { tree.reset(); }

    // Takes a mount off the fake table. Mounting again afterwards would bring
    // it back, so tests unmount last.
    void Unmount(const QString &mountPoint)
    {
        QFile file(fake.Path(QStringLiteral("mountinfo")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const QByteArray field = ' ' + test::FakeVolumes::Escape(QFile::encodeName(mountPoint)) + ' ';
        QByteArray kept;
        for (const QByteArray &line : lines) {
            if (!line.isEmpty() && !line.contains(field))
                kept += line + '\n';
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept);
    }

    QString RemovableVolume(const QString &name)
    {
        const QString path = fake.Dir(QStringLiteral("home/") + name);
        fake.Disk(name, true);
        fake.Mount(path, "vfat", fake.Device(name));
        return path;
    }

    void Notice() { tree->mountNotices()->fire(); }

    // Records OnChange, OnClick and deletions.
    void Record()
    {
        tree->OnChange = [this](TDirTree *, TDirNode *node) { changes.append(node); };
        tree->OnClick = [this](TDirTree *) { ++clicks; };
        tree->OnDeleteItem = [this](QObject *, TDirNode *) { ++deleted; };
    }

    void ClickOn(QTreeWidgetItem *item)
    {
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        const QRect rect = tree->visualItemRect(item);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QList<TDirNode *> changes;
    int clicks = 0;
    int deleted = 0;
};

TEST_F(DrivesTest, AVolumeThatAppearsIsInsertedInOrderAsReadDrivesWouldGiveIt)
{
    const QString b = fake.FixedVolume(QStringLiteral("b"));
    const QString e = fake.FixedVolume(QStringLiteral("e"));
    fake.Dir(QStringLiteral("home/b/Sub"));
    Load();
    tree->SelectPath(b + QStringLiteral("/Sub"));
    TDirNode *selected = tree->selected();
    Record();

    // A fixed volume with a directory, a fixed one without, a removable one.
    const QString c = fake.FixedVolume(QStringLiteral("c"));
    fake.Dir(QStringLiteral("home/c/Fotos"));
    const QString d = fake.FixedVolume(QStringLiteral("d"));
    const QString a = RemovableVolume(QStringLiteral("a"));
    Notice();

    EXPECT_EQ(TopLevelPaths(), (QStringList{QStringLiteral("/"), Slash(a), Slash(b), Slash(c), Slash(d), Slash(e)}));
    EXPECT_TRUE(HasOnlyPlaceholder(Node(c)));  // probed: it has a directory
    EXPECT_FALSE(HasExpandButton(Node(d)));    // probed: it has none
    EXPECT_TRUE(HasOnlyPlaceholder(Node(a)));  // removable: not read at all
    EXPECT_EQ(Node(c)->text(0), QStringLiteral(" (") + c + QLatin1Char(')'));
    EXPECT_EQ(tree->knownSerial(Slash(c)), tree->VolumeSerial(Slash(c)));
    EXPECT_TRUE(tree->DriveMask().contains(Slash(a)));

    // The rest stays as it was; the hook reports the unchanged selection.
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_TRUE(Node(b)->isExpanded());
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
    EXPECT_EQ(deleted, 0);

    // A notice with nothing new changes nothing and resets nothing.
    changes.clear();
    Notice();
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
    EXPECT_EQ(deleted, 0);
}

TEST_F(DrivesTest, AVolumeThatVanishesTakesItsSubtreeAndTheSelectionMovesOn)
{
    const QString a = fake.FixedVolume(QStringLiteral("a"));
    const QString b = fake.FixedVolume(QStringLiteral("b"));
    const QString c = fake.FixedVolume(QStringLiteral("c"));
    fake.Dir(QStringLiteral("home/b/X/Y"));
    fake.Dir(QStringLiteral("home/b/Z"));
    Load();
    tree->SelectPath(b + QStringLiteral("/X/Y"));
    const int nodesOfB = 1 + CountNodes(Node(b));
    Record();

    Unmount(b);
    Notice();

    EXPECT_EQ(TopLevelPaths(), (QStringList{QStringLiteral("/"), Slash(a), Slash(c)}));
    EXPECT_EQ(tree->FindPathNode(b + QStringLiteral("/X/")), nullptr);
    EXPECT_EQ(deleted, nodesOfB);
    EXPECT_FALSE(tree->DriveMask().contains(Slash(b)));
    // The view moves the selection to the next volume; OnChange says so once.
    ASSERT_NE(tree->selected(), nullptr);
    EXPECT_EQ(tree->selected(), Node(c));
    EXPECT_EQ(changes, QList<TDirNode *>{Node(c)});
    EXPECT_EQ(tree->SelectedPath(), Slash(c));
}

TEST_F(DrivesTest, KindsOutsideDriveTypesAreNeitherAddedNorRemoved)
{
    const QString fixed = fake.FixedVolume(QStringLiteral("fixed"));
    const QString ram = fake.Dir(QStringLiteral("home/ram"));
    fake.Mount(ram, "tmpfs", QStringLiteral("tmpfs"));
    Load([](TDirTree &t) { t.SetDriveTypes({drtFixed}); });
    EXPECT_EQ(TopLevelPaths(), QStringList{Slash(fixed)});
    Record();

    const QString ram2 = fake.Dir(QStringLiteral("home/ram2"));
    fake.Mount(ram2, "tmpfs", QStringLiteral("tmpfs"));
    EXPECT_FALSE(tree->RefreshDrives());
    Unmount(ram);
    EXPECT_FALSE(tree->RefreshDrives());

    EXPECT_EQ(TopLevelPaths(), QStringList{Slash(fixed)});
    EXPECT_EQ(tree->DriveMask(), QStringList{Slash(fixed)});
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(deleted, 0);
}

TEST_F(DrivesTest, DriveTypesSetterKeepsTheOtherNodesWithExpansionAndSelection)
{
    const QString fixed = fake.FixedVolume(QStringLiteral("fixed"));
    fake.Dir(QStringLiteral("home/fixed/Web/Img"));
    fake.Dir(QStringLiteral("home/fixed/Zeta"));
    const QString usb = RemovableVolume(QStringLiteral("usb"));
    const QString ram = fake.Dir(QStringLiteral("home/ram"));
    fake.Mount(ram, "tmpfs", QStringLiteral("tmpfs"));
    Load();
    tree->SelectPath(fixed + QStringLiteral("/Web/Img"));
    TDirNode *selected = tree->selected();
    TDirNode *web = Node(fixed + QStringLiteral("/Web"));
    int goneNodes = 0;
    for (const QString &path : {QStringLiteral("/"), usb, ram})
        goneNodes += 1 + CountNodes(Node(path));
    Record();

    tree->SetDriveTypes({drtFixed});
    EXPECT_EQ(TopLevelPaths(), QStringList{Slash(fixed)});
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_EQ(Node(fixed + QStringLiteral("/Web")), web);  // not read anew
    EXPECT_TRUE(Node(fixed)->isExpanded());
    EXPECT_TRUE(web->isExpanded());
    EXPECT_EQ(deleted, goneNodes);
    EXPECT_EQ(changes, QList<TDirNode *>{selected});

    tree->SetDriveTypes(kAllDriveTypes);
    EXPECT_EQ(TopLevelPaths(), (QStringList{QStringLiteral("/"), Slash(fixed), Slash(ram), Slash(usb)}));
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_TRUE(web->isExpanded());
    EXPECT_TRUE(HasOnlyPlaceholder(Node(usb)));
}

TEST_F(DrivesTest, ClickAfterAChangeOfMediumResetsTheVolumeAndReportsItAsAChange)
{
    const QString disc = fake.FixedVolume(QStringLiteral("disc"));
    fake.Dir(QStringLiteral("home/disc/Old/Deep"));
    Load();
    tree->SelectPath(disc + QStringLiteral("/Old"));
    TDirNode *old = tree->selected();
    tree->setReadOnly(true);  // no caption editor from clicking the selected node
    Record();

    ClickOn(old);
    EXPECT_EQ(clicks, 1);  // same medium: a plain click
    EXPECT_TRUE(changes.isEmpty());

    // Another medium in the same place: a new mount, with a label.
    const QString device = fake.Device(QStringLiteral("sr1"));
    fake.Label(device, QStringLiteral("NUEVO"));
    const int id = fake.Mount(disc, "ext4", device);
    deleted = 0;
    const int below = CountNodes(Node(disc));
    ClickOn(old);

    TDirNode *drive = Node(disc);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, QList<TDirNode *>{drive});
    EXPECT_EQ(tree->selected(), drive);
    EXPECT_FALSE(drive->isExpanded());
    EXPECT_TRUE(HasOnlyPlaceholder(drive));
    EXPECT_FALSE(drive->entry()->Scanned);
    EXPECT_EQ(deleted, below);
    EXPECT_EQ(drive->text(0), QStringLiteral("NUEVO (") + disc + QLatin1Char(')'));
    EXPECT_EQ(tree->knownSerial(Slash(disc)), id);
    EXPECT_EQ(tree->lastPath(Slash(disc)), Slash(disc));

    // Known now: the next click is a click again.
    ClickOn(drive);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(DrivesTest, SelectingOnAChangedMediumSelectsTheVolume)
{
    const QString disc = fake.FixedVolume(QStringLiteral("disc"));
    fake.Dir(QStringLiteral("home/disc/A"));
    Load();
    tree->SelectPath(disc);
    Record();
    fake.Mount(disc, "ext4", fake.Device(QStringLiteral("sr1")));

    tree->SelectPath(disc + QStringLiteral("/A"));
    EXPECT_EQ(tree->selected(), Node(disc));
    EXPECT_EQ(changes, QList<TDirNode *>{Node(disc)});
    EXPECT_EQ(tree->lastPath(Slash(disc)), Slash(disc));
    // The medium is known now: the directory can be selected.
    tree->SelectPath(disc + QStringLiteral("/A"));
    EXPECT_EQ(tree->SelectedPath(), disc + QStringLiteral("/A/"));
}

TEST_F(DrivesTest, ANoticeResetsAVolumeMountedAnew)
{
    const QString disc = fake.FixedVolume(QStringLiteral("disc"));
    const QString other = fake.FixedVolume(QStringLiteral("other"));
    fake.Dir(QStringLiteral("home/disc/A"));
    fake.Dir(QStringLiteral("home/other/B"));
    Load();
    Expand(disc);
    tree->SelectPath(other + QStringLiteral("/B"));
    TDirNode *selected = tree->selected();
    Record();

    const int id = fake.Mount(disc, "ext4", fake.Device(QStringLiteral("sr1")));
    Notice();
    EXPECT_FALSE(Node(disc)->isExpanded());
    EXPECT_TRUE(HasOnlyPlaceholder(Node(disc)));
    EXPECT_EQ(tree->knownSerial(Slash(disc)), id);
    // The other volume and the selection are untouched.
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
}

TEST_F(DrivesTest, AClickWithNothingSelectedDoesNothing)
{
    fake.FixedVolume(QStringLiteral("a"));
    Load();
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    // The view makes the first row current when it gets the focus.
    tree->setCurrentItem(nullptr);
    Record();
    // Below the last row: nothing gets selected by it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
    EXPECT_EQ(tree->selected(), nullptr);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(DrivesTest, LastPathsFollowTheSelectionPerVolume)
{
    const QString a = fake.FixedVolume(QStringLiteral("a"));
    const QString b = fake.FixedVolume(QStringLiteral("b"));
    fake.Dir(QStringLiteral("home/a/Web/Img"));
    fake.Dir(QStringLiteral("home/b/Fotos"));
    Load();

    tree->SelectPath(a + QStringLiteral("/Web/Img"));
    tree->SelectPath(b + QStringLiteral("/Fotos"));
    EXPECT_EQ(tree->lastPath(Slash(a)), a + QStringLiteral("/Web/Img/"));
    EXPECT_EQ(tree->lastPath(Slash(b)), b + QStringLiteral("/Fotos/"));

    // Moved by the view, as the keyboard does.
    tree->setCurrentItem(Node(a + QStringLiteral("/Web")));
    EXPECT_EQ(tree->lastPath(Slash(a)), a + QStringLiteral("/Web/"));
    tree->setCurrentItem(Node(a));
    EXPECT_EQ(tree->lastPath(Slash(a)), Slash(a));
    EXPECT_EQ(tree->lastPath(Slash(b)), b + QStringLiteral("/Fotos/"));
}

TEST_F(DrivesTest, AMountPointReadAsADirectoryGivesWayToItsVolume)
{
    const QString host = fake.FixedVolume(QStringLiteral("host"));
    const QString inner = fake.Dir(QStringLiteral("home/host/inner"));
    fake.Dir(QStringLiteral("home/host/inner/Sub"));
    Load();
    tree->SelectPath(inner + QStringLiteral("/Sub"));
    Record();

    fake.Mount(inner, "ext4", fake.Device(QStringLiteral("vdi")));
    Notice();

    TDirNode *volume = Node(inner);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->parent(), nullptr);
    EXPECT_TRUE(Captions(Node(host)).isEmpty());
    // The view moved the selection up out of what went.
    EXPECT_EQ(tree->selected(), Node(host));
    EXPECT_EQ(changes, QList<TDirNode *>{Node(host)});

    // Unmounted, it is a directory of its read parent again, in name order.
    fake.Dir(QStringLiteral("home/host/alpha"));
    fake.Dir(QStringLiteral("home/host/zeta"));
    tree->ResetNode(Node(host));
    Expand(host);
    Unmount(inner);
    Notice();
    EXPECT_EQ(Captions(Node(host)), (QStringList{QStringLiteral("alpha"), QStringLiteral("inner"), QStringLiteral("zeta")}));
    ASSERT_NE(Node(inner), nullptr);
    EXPECT_EQ(Node(inner)->parent(), Node(host));
    EXPECT_TRUE(HasOnlyPlaceholder(Node(inner)));  // Sub is still there
}

TEST_F(DrivesTest, EveryTreeReactsToANotice)
{
    fake.FixedVolume(QStringLiteral("a"));
    Load();
    TDirTree second(fake.Sources());
    second.handleNeeded();
    EXPECT_EQ(second.mountNotices(), tree->mountNotices());

    const QString b = fake.FixedVolume(QStringLiteral("b"));
    Notice();
    EXPECT_NE(tree->FindPathNode(b), nullptr);
    EXPECT_NE(second.FindPathNode(b), nullptr);
}

TEST_F(DrivesTest, ANoticeDuringReadDrivesIsHandledAfterIt)
{
    fake.FixedVolume(QStringLiteral("a"));
    QString late;
    Make([&](TDirTree &t) {
        t.OnAddDir = [&](TDirTree *sender, const QString &, bool &) {
            if (!late.isEmpty())
                return;
            // The volumes have been read already when this runs.
            late = fake.FixedVolume(QStringLiteral("late"));
            sender->mountNotices()->fire();
        };
    });
    tree->handleNeeded();
    ASSERT_FALSE(late.isEmpty());
    EXPECT_EQ(Node(late), nullptr);

    test::ProcessEventsUntil([&] { return Node(late) != nullptr; }, 2000);
    EXPECT_NE(Node(late), nullptr);
    EXPECT_EQ(tree->UpdateLock(), 0);
}

TEST(DrivesRealTest, ARealTmpfsBelowAUserPlaceIsNoticed)
{
    QTemporaryDir place;
    const QString base = QDir(place.path()).canonicalPath();
    const QString point = base + QStringLiteral("/vol");
    ASSERT_TRUE(QDir().mkpath(point));

    VolumeSources sources;
    sources.userParents = {base + QLatin1Char('/')};
    sources.removableParents = {};
    TDirTree tree(sources);
    tree.handleNeeded();
    ASSERT_TRUE(tree.mountNotices()->isWatching());
    ASSERT_EQ(tree.FindPathNode(point), nullptr);

    test::TmpfsMount mount(point);
    if (!mount.Mounted())
        GTEST_SKIP() << qPrintable(mount.Skipped());
    QDir().mkpath(point + QStringLiteral("/Fotos"));

    // No hand fires here: the kernel's notice does it.
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return tree.FindPathNode(point) != nullptr; }));
    if (TDirNode *node = tree.FindPathNode(point)) {
        EXPECT_EQ(node->text(0), QStringLiteral(" (") + point + QLatin1Char(')'));
    }

    mount.Unmount();
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return tree.FindPathNode(point) == nullptr; }));
}

} // namespace
} // namespace galerix
