/*
 * Exercises a TDirTree loaded from a made-up set of volumes and directories: which nodes appear
 * and in what order, which get an expand button, and what its handlers are asked and told. A
 * typical test lays out the disk through `fake`, calls load() with a lambda that sets options and
 * handlers before the volumes are read, then expands nodes and compares captions, paths and
 * recorded calls. An unread node that may have children holds a placeholder child, which gives it
 * its button; reading the node removes the placeholder and puts the real directories there, if it
 * finds some. The last part covers failures: unreadable directories, and handlers that throw
 * during deletion, painting or expansion.
 */
#include "dirtree/DirTree.h"
#include "dirtree/SystemImages.h"
#include "platform/base/Error.h"
#include "tests/dirtree/TreeSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <sys/stat.h>

namespace galerix {
namespace {

using test::RecordingSearch;
using test::TreeTest;
using test::TreeWithRootTest;

// Counts through the /proc/self/fd listing, so it works on Linux only. The figure serves to
// compare a count before with a count after; descriptors open at both moments cancel out.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

TEST_F(TreeWithRootTest, VolumesBecomeTopLevelNodesWithTheirCaptions)
{
    const QString fotos = fake.fixedVolume(QStringLiteral("fotos"), QStringLiteral("FOTOS"));
    fake.dir(QStringLiteral("home/fotos/2024"));
    const QString empty = fake.fixedVolume(QStringLiteral("empty"));
    // A file is no reason for a button, so this volume has to lose its button once it has been
    // probed.
    fake.file(QStringLiteral("home/empty/only-a-file.jpg"));
    // The disk carries the removable flag and names sdb1 as its partition. The mount below refers
    // to sdb1, so the volume's kind has to be found by way of the disk that holds the partition.
    fake.disk(QStringLiteral("sdb"), true, {QStringLiteral("sdb1")});
    const QString usbDevice = fake.device(QStringLiteral("sdb1"));
    fake.label(usbDevice, QStringLiteral("KINGSTON"));
    const QString usb = fake.dir(QStringLiteral("home/usb"));
    fake.mount(usb, "vfat", usbDevice);
    const QString cd = fake.dir(QStringLiteral("home/cd"));
    fake.mount(cd, "iso9660", fake.device(QStringLiteral("sr0")));

    RecordingSearch search;
    load([&](TDirTree &t) {
        search.install(t);
        t.OnAddDir = [](TDirTree *, const QString &path, bool &doAdd) { doAdd = path != QLatin1String("/"); };
    });
    tree->OnAddDir = nullptr;
    // "/" was left out above to keep the real root unread; its caption is
    // checked on its own.
    EXPECT_EQ(tree->DriveCaption(QStringLiteral("/")).caption, QStringLiteral("SISTEMA (/)"));

    // Volumes are sorted by path, not by the order in which they were mounted: fotos was set up
    // first and comes third.
    EXPECT_EQ(topLevelPaths(), (QStringList{slash(cd), slash(empty), slash(fotos), slash(usb)}));
    const QStringList captions = test::TreeTest::captions(tree->invisibleRootItem());
    // Three caption forms: a labelled fixed volume shows label and path, one without a label keeps
    // the space before the bracket, and the labelled removable one shows its label alone.
    EXPECT_EQ(
        captions,
        (QStringList{QStringLiteral(" (") + cd + QLatin1Char(')'),
                     QStringLiteral(" (") + empty + QLatin1Char(')'),
                     QStringLiteral("FOTOS (") + fotos + QLatin1Char(')'), QStringLiteral("KINGSTON")}));

    // Fixed volumes are probed; removable and optical ones get a button unread.
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(fotos)));
    // Probed and found to hold no directory, so even the placeholder is gone.
    EXPECT_FALSE(hasExpandButton(nodeOf(empty)));
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(usb)));
    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(cd)));
    // Both fixed volumes were searched once, in path order. The removable and the optical one are
    // missing from the list, which shows that their buttons came without a read.
    EXPECT_EQ(search.searched, (QStringList{slash(empty), slash(fotos)}));

    // Serials: the mount ID of each volume, removable ones included.
    EXPECT_GT(tree->knownSerial(slash(fotos)), 0);
    EXPECT_EQ(tree->knownSerial(slash(usb)), tree->VolumeSerial(slash(usb)));

    const SystemImages &images = SystemImages::shared();
    EXPECT_EQ(nodeOf(usb)->imageIndex, images.driveImage(DriveKind::Removable, false));
    EXPECT_EQ(nodeOf(cd)->imageIndex, images.driveImage(DriveKind::Optical, false));
    // Probing a volume for its button does not count as reading it: Scanned stays false until the
    // node is expanded.
    EXPECT_EQ(nodeOf(fotos)->entry()->Data, nullptr);
    EXPECT_FALSE(nodeOf(fotos)->entry()->Scanned);
}

TEST_F(TreeTest, DriveTypesChooseTheVolumesShown)
{
    const QString fixed = fake.fixedVolume(QStringLiteral("fixed"));
    fake.dir(QStringLiteral("home/fixed/plain"));
    // A removable volume mounted inside the fixed one.
    const QString stick = fake.dir(QStringLiteral("home/fixed/stick"));
    // This mount point lies inside the fixed volume, so the same path could turn up twice: as a
    // volume and as a child directory of `fixed`.
    fake.mount(stick, "vfat", fake.Path(QStringLiteral("dev/stick")));
    fake.disk(QStringLiteral("stick"), true);
    fake.device(QStringLiteral("stick"));
    const QString ram = fake.dir(QStringLiteral("home/ram"));
    fake.mount(ram, "tmpfs", QStringLiteral("tmpfs"));

    load();
    EXPECT_EQ(topLevelPaths(), (QStringList{QStringLiteral("/"), slash(fixed), slash(stick), slash(ram)}));
    // A mounted volume has its own node and is not listed in its parent.
    EXPECT_EQ(captions(expand(fixed)), QStringList{QStringLiteral("plain")});

    // Changing the kinds reads the volumes again by itself; no load() is needed before looking at
    // the top level.
    tree->setDriveTypes({drtFixed});
    EXPECT_EQ(topLevelPaths(), QStringList{slash(fixed)});
    // DriveMask follows the kinds chosen here, unlike the choice made by OnAddDir, which leaves it
    // unchanged.
    EXPECT_EQ(tree->DriveMask(), QStringList{slash(fixed)});
    // Left out by kind, it does not come back as a directory either.
    EXPECT_EQ(captions(expand(fixed)), QStringList{QStringLiteral("plain")});

    tree->setDriveTypes({drtUnknown, drtRamDisk});
    // The root volume counts as drtUnknown in this setup: it vanished under drtFixed alone and is
    // back now that the unknown kind is allowed.
    EXPECT_EQ(topLevelPaths(), (QStringList{QStringLiteral("/"), slash(ram)}));
}

TEST_F(TreeTest, OnAddDirLeavesOutVolumesAndDirectories)
{
    const QString kept = fake.fixedVolume(QStringLiteral("kept"));
    const QString dropped = fake.fixedVolume(QStringLiteral("dropped"));
    fake.dir(QStringLiteral("home/kept/Keep"));
    fake.dir(QStringLiteral("home/kept/Skip"));

    QStringList asked;
    load([&](TDirTree &t) {
        t.OnAddDir = [&](TDirTree *sender, const QString &path, bool &doAdd) {
            EXPECT_EQ(sender, &t);
            // The answer is preset to true, so a handler that does not touch doAdd keeps the
            // directory.
            EXPECT_TRUE(doAdd);
            asked.append(path);
            // Paths reach the handler with a trailing slash, for volumes and directories alike, so
            // both comparisons have to include it.
            doAdd = path != slash(dropped) && !path.endsWith(QLatin1String("/Skip/"));
        };
    });
    EXPECT_EQ(topLevelPaths(), (QStringList{QStringLiteral("/"), slash(kept)}));
    // Left out, yet counted among the volumes found.
    EXPECT_TRUE(tree->DriveMask().contains(slash(dropped)));

    // The volumes were asked about during load(); clearing leaves just the questions raised by
    // expanding `kept`.
    asked.clear();
    EXPECT_EQ(captions(expand(kept)), QStringList{QStringLiteral("Keep")});
    // Sorted before comparing, because the order in which a directory returns its entries is not
    // fixed.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{kept + QStringLiteral("/Keep/"), kept + QStringLiteral("/Skip/")}));
}

// Without fast load an empty fixed volume is probed at once and shows no button. With it the
// button is provisional: it stays until the node is read and nothing is found.
TEST_F(TreeTest, FastLoadGivesEveryVolumeAButtonUntilRead)
{
    const QString empty = fake.fixedVolume(QStringLiteral("empty"));
    load([](TDirTree &t) { t.setFastLoad(true); });

    EXPECT_TRUE(hasOnlyPlaceholder(nodeOf(empty)));
    TDirNode *node = expand(empty);
    EXPECT_TRUE(node->entry()->Scanned);
    EXPECT_FALSE(hasExpandButton(node));
}

TEST_F(TreeTest, DirectoriesAreReadOnExpansionAndProbedForButtons)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/Nested/deeper"));
    fake.file(QStringLiteral("home/vol/FilesOnly/a.jpg"));
    fake.dir(QStringLiteral("home/vol/HiddenInside/.cache"));

    RecordingSearch search;
    load([&](TDirTree &t) { search.install(t); });
    TDirNode *volume = nodeOf(vol);
    ASSERT_TRUE(hasOnlyPlaceholder(volume));
    // The probe has seen that a child exists but has made no node for it, so looking up the path
    // finds nothing yet.
    EXPECT_EQ(nodeOf(vol + QStringLiteral("/Nested")), nullptr);

    search.searched.clear();
    expand(vol);
    EXPECT_TRUE(volume->entry()->Scanned);
    EXPECT_EQ(
        captions(volume),
        (QStringList{QStringLiteral("FilesOnly"), QStringLiteral("HiddenInside"), QStringLiteral("Nested")}));
    TDirNode *nested = nodeOf(vol + QStringLiteral("/Nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_FALSE(nested->entry()->Scanned);
    EXPECT_TRUE(hasOnlyPlaceholder(nested));
    EXPECT_FALSE(hasExpandButton(nodeOf(vol + QStringLiteral("/FilesOnly"))));
    // By default hidden directories are accepted, so .cache alone is enough to give its parent a
    // button.
    EXPECT_TRUE(hasExpandButton(nodeOf(vol + QStringLiteral("/HiddenInside"))));
    EXPECT_EQ(search.searched.size(), 4); // the volume, then each child's probe

    // Expanded again: the volume is not read again, its children are probed again.
    volume->setExpanded(false);
    // Cleared after collapsing, so that the list below holds only what the second expansion
    // searches.
    search.searched.clear();
    volume->setExpanded(true);
    search.searched.sort();
    EXPECT_EQ(search.searched,
              (QStringList{vol + QStringLiteral("/FilesOnly/"), vol + QStringLiteral("/HiddenInside/"),
                           vol + QStringLiteral("/Nested/")}));
    EXPECT_TRUE(hasOnlyPlaceholder(nested));

    // Plain directories only: the hidden one is not a reason for a button.
    tree->setDirTypes({dtNormal});
    // setDirTypes drops what had been read, so the volume is expanded anew and its children are
    // probed under the new filter.
    expand(vol);
    EXPECT_FALSE(hasExpandButton(nodeOf(vol + QStringLiteral("/HiddenInside"))));
}

// The expected order pins three rules. Case is folded to lower case, so "_x" (0x5F) comes before
// "Alpha" ('a' is 0x61). Digits compare character by character, so "dir10" precedes "dir9". Names
// equal but for case fall back to their exact spelling, capitals first: FOTOS, Fotos, fotos.
TEST_F(TreeTest, ChildrenAreSortedIgnoringCaseAndKeepTheirSpelling)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    for (const char *name :
         {"beta", "Alpha", "gamma", "Zeta", "_x", "FOTOS", "Fotos", "fotos", "dir10", "dir9"})
        fake.dir(QStringLiteral("home/vol/") + QLatin1String(name));
    load();
    TDirNode *volume = expand(vol);

    EXPECT_EQ(captions(volume),
              (QStringList{QStringLiteral("_x"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                           QStringLiteral("dir10"), QStringLiteral("dir9"), QStringLiteral("FOTOS"),
                           QStringLiteral("Fotos"), QStringLiteral("fotos"), QStringLiteral("gamma"),
                           QStringLiteral("Zeta")}));
    for (int i = 0; i < volume->childCount(); ++i) {
        const TDirNode *child = TDirTree::asNode(volume->child(i));
        // The stored path is built from the name as spelled on disk and ends in a slash. Sorting
        // without regard to case must not alter it, or the path would no longer open the
        // directory.
        EXPECT_EQ(child->entry()->Path, vol + QLatin1Char('/') + child->text(0) + QLatin1Char('/'));
    }

    // Editing a caption in place changes the caption only.
    TDirNode *alpha = nodeOf(vol + QStringLiteral("/Alpha"));
    int changed = 0;
    QObject::connect(tree.get(), &QTreeWidget::itemChanged, [&] { ++changed; });
    // Path is kept apart from the shown text, so the edit neither renames the directory on disk
    // nor changes where the node points. It sends a single itemChanged.
    alpha->setData(0, Qt::EditRole, QStringLiteral("Otro nombre"));
    EXPECT_EQ(alpha->text(0), QStringLiteral("Otro nombre"));
    EXPECT_EQ(alpha->entry()->Path, vol + QStringLiteral("/Alpha/"));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(QFileInfo::exists(vol + QStringLiteral("/Alpha")));
}

// A search that offers a fixed list of entries, so attributes that a Linux
// directory cannot have (system, archive) can be filtered too.
void offerEntries(TDirTree &tree, const QString &path, const QList<QPair<QString, quint32>> &entries)
{
    tree.OnFindDir
        = [path, entries](TDirTree *, const QString &searched, TDirRec &rec, int &result, bool first) {
              // The position outlives the call and is shared by all searches made through this
              // handler. It works because a search starts with `first` set and runs to its end, or
              // is given up, before the next one begins.
              static qsizetype next = 0;
              if (first)
                  next = 0;
              // Other paths, such as those of the offered directories when they are probed, end at
              // once and so appear empty.
              if (searched != path || next >= entries.size()) {
                  result = 18;
                  return;
              }
              // One entry is handed out per call; a result of 0 tells the tree that rec holds an
              // entry, and another value ends the search.
              rec.Name = entries[next].first;
              rec.Attr = entries[next].second;
              ++next;
              result = 0;
          };
}

// dtNormal takes directories that are not hidden, system or archive; the read-only attribute does
// not count against them. dtHidden, dtSystem and dtArchive pick directories with that attribute,
// dtAll takes them whatever their attributes, and dtReadOnly alone shows nothing. The plain file
// is left out in every case.
TEST_F(TreeTest, DirTypesFilterByAttributes)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    const QList<QPair<QString, quint32>> entries = {
        {QStringLiteral("archive"), fa::Directory | fa::Archive},
        {QStringLiteral("file"), 0},
        {QStringLiteral("hidden"), fa::Directory | fa::Hidden},
        {QStringLiteral("plain"), fa::Directory},
        {QStringLiteral("readonly"), fa::Directory | fa::ReadOnly},
        {QStringLiteral("system"), fa::Directory | fa::System},
    };
    struct Case
    {
        TDirTypes types;
        QStringList shown;
    };
    const Case cases[] = {
        {{dtNormal, dtAll},
         {QStringLiteral("archive"), QStringLiteral("hidden"), QStringLiteral("plain"),
          QStringLiteral("readonly"), QStringLiteral("system")}},
        {{dtAll},
         {QStringLiteral("archive"), QStringLiteral("hidden"), QStringLiteral("plain"),
          QStringLiteral("readonly"), QStringLiteral("system")}},
        {{dtNormal}, {QStringLiteral("plain"), QStringLiteral("readonly")}},
        {{dtHidden, dtSystem, dtArchive},
         {QStringLiteral("archive"), QStringLiteral("hidden"), QStringLiteral("system")}},
        {{dtNormal, dtHidden},
         {QStringLiteral("hidden"), QStringLiteral("plain"), QStringLiteral("readonly")}},
        {{dtReadOnly}, {}},
    };
    for (const Case &c : cases) {
        // The filter and the handler are set before the volumes are read, so the first probe
        // already goes by them.
        load([&](TDirTree &t) {
            t.setDirTypes(c.types);
            offerEntries(t, slash(vol), entries);
        });
        EXPECT_EQ(captions(expand(vol)), c.shown) << int(c.types.toBits());
    }
}

TEST_F(TreeTest, HiddenDirectoriesOnDisk)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/.config"));
    fake.dir(QStringLiteral("home/vol/Fotos"));
    load();
    // A leading dot is what makes a directory on disk hidden; it passes by default and drops out
    // under dtNormal.
    EXPECT_EQ(captions(expand(vol)), (QStringList{QStringLiteral(".config"), QStringLiteral("Fotos")}));
    tree->setDirTypes({dtNormal});
    EXPECT_EQ(captions(expand(vol)), QStringList{QStringLiteral("Fotos")});
}

TEST_F(TreeTest, RecycleFoldersHideWhatLiesBelowThem)
{
    // No volumes are read here: the test creates none of the paths below, and AcceptDirectory is
    // asked about them directly.
    make();
    const QString v = QStringLiteral("/media/ana/V/");
    struct Case
    {
        QString path;
        bool shownWhenHidingBelow;
    };
    // A recycle folder is itself accepted; only what lies below it is refused, at whatever depth
    // it sits. "Recycled" matches in capitals or mixed case but as a whole name, so RECYCLER and
    // recycledstuff are ordinary. ".Trash" must match exactly, and a suffix must be a number:
    // .Trash-1000 counts, .Trash-x does not. "Trash" counts under .local/share.
    const Case cases[] = {
        {v + QStringLiteral("RECYCLED/"), true},
        {v + QStringLiteral("RECYCLED/SUB/"), false},
        {v + QStringLiteral("DATA/Recycled/OLD/"), false},
        {v + QStringLiteral("RECYCLER/X/"), true},
        {v + QStringLiteral("recycledstuff/X/"), true},
        {v + QStringLiteral(".Trash/"), true},
        {v + QStringLiteral(".Trash/files/"), false},
        {v + QStringLiteral(".Trash-1000/files/"), false},
        {v + QStringLiteral(".Trash-x/files/"), true},
        {v + QStringLiteral(".trash/files/"), true},
        {QStringLiteral("/home/ana/.local/share/Trash/"), true},
        {QStringLiteral("/home/ana/.local/share/Trash/files/"), false},
        {QStringLiteral("/home/ana/.local/share/Other/files/"), true},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(tree->AcceptDirectory(c.path)) << qPrintable(c.path);
    // With the default setting, checked just before, the same paths were all accepted, so the
    // differences below come from this option alone.
    tree->setGoBelowRecycleBin(false);
    for (const Case &c : cases)
        EXPECT_EQ(tree->AcceptDirectory(c.path), c.shownWhenHidingBelow) << qPrintable(c.path);
}

TEST_F(TreeTest, RecycleFolderOnDiskShowsWithoutChildren)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/Recycled/old"));
    load([](TDirTree &t) { t.setGoBelowRecycleBin(false); });
    expand(vol);
    TDirNode *recycled = nodeOf(vol + QStringLiteral("/Recycled"));
    ASSERT_NE(recycled, nullptr);
    // "old" lies below the recycle folder and is refused, so the probe of Recycled finds nothing
    // to show.
    EXPECT_FALSE(hasExpandButton(recycled));

    tree->setGoBelowRecycleBin(true);
    // Changing the option made the earlier nodes obsolete, so the volume is expanded again and
    // Recycled is looked up afresh.
    expand(vol);
    EXPECT_TRUE(hasExpandButton(nodeOf(vol + QStringLiteral("/Recycled"))));
}

TEST_F(TreeTest, OnFindDirProtocol)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    const QString sub = fake.dir(QStringLiteral("home/vol/one"));
    int dataOne = 1;
    int dataTwo = 2;

    struct Call
    {
        // One record per call of the handler: the path searched, whether it opened the search, and
        // the Data pointer as it arrived.
        QString path;
        bool first;
        void *dataSeen;
    };
    QList<Call> calls;
    load([&](TDirTree &t) {
        t.OnFindDir = [&](TDirTree *sender, const QString &path, TDirRec &rec, int &result, bool first) {
            EXPECT_EQ(sender, &t);
            // Recorded before the handler writes to rec, so dataSeen is what the tree passed in
            // and not what was left there.
            calls.append({path, first, rec.Data});
            if (first) {
                // The opening call gets a blank record: no attributes and no name.
                EXPECT_EQ(rec.Attr, 0u);
                EXPECT_TRUE(rec.Name.isEmpty());
                rec.FindHandle = std::make_unique<DirSearch>(path); // released by the tree
            }
            // What the handler leaves in Data is not seen by the next call.
            rec.Data = &dataTwo;
            // The current call is already in the list, hence the minus one: the first call for a
            // path gives 0, the fifth gives 4. The count runs on across searches of the same path
            // until the list is cleared.
            const qsizetype index
                = std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.path == path; })
                - 1;
            if (path == slash(vol)) {
                // Of these four just "one" may become a node. "file" lacks the directory
                // attribute, ".." would lead back up, and "bad/name" contains a separator and so
                // cannot be a single name.
                const QList<QPair<QString, quint32>> entries = {{QStringLiteral("one"), fa::Directory},
                                                                {QStringLiteral("file"), 0},
                                                                {QStringLiteral(".."), fa::Directory},
                                                                {QStringLiteral("bad/name"), fa::Directory}};
                if (index < entries.size()) {
                    rec.Name = entries[index].first;
                    rec.Attr = entries[index].second;
                    // Data set together with an entry travels into that entry's node, where it is
                    // checked below.
                    rec.Data = rec.Name == QLatin1String("one") ? static_cast<void *>(&dataOne) : nullptr;
                    result = 0;
                    return;
                }
            }
            result = 2;
        };
    });
    ASSERT_NE(nodeOf(vol), nullptr);

    // load() has already probed the volume. Without clearing, the numbering would carry on from
    // that probe and the expansion would not start at the first entry.
    calls.clear();
    const int baseline = openDescriptors();
    expand(vol);
    ASSERT_EQ(calls.size(), 5 + 1); // four entries and the end, then the probe of "one"
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].path, slash(vol));
        EXPECT_EQ(calls[i].first, i == 0);
        // The handler stored &dataTwo on the call before, yet null arrives again: Data is set anew
        // from the searched node for every call.
        EXPECT_EQ(calls[i].dataSeen, nullptr); // a volume's Data
    }
    EXPECT_EQ(captions(nodeOf(vol)), QStringList{QStringLiteral("one")});
    TDirNode *one = nodeOf(sub);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->entry()->Data, &dataOne);

    calls.clear();
    expand(sub);
    ASSERT_FALSE(calls.isEmpty());
    for (const Call &call : calls) {
        EXPECT_EQ(call.path, slash(sub));
        // Searching below "one" passes the pointer stored in its node, so a handler can recognise
        // its own directory by it.
        EXPECT_EQ(call.dataSeen, &dataOne);
    }
    // The searches opened since the baseline have been closed again, including the probe's.
    EXPECT_EQ(openDescriptors(), baseline);
}

TEST_F(TreeTest, EveryDeletedNodeIsReportedOnceWithItsEntryFreed)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/a/b/c"));
    fake.dir(QStringLiteral("home/vol/d/e"));
    fake.fixedVolume(QStringLiteral("other"));
    fake.dir(QStringLiteral("home/other/x"));

    QList<TDirNode *> deleted;
    load([&](TDirTree &t) {
        t.OnDeleteItem = [&](QObject *sender, TDirNode *node) {
            EXPECT_EQ(sender, t.model());
            // The entry is already gone when the handler runs, so the node can be identified but
            // its path and Data can no longer be asked for.
            EXPECT_EQ(node->entry(), nullptr);
            deleted.append(node);
        };
    });
    // Reading a node deletes its placeholder.
    expand(vol);
    EXPECT_EQ(deleted.size(), 1);
    // Selecting a deep path creates nodes on several levels, so that the clearing below has a real
    // subtree to delete.
    tree->SelectPath(vol + QStringLiteral("/a/b"));

    deleted.clear();
    // Counted before clearing. Placeholders have to be included, because their deletion is
    // reported as well.
    const int nodes = countNodes(tree->invisibleRootItem());
    tree->ClearTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(deleted.size(), nodes);
    // Collected in a set, a node reported twice would make this smaller than the list; together
    // with the size check it proves one report per node.
    EXPECT_EQ(QSet<TDirNode *>(deleted.begin(), deleted.end()).size(), nodes);
    // A question mark stands for the path when nothing is selected.
    EXPECT_EQ(tree->SelectedPath(), QStringLiteral("?"));

    // Reading the volumes anew, and destroying the tree, report the same way.
    tree->ReadDrives();
    tree->SelectPath(vol + QStringLiteral("/d/e"));
    deleted.clear();
    const int again = countNodes(tree->invisibleRootItem());
    // Destroyed here and not at the end of the fixture, because the handler writes to `deleted`,
    // which ends with this test.
    tree.reset();
    EXPECT_EQ(deleted.size(), again);
}

// The handler throws for every node. Deletion still runs to its end, so the number of calls equals
// the number of nodes, and an Error reaches the caller of ClearTree.
TEST_F(TreeTest, AFailingOnDeleteItemStillFreesEveryNode)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/a/b"));
    load();
    expand(vol);
    int calls = 0;
    tree->OnDeleteItem = [&](QObject *, TDirNode *) {
        ++calls;
        throw Error(QStringLiteral("handler failed"));
    };
    const int nodes = countNodes(tree->invisibleRootItem());
    EXPECT_THROW(tree->ClearTree(), Error);
    EXPECT_EQ(calls, nodes);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    tree->OnDeleteItem = nullptr; // the handler refers to this test's locals
}

TEST_F(TreeTest, UnreadableOrVanishedDirectoriesShowNoChildren)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    const QString gone = fake.dir(QStringLiteral("home/vol/gone"));
    fake.dir(QStringLiteral("home/vol/gone/sub"));
    const QString refused = fake.dir(QStringLiteral("home/vol/refused"));
    fake.dir(QStringLiteral("home/vol/refused/sub"));
    load();
    expand(vol);
    // The button rests on the probe made while "sub" still existed, so it can be out of date by
    // the time it is used.
    ASSERT_TRUE(hasExpandButton(nodeOf(vol + QStringLiteral("/gone"))));

    // Removed after its probe: expanding finds nothing and drops the button.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    TDirNode *node = expand(gone);
    EXPECT_TRUE(node->entry()->Scanned);
    EXPECT_FALSE(hasExpandButton(node));

    // A search that fails at once (no permission) reads as an empty directory.
    tree->OnFindDir = [&](TDirTree *, const QString &path, TDirRec &rec, int &result, bool first) {
        if (path.startsWith(refused)) {
            result = 13;
            return;
        }
        if (first)
            rec.FindHandle = std::make_unique<DirSearch>(path);
        // The handle opened on the first call stays in rec and is advanced by one entry per call;
        // when it runs out, the nonzero result ends the search.
        FoundEntry found;
        result = rec.FindHandle->next(found) ? 0 : 18;
        rec.Name = found.name;
        rec.Attr = found.attributes;
    };
    ASSERT_TRUE(hasExpandButton(nodeOf(refused)));
    node = expand(refused);
    // A failed search still marks the node as read, and the button goes.
    EXPECT_TRUE(node->entry()->Scanned);
    EXPECT_FALSE(hasExpandButton(node));
}

TEST_F(TreeTest, DirectoryWithoutReadPermission)
{
    // Root ignores permission bits, so chmod would not make the directory unreadable and the check
    // below would fail.
    if (test::runningAsRoot())
        GTEST_SKIP() << "root reads every directory; the OnFindDir failure case covers it";
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    const QString locked = fake.dir(QStringLiteral("home/vol/locked/sub"));
    const QByteArray lockedDir = QFile::encodeName(vol + QStringLiteral("/locked"));
    // With mode 0 the directory cannot be listed. "sub" exists but the probe cannot see it, so
    // there is no button.
    ASSERT_EQ(::chmod(lockedDir.constData(), 0), 0);
    load();
    expand(vol);
    EXPECT_FALSE(hasExpandButton(nodeOf(vol + QStringLiteral("/locked"))));
    ::chmod(lockedDir.constData(), 0755);
}

TEST_F(TreeTest, NamesOnDiskAreKeptExactlyOrLeftOut)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    // Legal names on Linux that are easily damaged on the way: a line break, a backslash, a space,
    // wildcards, markup and a character outside ASCII.
    const QStringList hostile
        = {QStringLiteral("line\nbreak"), QStringLiteral("back\\slash"), QStringLiteral("sp ace"),
           QStringLiteral("*star?"),      QStringLiteral("<b>bold"),     QString::fromUtf8("caf\xc3\xa9")};
    for (const QString &name : hostile)
        fake.dir(QStringLiteral("home/vol/") + name + QStringLiteral("/inner"));
    // Made with mkdir directly, because the lone byte 0xE9 is not valid UTF-8 and a QString could
    // not carry the name back to disk unchanged. The comparison below shows that it is left out.
    ASSERT_EQ(::mkdir((QFile::encodeName(vol) + "/latin\xe9").constData(), 0755), 0);

    load();
    const QStringList shown = captions(expand(vol));
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(hostile.begin(), hostile.end()));
    for (const QString &name : hostile) {
        const QString path = vol + QLatin1Char('/') + name + QStringLiteral("/inner");
        tree->SelectPath(path);
        // The path goes in without a trailing slash and comes back with one, otherwise unchanged.
        // That it still names a directory shows it can be used on disk.
        EXPECT_EQ(tree->SelectedPath(), path + QLatin1Char('/'));
        EXPECT_TRUE(QFileInfo(tree->SelectedPath()).isDir());
    }
}

TEST_F(TreeTest, BigFoldersProbeTheRowsInView)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    // More children than ProbeAtOnce, so they are not all probed on expansion; the extra hundred
    // keep the last row far out of view.
    const int count = TDirTree::ProbeAtOnce + 100;
    for (int i = 0; i < count; ++i)
        fake.dir(QStringLiteral("home/vol/d%1/sub").arg(i, 4, 10, QLatin1Char('0')));
    load();
    tree->resize(300, 200);
    // Rows are probed as they are painted, so the tree has to be really on screen, at a size that
    // shows a few of them.
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));

    TDirNode *volume = expand(vol);
    ASSERT_EQ(volume->childCount(), count);
    // Lets the first paint happen and the probes it asks for run.
    QApplication::processEvents();
    EXPECT_TRUE(hasExpandButton(volume->child(0)));
    // "sub" does exist there; the button is missing because the row has not come into view. The
    // numbers are padded to four digits, so sorting by name keeps them in order and the last row
    // is the highest number.
    EXPECT_FALSE(hasExpandButton(volume->child(count - 1))); // not probed yet

    tree->scrollToItem(volume->child(count - 1));
    tree->viewport()->repaint();
    // Not from the paint itself: a slow volume would freeze it.
    EXPECT_FALSE(hasExpandButton(volume->child(count - 1)));
    // The paint has just noted the rows; their probes run here, from the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(hasExpandButton(volume->child(count - 1)));
    // Whatever was painted got its button; nothing in view lacks one.
    for (QModelIndex index = tree->indexAt(QPoint(0, 0)); index.isValid(); index = tree->indexBelow(index)) {
        // Rows that start below the viewport have not been painted, so nothing is expected of
        // them.
        if (tree->visualRect(index).top() > tree->viewport()->height())
            break;
        EXPECT_TRUE(hasExpandButton(tree->nodeAt(index))) << qPrintable(tree->nodeAt(index)->text(0));
    }
}

TEST_F(TreeTest, AProbeOfARowInViewThatFailsIsReportedFromTheEventLoop)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    const int count = TDirTree::ProbeAtOnce + 100;
    for (int i = 0; i < count; ++i)
        fake.dir(QStringLiteral("home/vol/d%1").arg(i, 4, 10, QLatin1Char('0')));
    QStringList errors;
    load([&](TDirTree &t) { t.onError = collectErrors(errors); });
    tree->resize(300, 200);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    TDirNode *volume = expand(vol);
    QApplication::processEvents();
    // Makes sure the first rows were probed without trouble, so that an error seen later comes
    // from the handler set next.
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

    tree->OnFindDir = [](TDirTree *, const QString &, TDirRec &, int &, bool) {
        throw Error(QStringLiteral("probe failed"));
    };
    tree->scrollToItem(volume->child(count - 1));
    tree->viewport()->repaint();
    EXPECT_TRUE(errors.isEmpty()); // never from inside the paint
    QApplication::processEvents();
    // Several rows come into view together and may fail one by one, so the test asks for at least
    // one error and checks the first.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.front(), QStringLiteral("probe failed"));
}

TEST_F(TreeTest, NodeImagesAndOnGetIcon)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/special"));
    fake.dir(QStringLiteral("home/vol/plain"));
    // Adding an icon to the shared list yields an index that the handler can give to a node; an
    // empty icon will do, as only the index is compared.
    const int star = SystemImages::shared().add(QIcon());

    QList<TDirNode *> asked;
    load([&](TDirTree &t) {
        t.OnGetIcon = [&](QObject *sender, TDirNode *node) {
            EXPECT_EQ(sender, &t);
            asked.append(node);
            if (node->text(0) == QLatin1String("special"))
                node->imageIndex = star;
        };
    });
    // Asked once per volume and not for placeholders, although `vol` already holds one at this
    // point.
    ASSERT_EQ(asked.size(), tree->topLevelItemCount());
    asked.clear();
    TDirNode *volume = expand(vol);
    EXPECT_EQ(asked.size(), 2);
    const TDirNode *plain = nodeOf(vol + QStringLiteral("/plain"));
    // Ordinary directories use a closed folder and, when selected, an open one, while a volume
    // keeps the same image in both states.
    EXPECT_EQ(plain->imageIndex, tree->ClosedFolderImage());
    EXPECT_EQ(plain->selectedIndex, tree->OpenFolderImage());
    EXPECT_EQ(nodeOf(vol + QStringLiteral("/special"))->imageIndex, star);
    EXPECT_EQ(volume->selectedIndex, volume->imageIndex);
}

TEST_F(TreeTest, ExpandAndCollapseNotifications)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/a/b"));
    QStringList events;
    // The handlers hold these flags by reference, so the test can switch from refusing to allowing
    // without setting them again.
    bool allowExpand = false;
    bool allowCollapse = false;
    load([&](TDirTree &t) {
        t.OnExpanding = [&](TDirTree *, TDirNode *node, bool &allow) {
            events.append(QStringLiteral("expanding ") + node->text(0));
            allow = allowExpand;
        };
        t.OnExpanded
            = [&](TDirTree *, TDirNode *node) { events.append(QStringLiteral("expanded ") + node->text(0)); };
        t.OnCollapsing = [&](TDirTree *, TDirNode *node, bool &allow) {
            events.append(QStringLiteral("collapsing ") + node->text(0));
            allow = allowCollapse;
        };
        t.OnCollapsed = [&](TDirTree *, TDirNode *node) {
            events.append(QStringLiteral("collapsed ") + node->text(0));
        };
    });
    const QString a = vol + QStringLiteral("/a");

    // Refused: the node is read all the same but stays collapsed.
    TDirNode *volume = expand(vol);
    EXPECT_FALSE(volume->isExpanded());
    EXPECT_TRUE(volume->entry()->Scanned);
    EXPECT_EQ(captions(volume), QStringList{QStringLiteral("a")});

    allowExpand = true;
    TDirNode *node = expand(a);
    EXPECT_TRUE(node->isExpanded());
    node->setExpanded(false);
    // The collapse was refused, so the node is still open; the second try below succeeds once the
    // flag is set.
    EXPECT_TRUE(node->isExpanded());
    allowCollapse = true;
    node->setExpanded(false);
    EXPECT_FALSE(node->isExpanded());
    // A refused step leaves its first event without a second one: "expanding" for the volume has
    // no "expanded", and the first of the two "collapsing a" has no "collapsed".
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("expanding ") + volume->text(0), QStringLiteral("expanding a"),
                           QStringLiteral("expanded a"), QStringLiteral("collapsing a"),
                           QStringLiteral("collapsing a"), QStringLiteral("collapsed a")}));
}

TEST_F(TreeTest, HandlerFailuresFromTheViewGoToOnError)
{
    const QString vol = fake.fixedVolume(QStringLiteral("vol"));
    fake.dir(QStringLiteral("home/vol/a"));
    QStringList errors;
    load([&](TDirTree &t) { t.onError = collectErrors(errors); });
    tree->OnExpanded = [](TDirTree *, TDirNode *) { throw Error(QStringLiteral("expanded failed")); };
    // The handler runs on a signal from the view, where no caller could catch the error. It goes
    // to onError instead, and expand() returns normally.
    expand(vol);
    EXPECT_EQ(errors, QStringList{QStringLiteral("expanded failed")});

    // Inside an operation of the tree the failure goes to its caller instead.
    tree->OnChange = [](TDirTree *, TDirNode *) { throw Error(QStringLiteral("change failed")); };
    EXPECT_THROW(tree->SelectPath(vol + QStringLiteral("/a")), Error);
    // Still one: the error thrown to the caller was not reported to onError as well.
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
} // namespace galerix
