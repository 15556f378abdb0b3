#include "dirtree/DirTree.h"
#include "tests/dirtree/TreeSupport.h"
#include "tests/shared/TmpfsMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

namespace galerix {
namespace {

using test::TreeTest;

// Volumes coming and going, media changing, and what the selection hooks
// make of it, on a fake mount table. A notice is fired by hand; the real one
// is seen in the tmpfs test at the end.
class DrivesTest : public TreeTest
{
protected:
    // record() hands the tree counters of this fixture, which are gone before
    // the base fixture lets go of the tree; its last deletions still count here.
    ~DrivesTest() override { tree.reset(); }

    // Takes a mount off the fake table. Mounting again afterwards would bring
    // it back, so tests unmount last.
    void unmount(const QString &mountPoint)
    {
        QFile file(fake.Path(QStringLiteral("mountinfo")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const QByteArray field = ' ' + test::FakeVolumes::escape(QFile::encodeName(mountPoint)) + ' ';
        QByteArray kept;
        for (const QByteArray &line : lines) {
            if (!line.isEmpty() && !line.contains(field))
                kept += line + '\n';
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept);
    }

    QString removableVolume(const QString &name)
    {
        const QString path = fake.dir(QStringLiteral("home/") + name);
        fake.disk(name, true);
        fake.mount(path, "vfat", fake.device(name));
        return path;
    }

    void notice() { tree->mountNotices()->fire(); }

    // Records OnChange, OnClick and deletions.
    void record()
    {
        tree->OnChange = [this](TDirTree *, TDirNode *node) { changes.append(node); };
        tree->OnClick = [this](TDirTree *) { ++clicks; };
        tree->OnDeleteItem = [this](QObject *, TDirNode *) { ++deleted; };
    }

    void clickOn(QTreeWidgetItem *item)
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
    const QString b = fake.fixedVolume(QStringLiteral("b"));
    const QString e = fake.fixedVolume(QStringLiteral("e"));
    fake.dir(QStringLiteral("home/b/Sub"));
    load();
    tree->SelectPath(b + QStringLiteral("/Sub"));
    TDirNode *selected = tree->selected();
    record();

    // A fixed volume with a directory, a fixed one without, a removable one.
    const QString c = fake.fixedVolume(QStringLiteral("c"));
    fake.dir(QStringLiteral("home/c/Fotos"));
    const QString d = fake.fixedVolume(QStringLiteral("d"));
    const QString a = removableVolume(QStringLiteral("a"));
    notice();

    EXPECT_EQ(topLevelPaths(),
              (QStringList{QStringLiteral("/"), slash(a), slash(b), slash(c), slash(d), slash(e)}));
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(c))); // probed: it has a directory
    EXPECT_FALSE(hasExpandButton(nodeOf(d))); // probed: it has none
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(a))); // removable: not read at all
    EXPECT_EQ(nodeOf(c)->text(0), QStringLiteral(" (") + c + QLatin1Char(')'));
    EXPECT_EQ(tree->knownSerial(slash(c)), tree->VolumeSerial(slash(c)));
    EXPECT_TRUE(tree->DriveMask().contains(slash(a)));

    // The rest stays as it was; the hook reports the unchanged selection.
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_TRUE(nodeOf(b)->isExpanded());
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
    EXPECT_EQ(deleted, 0);

    // A notice with nothing new changes nothing and resets nothing.
    changes.clear();
    notice();
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
    EXPECT_EQ(deleted, 0);
}

TEST_F(DrivesTest, AVolumeThatVanishesTakesItsSubtreeAndTheSelectionMovesOn)
{
    const QString a = fake.fixedVolume(QStringLiteral("a"));
    const QString b = fake.fixedVolume(QStringLiteral("b"));
    const QString c = fake.fixedVolume(QStringLiteral("c"));
    fake.dir(QStringLiteral("home/b/X/Y"));
    fake.dir(QStringLiteral("home/b/Z"));
    load();
    tree->SelectPath(b + QStringLiteral("/X/Y"));
    const int nodesOfB = 1 + countNodes(nodeOf(b));
    record();

    unmount(b);
    notice();

    EXPECT_EQ(topLevelPaths(), (QStringList{QStringLiteral("/"), slash(a), slash(c)}));
    EXPECT_EQ(tree->FindPathNode(b + QStringLiteral("/X/")), nullptr);
    EXPECT_EQ(deleted, nodesOfB);
    EXPECT_FALSE(tree->DriveMask().contains(slash(b)));
    // The view moves the selection to the next volume; OnChange says so once.
    ASSERT_NE(tree->selected(), nullptr);
    EXPECT_EQ(tree->selected(), nodeOf(c));
    EXPECT_EQ(changes, QList<TDirNode *>{nodeOf(c)});
    EXPECT_EQ(tree->SelectedPath(), slash(c));
}

TEST_F(DrivesTest, KindsOutsideDriveTypesAreNeitherAddedNorRemoved)
{
    const QString fixed = fake.fixedVolume(QStringLiteral("fixed"));
    const QString ram = fake.dir(QStringLiteral("home/ram"));
    fake.mount(ram, "tmpfs", QStringLiteral("tmpfs"));
    load([](TDirTree &t) { t.setDriveTypes({drtFixed}); });
    EXPECT_EQ(topLevelPaths(), QStringList{slash(fixed)});
    record();

    const QString ram2 = fake.dir(QStringLiteral("home/ram2"));
    fake.mount(ram2, "tmpfs", QStringLiteral("tmpfs"));
    EXPECT_FALSE(tree->RefreshDrives());
    unmount(ram);
    EXPECT_FALSE(tree->RefreshDrives());

    EXPECT_EQ(topLevelPaths(), QStringList{slash(fixed)});
    EXPECT_EQ(tree->DriveMask(), QStringList{slash(fixed)});
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(deleted, 0);
}

TEST_F(DrivesTest, DriveTypesSetterKeepsTheOtherNodesWithExpansionAndSelection)
{
    const QString fixed = fake.fixedVolume(QStringLiteral("fixed"));
    fake.dir(QStringLiteral("home/fixed/Web/Img"));
    fake.dir(QStringLiteral("home/fixed/Zeta"));
    const QString usb = removableVolume(QStringLiteral("usb"));
    const QString ram = fake.dir(QStringLiteral("home/ram"));
    fake.mount(ram, "tmpfs", QStringLiteral("tmpfs"));
    load();
    tree->SelectPath(fixed + QStringLiteral("/Web/Img"));
    TDirNode *selected = tree->selected();
    TDirNode *web = nodeOf(fixed + QStringLiteral("/Web"));
    int goneNodes = 0;
    for (const QString &path : {QStringLiteral("/"), usb, ram})
        goneNodes += 1 + countNodes(nodeOf(path));
    record();

    tree->setDriveTypes({drtFixed});
    EXPECT_EQ(topLevelPaths(), QStringList{slash(fixed)});
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_EQ(nodeOf(fixed + QStringLiteral("/Web")), web); // not read anew
    EXPECT_TRUE(nodeOf(fixed)->isExpanded());
    EXPECT_TRUE(web->isExpanded());
    EXPECT_EQ(deleted, goneNodes);
    EXPECT_EQ(changes, QList<TDirNode *>{selected});

    tree->setDriveTypes(AllDriveTypes);
    EXPECT_EQ(topLevelPaths(), (QStringList{QStringLiteral("/"), slash(fixed), slash(ram), slash(usb)}));
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_TRUE(web->isExpanded());
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(usb)));
}

TEST_F(DrivesTest, ClickAfterAChangeOfMediumResetsTheVolumeAndReportsItAsAChange)
{
    const QString disc = fake.fixedVolume(QStringLiteral("disc"));
    fake.dir(QStringLiteral("home/disc/Old/Deep"));
    load();
    tree->SelectPath(disc + QStringLiteral("/Old"));
    TDirNode *old = tree->selected();
    tree->setReadOnly(true); // no caption editor from clicking the selected node
    record();

    clickOn(old);
    EXPECT_EQ(clicks, 1); // same medium: a plain click
    EXPECT_TRUE(changes.isEmpty());

    // Another medium in the same place: a new mount, with a label.
    const QString device = fake.device(QStringLiteral("sr1"));
    fake.label(device, QStringLiteral("NUEVO"));
    const int id = fake.mount(disc, "ext4", device);
    deleted = 0;
    const int below = countNodes(nodeOf(disc));
    clickOn(old);

    TDirNode *drive = nodeOf(disc);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, QList<TDirNode *>{drive});
    EXPECT_EQ(tree->selected(), drive);
    EXPECT_FALSE(drive->isExpanded());
    EXPECT_TRUE(hasOnlyPlaceholder(drive));
    EXPECT_FALSE(drive->entry()->Scanned);
    EXPECT_EQ(deleted, below);
    EXPECT_EQ(drive->text(0), QStringLiteral("NUEVO (") + disc + QLatin1Char(')'));
    EXPECT_EQ(tree->knownSerial(slash(disc)), id);
    EXPECT_EQ(tree->lastPath(slash(disc)), slash(disc));

    // Known now: the next click is a click again.
    clickOn(drive);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(DrivesTest, SelectingOnAChangedMediumSelectsTheVolume)
{
    const QString disc = fake.fixedVolume(QStringLiteral("disc"));
    fake.dir(QStringLiteral("home/disc/A"));
    load();
    tree->SelectPath(disc);
    record();
    fake.mount(disc, "ext4", fake.device(QStringLiteral("sr1")));

    tree->SelectPath(disc + QStringLiteral("/A"));
    EXPECT_EQ(tree->selected(), nodeOf(disc));
    EXPECT_EQ(changes, QList<TDirNode *>{nodeOf(disc)});
    EXPECT_EQ(tree->lastPath(slash(disc)), slash(disc));
    // The medium is known now: the directory can be selected.
    tree->SelectPath(disc + QStringLiteral("/A"));
    EXPECT_EQ(tree->SelectedPath(), disc + QStringLiteral("/A/"));
}

TEST_F(DrivesTest, ANoticeResetsAVolumeMountedAnew)
{
    const QString disc = fake.fixedVolume(QStringLiteral("disc"));
    const QString other = fake.fixedVolume(QStringLiteral("other"));
    fake.dir(QStringLiteral("home/disc/A"));
    fake.dir(QStringLiteral("home/other/B"));
    load();
    expand(disc);
    tree->SelectPath(other + QStringLiteral("/B"));
    TDirNode *selected = tree->selected();
    record();

    const int id = fake.mount(disc, "ext4", fake.device(QStringLiteral("sr1")));
    notice();
    EXPECT_FALSE(nodeOf(disc)->isExpanded());
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(disc)));
    EXPECT_EQ(tree->knownSerial(slash(disc)), id);
    // The other volume and the selection are untouched.
    EXPECT_EQ(tree->selected(), selected);
    EXPECT_EQ(changes, QList<TDirNode *>{selected});
}

TEST_F(DrivesTest, AClickWithNothingSelectedDoesNothing)
{
    fake.fixedVolume(QStringLiteral("a"));
    load();
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    // The view makes the first row current when it gets the focus.
    tree->setCurrentItem(nullptr);
    record();
    // Below the last row: nothing gets selected by it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
    EXPECT_EQ(tree->selected(), nullptr);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(DrivesTest, LastPathsFollowTheSelectionPerVolume)
{
    const QString a = fake.fixedVolume(QStringLiteral("a"));
    const QString b = fake.fixedVolume(QStringLiteral("b"));
    fake.dir(QStringLiteral("home/a/Web/Img"));
    fake.dir(QStringLiteral("home/b/Fotos"));
    load();

    tree->SelectPath(a + QStringLiteral("/Web/Img"));
    tree->SelectPath(b + QStringLiteral("/Fotos"));
    EXPECT_EQ(tree->lastPath(slash(a)), a + QStringLiteral("/Web/Img/"));
    EXPECT_EQ(tree->lastPath(slash(b)), b + QStringLiteral("/Fotos/"));

    // Moved by the view, as the keyboard does.
    tree->setCurrentItem(nodeOf(a + QStringLiteral("/Web")));
    EXPECT_EQ(tree->lastPath(slash(a)), a + QStringLiteral("/Web/"));
    tree->setCurrentItem(nodeOf(a));
    EXPECT_EQ(tree->lastPath(slash(a)), slash(a));
    EXPECT_EQ(tree->lastPath(slash(b)), b + QStringLiteral("/Fotos/"));
}

TEST_F(DrivesTest, AMountPointReadAsADirectoryGivesWayToItsVolume)
{
    const QString host = fake.fixedVolume(QStringLiteral("host"));
    const QString inner = fake.dir(QStringLiteral("home/host/inner"));
    fake.dir(QStringLiteral("home/host/inner/Sub"));
    load();
    tree->SelectPath(inner + QStringLiteral("/Sub"));
    record();

    fake.mount(inner, "ext4", fake.device(QStringLiteral("vdi")));
    notice();

    TDirNode *volume = nodeOf(inner);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->parent(), nullptr);
    EXPECT_TRUE(captions(nodeOf(host)).isEmpty());
    // The view moved the selection up out of what went.
    EXPECT_EQ(tree->selected(), nodeOf(host));
    EXPECT_EQ(changes, QList<TDirNode *>{nodeOf(host)});

    // Unmounted, it is a directory of its read parent again, in name order.
    fake.dir(QStringLiteral("home/host/alpha"));
    fake.dir(QStringLiteral("home/host/zeta"));
    tree->ResetNode(nodeOf(host));
    expand(host);
    unmount(inner);
    notice();
    EXPECT_EQ(captions(nodeOf(host)),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("inner"), QStringLiteral("zeta")}));
    ASSERT_NE(nodeOf(inner), nullptr);
    EXPECT_EQ(nodeOf(inner)->parent(), nodeOf(host));
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(inner))); // Sub is still there
}

TEST_F(DrivesTest, EveryTreeReactsToANotice)
{
    fake.fixedVolume(QStringLiteral("a"));
    load();
    TDirTree second(fake.sources());
    second.handleNeeded();
    EXPECT_EQ(second.mountNotices(), tree->mountNotices());

    const QString b = fake.fixedVolume(QStringLiteral("b"));
    notice();
    EXPECT_NE(tree->FindPathNode(b), nullptr);
    EXPECT_NE(second.FindPathNode(b), nullptr);
}

TEST_F(DrivesTest, ANoticeDuringReadDrivesIsHandledAfterIt)
{
    fake.fixedVolume(QStringLiteral("a"));
    QString late;
    make([&](TDirTree &t) {
        t.OnAddDir = [&](TDirTree *sender, const QString &, bool &) {
            if (!late.isEmpty())
                return;
            // The volumes have been read already when this runs.
            late = fake.fixedVolume(QStringLiteral("late"));
            sender->mountNotices()->fire();
        };
    });
    tree->handleNeeded();
    ASSERT_FALSE(late.isEmpty());
    EXPECT_EQ(nodeOf(late), nullptr);

    test::processEventsUntil([&] { return nodeOf(late) != nullptr; }, 2000);
    EXPECT_NE(nodeOf(late), nullptr);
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
    if (!mount.mounted())
        GTEST_SKIP() << qPrintable(mount.skipped());
    QDir().mkpath(point + QStringLiteral("/Fotos"));

    // No hand fires here: the kernel's notice does it.
    EXPECT_TRUE(test::processEventsUntil([&] { return tree.FindPathNode(point) != nullptr; }));
    if (TDirNode *node = tree.FindPathNode(point)) {
        EXPECT_EQ(node->text(0), QStringLiteral(" (") + point + QLatin1Char(')'));
    }

    mount.unmount();
    EXPECT_TRUE(test::processEventsUntil([&] { return tree.FindPathNode(point) == nullptr; }));
}

} // namespace
} // namespace galerix
