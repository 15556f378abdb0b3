/*
 * Drives a directory tree over fake volumes and checks which node ends up selected, what gets read
 * from disk on the way, and which handlers are called. A test first builds the tree with load() or
 * make(), whose callback sets options and handlers before anything is read, and then selects by
 * path, rebuilds or clicks. Results are mostly read back through SelectedPath(), which ends in "/"
 * for a selected directory and is "?" when nothing is selected. Several tests also set the current
 * directory of the process, because selection falls back on it.
 */
#include "dirtree/DirTree.h"
#include "platform/base/Error.h"
#include "tests/dirtree/TreeSupport.h"

#include <gtest/gtest.h>

#include <QTest>

namespace galerix {
namespace {

using test::CurrentDirectoryScope;
using test::RecordingSearch;
using test::TreeTest;

// Two volumes with a few directories each, in place before the tree exists. The constructor leaves
// `tree` empty, so a test has to call load() or make() before it touches the tree.
class SelectTest : public TreeTest
{
protected:
    SelectTest()
    {
        vol = fake.fixedVolume(QStringLiteral("vol"));
        other = fake.fixedVolume(QStringLiteral("other"));
        // The leading dot makes `.hidden` a hidden directory, which the tests filter out or let in
        // through setDirTypes().
        fake.dir(QStringLiteral("home/vol/Web/img/thumbs"));
        fake.dir(QStringLiteral("home/vol/Web/.hidden/inside"));
        fake.file(QStringLiteral("home/vol/Web/index.html"));
        fake.dir(QStringLiteral("home/other/Fotos"));
    }

    // Both paths are kept without a final "/", while the tree reports directories with one;
    // slash() bridges the two in comparisons.
    QString vol;
    QString other;
};

TEST_F(SelectTest, SelectsAnExistingDirectoryAndReadsTheWayDown)
{
    load();
    // The check on the visible rectangle further down needs a window that has been laid out, so
    // the tree is shown before anything is selected.
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    for (const QString &spelling : {vol + QStringLiteral("/Web/img"), vol + QStringLiteral("/Web/img/")}) {
        tree->SelectPath(spelling);
        EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/img/")) << qPrintable(spelling);
    }
    TDirNode *img = tree->selected();
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(nodeOf(vol)->isExpanded());
    EXPECT_TRUE(nodeOf(vol + QStringLiteral("/Web"))->isExpanded());
    // Selecting opens the ancestors so that the node can be seen, but leaves the node itself
    // closed.
    EXPECT_FALSE(img->isExpanded());
    // Its own subdirectories are read already.
    EXPECT_TRUE(img->entry()->Scanned);
    EXPECT_EQ(captions(img), QStringList{QStringLiteral("thumbs")});
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(img)));

    tree->SelectPath(vol);
    EXPECT_EQ(tree->SelectedPath(), slash(vol));
    // Because the separator is already there, a file name can be appended directly to the selected
    // path.
    EXPECT_EQ(tree->SelectedPath() + QStringLiteral("~velmora.html"), vol + QStringLiteral("/~velmora.html"));
}

TEST_F(SelectTest, QuestionMarkAndEmptyText)
{
    load();
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("?"));
    // "?" is accepted as input too and changes nothing, with or without a selection, so a value
    // taken from SelectedPath() can be handed back. An empty string is an error instead.
    tree->SelectPath(QStringLiteral("?"));
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("?"));

    tree->SelectPath(vol + QStringLiteral("/Web"));
    tree->SelectPath(QStringLiteral("?"));
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));
    try {
        tree->SelectPath(QString());
        FAIL() << "the empty path was accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Path Name"));
    }
    // The error is raised without losing the selection that was there before.
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));
}

TEST_F(SelectTest, AMissingPathSelectsTheVolumeOfTheCurrentDirectory)
{
    // The current directory is Fotos, but the expected fallback is the root of its volume, not
    // Fotos itself.
    const CurrentDirectoryScope cwd(other + QStringLiteral("/Fotos"));
    load();
    tree->SelectPath(vol + QStringLiteral("/Web"));
    const QString missing[] = {
        vol + QStringLiteral("/Web/gone"),
        vol + QStringLiteral("/WEB/img"), // names compare exactly
        QStringLiteral("/nonexistent/galerix/path"),
    };
    for (const QString &path : missing) {
        // Selected anew in each round: the round before ended on the other volume, which would
        // otherwise pass for the result of this one.
        tree->SelectPath(vol + QStringLiteral("/Web"));
        tree->SelectPath(path);
        EXPECT_EQ(tree->SelectedPath(), slash(other)) << qPrintable(path);
    }

    // With that volume left out, the node that holds the directory is "/".
    tree->OnAddDir = [&](TDirTree *, const QString &path, bool &doAdd) { doAdd = path != slash(other); };
    // The handler is asked while volumes are read, so they are read again for it to take effect.
    tree->ReadDrives();
    tree->SelectPath(missing[0]);
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("/"));
}

TEST_F(SelectTest, AnExistingPathWithoutANodeKeepsTheSelection)
{
    // With normal directories alone, `.hidden` gets no node, so a path below it exists on disk but
    // cannot be reached in the tree.
    load([](TDirTree &t) { t.setDirTypes({dtNormal}); });
    const QString web = vol + QStringLiteral("/Web/");
    const QString kept[] = {
        vol + QStringLiteral("/Web/index.html"), // a file
        vol + QStringLiteral("/Web/.hidden/inside"), // below a filtered directory
        vol + QStringLiteral("/Web//img"), // doubled separator
        QStringLiteral("home"), // relative
    };
    // Makes the relative path "home" exist. If it did not, it would count as a missing path and
    // move the selection to a volume.
    const CurrentDirectoryScope cwd(fake.base());
    for (const QString &path : kept) {
        tree->SelectPath(web);
        tree->SelectPath(path);
        EXPECT_EQ(tree->SelectedPath(), web) << qPrintable(path);
    }
    // The directories matched on the way were read.
    EXPECT_TRUE(nodeOf(web)->entry()->Scanned);
}

TEST_F(SelectTest, FindPathNodeSeesOnlyWhatIsRead)
{
    load();
    const QString web = vol + QStringLiteral("/Web");
    // Loading reads the volumes but not their contents, so Web has no node until its volume is
    // expanded.
    EXPECT_EQ(nodeOf(web), nullptr);
    EXPECT_EQ(nodeOf(vol)->entry()->Path, slash(vol));
    EXPECT_EQ(nodeOf(slash(vol)), nodeOf(vol));
    expand(vol);
    ASSERT_NE(nodeOf(web), nullptr);
    EXPECT_EQ(nodeOf(web)->entry()->Path, slash(web));
    // Expanding reads one level: Web has its node now, but img inside it does not.
    EXPECT_EQ(nodeOf(web + QStringLiteral("/img")), nullptr);
    EXPECT_EQ(nodeOf(QStringLiteral("/nonexistent/")), nullptr);
    EXPECT_EQ(nodeOf(QString()), nullptr);
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("?")); // finding selects nothing
}

TEST_F(SelectTest, NestedVolumesHaveTheirOwnNodes)
{
    // The directory lies inside Web but is mounted as a volume of its own before the tree reads
    // the table.
    const QString inner = fake.dir(QStringLiteral("home/vol/Web/inner"));
    fake.dir(QStringLiteral("home/vol/Web/inner/deep"));
    fake.mount(inner, "ext4", fake.device(QStringLiteral("vdinner")));
    load();
    tree->SelectPath(inner + QStringLiteral("/deep"));
    EXPECT_EQ(tree->SelectedPath(), inner + QStringLiteral("/deep/"));
    // Climbs to the top-level node to show which volume the path was found under: the inner one,
    // not the outer one whose path is also a prefix.
    const QTreeWidgetItem *top = tree->selected();
    while (top->parent())
        top = top->parent();
    // The volume has no label, so its caption starts with the space that would follow one.
    EXPECT_EQ(top->text(0), QStringLiteral(" (") + inner + QLatin1Char(')'));
    tree->SelectPath(vol + QStringLiteral("/Web"));
    // A mount point is left out of its parent directory's listing, so the same directory does not
    // appear twice in the tree.
    EXPECT_FALSE(captions(tree->selected()).contains(QStringLiteral("inner")));
}

TEST_F(SelectTest, ADeepPathReadsOnlyTheDirectoriesOnTheWay)
{
    QString relative = QStringLiteral("home/vol");
    // Each level gets a sibling before the path goes deeper: level 1 makes home/vol/side1/below
    // and moves on to home/vol/d1, level 2 makes home/vol/d1/side2/below, and so on down to d30.
    for (int level = 1; level <= 30; ++level) {
        fake.dir(relative + QStringLiteral("/side%1/below").arg(level));
        relative += QStringLiteral("/d%1").arg(level);
    }
    fake.dir(relative);
    RecordingSearch search;
    load([&](TDirTree &t) { search.install(t); });
    // Drops whatever was searched while loading, so that the counts below belong to SelectPath()
    // alone.
    search.searched.clear();

    tree->SelectPath(fake.Path(relative));
    EXPECT_EQ(tree->SelectedPath(), fake.Path(relative) + QLatin1Char('/'));
    int scanned = 0;
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            const TDirNode *node = TDirTree::asNode(parent->child(i));
            // A node without an entry is the placeholder that gives an unread directory its expand
            // button.
            if (!node->entry())
                continue;
            if (node->entry()->Scanned) {
                ++scanned;
                EXPECT_FALSE(node->entry()->Path.contains(QStringLiteral("/side")))
                    << qPrintable(node->entry()->Path);
            }
            walk(node);
        }
    };
    walk(tree->invisibleRootItem());
    EXPECT_EQ(scanned, 31); // the volume and the thirty levels
    // Each directory on the way is read once, the ones beside it (each side<n>,
    // and Web) probed once for their buttons, and nothing below those is looked at.
    EXPECT_EQ(search.searched.size(), 31 + 31);
    // The total of 62 could also come from one directory searched twice and another missed, so
    // every path is counted by itself.
    for (const QString &path : search.searched) {
        EXPECT_EQ(search.searched.count(path), 1) << qPrintable(path);
        EXPECT_FALSE(path.contains(QStringLiteral("/below"))) << qPrintable(path);
    }
}

TEST_F(SelectTest, LoadedSelectsTheInitialDirectoryOrTheCurrentOne)
{
    const CurrentDirectoryScope cwd(other + QStringLiteral("/Fotos"));
    make([&](TDirTree &t) { t.setInitialDirectory(vol + QStringLiteral("/Web")); });
    // Setting the initial directory reads nothing yet; loaded() does the reading and then the
    // selecting.
    EXPECT_FALSE(tree->handleAllocated());
    tree->loaded();
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));

    // A missing initial directory gives way to the current directory itself, unlike a missing path
    // in SelectPath(), which ends on the volume's root.
    make([&](TDirTree &t) { t.setInitialDirectory(vol + QStringLiteral("/nope")); });
    tree->loaded();
    EXPECT_EQ(tree->SelectedPath(), other + QStringLiteral("/Fotos/"));

    // Built with the current directory as its initial one.
    make();
    EXPECT_EQ(tree->InitialDirectory(), other + QStringLiteral("/Fotos"));
    tree->loaded();
    EXPECT_EQ(tree->SelectedPath(), other + QStringLiteral("/Fotos/"));

    // Not reading at start leaves the tree empty.
    make([](TDirTree &t) { t.setReadOnStart(false); });
    tree->loaded();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("?"));
}

TEST_F(SelectTest, RebuildKeepsTheSelectionOrFallsBackToItsVolume)
{
    load();
    tree->SelectPath(vol + QStringLiteral("/Web/img"));
    // A new node may take the freed one's address: count deletions instead.
    int rebuilt = 0;
    tree->OnDeleteItem = [&](QObject *, TDirNode *) { ++rebuilt; };
    tree->setDirTypes({dtNormal, dtHidden});
    // The handler refers to a local counter, so it is removed as soon as the count is taken.
    tree->OnDeleteItem = nullptr;
    EXPECT_GT(rebuilt, 0);
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/img/"));

    tree->SelectPath(vol + QStringLiteral("/Web/.hidden"));
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/.hidden/"));
    // Hidden directories lose their nodes in this rebuild, the selected one included, so the
    // selection moves up to its volume.
    tree->setDirTypes({dtNormal});
    EXPECT_EQ(tree->SelectedPath(), slash(vol));

    // The same value again does nothing.
    int deleted = 0;
    tree->OnDeleteItem = [&](QObject *, TDirNode *) { ++deleted; };
    tree->setDirTypes({dtNormal});
    // Both values are the ones the tree starts with, so neither call may delete a node.
    tree->setGoBelowRecycleBin(true);
    tree->setDriveTypes(AllDriveTypes);
    EXPECT_EQ(deleted, 0);
    // The tree outlives this counter: its last nodes go after the test body.
    tree->OnDeleteItem = nullptr;
}

TEST_F(SelectTest, RebuildWithoutSelectionGoesToAVolumesLastPath)
{
    load();
    tree->SelectPath(other + QStringLiteral("/Fotos"));
    EXPECT_EQ(tree->lastPath(slash(other)), other + QStringLiteral("/Fotos/"));
    // Clears the selection but not the last path remembered for each volume, which is what the
    // rebuild goes by.
    tree->setCurrentItem(nullptr);
    ASSERT_EQ(tree->SelectedPath(), QStringLiteral("?"));

    // After a fresh reading no volume has a child read: the walk ends at the last volume.
    tree->setGoBelowRecycleBin(false);
    EXPECT_EQ(topLevelPaths().last(), slash(vol));
    // Nothing has been selected on this volume yet, so its last path is its root. In the second
    // round below it is Web, and the same walk ends there.
    EXPECT_EQ(tree->SelectedPath(), slash(vol));

    tree->SelectPath(vol + QStringLiteral("/Web"));
    tree->setCurrentItem(nullptr);
    tree->setGoBelowRecycleBin(true);
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));
}

TEST_F(SelectTest, TheCurrentDirectoryAsFirstLastPathEndsOnItsVolume)
{
    // Until something is selected there, the volume of the current directory
    // remembers the current directory, spelled without the final "/": it is
    // selected, differs from what was remembered, and the volume wins.
    const CurrentDirectoryScope cwd(vol + QStringLiteral("/Web"));
    QStringList changes;
    load([&](TDirTree &t) {
        t.OnChange = [&](TDirTree *, TDirNode *node) {
            changes.append(node ? node->entry()->Path : QStringLiteral("-"));
        };
    });
    EXPECT_EQ(tree->lastPath(slash(vol)), vol + QStringLiteral("/Web"));
    tree->setDirTypes({dtNormal});
    EXPECT_EQ(tree->SelectedPath(), slash(vol));
    // The final selection alone would not show the detour: the directory is notified first, then
    // the volume twice.
    EXPECT_EQ(changes, (QStringList{vol + QStringLiteral("/Web/"), slash(vol), slash(vol)}));
}

TEST_F(SelectTest, ChangeNotificationsAndTheirVeto)
{
    QStringList changes;
    bool allow = true;
    load([&](TDirTree &t) {
        t.OnChange = [&](TDirTree *sender, TDirNode *node) {
            EXPECT_EQ(sender, &t);
            changes.append(node->entry()->Path);
        };
        // Captured by reference, so the veto can be switched on later without replacing the
        // handler.
        t.OnChanging = [&](TDirTree *, TDirNode *, bool &ok) { ok = allow; };
    });
    tree->SelectPath(vol + QStringLiteral("/Web"));
    EXPECT_EQ(changes, QStringList{vol + QStringLiteral("/Web/")});
    EXPECT_EQ(tree->lastPath(slash(vol)), vol + QStringLiteral("/Web/"));
    EXPECT_EQ(tree->lastPath(slash(other)), slash(other));

    allow = false;
    tree->SelectPath(other + QStringLiteral("/Fotos"));
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));
    EXPECT_EQ(changes.size(), 1);
    // Qt keeps the current item and the selected items apart, so a veto has to leave both on the
    // old node.
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->selected()});

    // Hidden while the tree has no focus, the selection is still there.
    tree->setHideSelection(true);
    // The highlighted items are gone while the path stays, so SelectedPath() does not depend on
    // them.
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_EQ(tree->SelectedPath(), vol + QStringLiteral("/Web/"));
    tree->setHideSelection(false);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->selected()});
}

TEST_F(SelectTest, ClicksNotifyOnlyWithASelection)
{
    int clicks = 0;
    load([&](TDirTree &t) { t.OnClick = [&](TDirTree *) { ++clicks; }; });
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    // A point just above the lower edge: three closed volumes do not fill a tree 400 pixels high,
    // so no row is there.
    const QPoint empty(tree->viewport()->width() / 2, tree->viewport()->height() - 2);

    // Taking the focus selected the first node, as a tree does.
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("/"));
    tree->setCurrentItem(nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(clicks, 0);

    const QRect row = tree->visualItemRect(nodeOf(other));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(tree->SelectedPath(), slash(other));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, empty);
    // The click hits no row, yet it is notified: what counts is that something is selected, not
    // where the click lands.
    EXPECT_EQ(clicks, 2);
    // Ctrl+click does not take the selection away.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    EXPECT_EQ(tree->SelectedPath(), slash(other));
    EXPECT_TRUE(tree->selected()->isSelected());
}

} // namespace
} // namespace galerix
