/*
 * Runs ListPictures on real temporary folders and checks which entries land in the Gif and Jpg
 * lists, and with what size and time. The Listing tests each get the same mixed folder, built
 * afresh by SetUp, while the ListPictures tests build their own. Names are sorted before they are
 * compared, so no order is asked of the listing itself. A folder that cannot be read is expected
 * to give two empty lists.
 */
#include "platform/PictureListing.h"
#include "tests/support/PictureFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace galerix {
namespace {

using test::PictureDir;

QList<QByteArray> sortedNames(const std::vector<FileRecord> &files)
{
    QList<QByteArray> names;
    for (const FileRecord &file : files)
        names << file.Name;
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer goes into `files` and holds only while that vector lives unchanged. It is null for a
// name not listed, so callers assert it before they read through it.
const FileRecord *find(const std::vector<FileRecord> &files, const QByteArray &name)
{
    for (const FileRecord &file : files) {
        if (file.Name == name)
            return &file;
    }
    return nullptr;
}

class Listing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.file("a.gif", 10, 1600000000);
        dir.file("Q.GIF", 3);
        dir.file("m.GiF");
        dir.file("b.JPG");
        dir.file("p.jpg", 7);
        ::chmod(dir.at("p.jpg").constData(), 0444);
        dir.file(".hidden.gif");
        dir.file("c.jpeg");
        dir.file("C2.JPEG");
        // No dot stands before the ending here, so the name as a whole is not a picture's.
        dir.file("jpeg");
        dir.file("f.xjpeg");
        dir.file("d.gif.bak");
        dir.file("gif");
        dir.file(".gif");
        dir.file("e.png");
        // Named like pictures, but a folder and a FIFO: the name alone must not be enough.
        dir.subdirectory("x.gif");
        dir.fifo("y.jpg");
        // The link's own name decides the list: it points to a GIF and is still expected under
        // Jpg.
        dir.symlink("a.gif", "link.jpg");
        dir.symlink("missing.gif", "dangling.gif");
        dir.symlink("x.gif", "dirlink.gif");
        dir.symlink(dir.at("a.gif"), ".hiddenlink.jpg");
    }

    PictureDir dir;
};

TEST_F(Listing, TakesPicturesOnlySkippingHiddenAndNonRegularEntries)
{
    const PictureListing listing = ListPictures(dir.path());
    // Byte order, so capitals come first: 'Q' is 0x51 and 'a' is 0x61.
    EXPECT_EQ(sortedNames(listing.Gif), (QList<QByteArray>{"Q.GIF", "a.gif", "m.GiF"}));
    EXPECT_EQ(sortedNames(listing.Jpg),
              (QList<QByteArray>{"C2.JPEG", "b.JPG", "c.jpeg", "link.jpg", "p.jpg"}));
}

TEST_F(Listing, GivesSizesAndTimesFollowingLinks)
{
    const PictureListing listing = ListPictures(dir.path());
    const FileRecord *a = find(listing.Gif, "a.gif");
    const FileRecord *link = find(listing.Jpg, "link.jpg");
    const FileRecord *p = find(listing.Jpg, "p.jpg");
    ASSERT_TRUE(a && link && p);
    EXPECT_EQ(a->Size, 10);
    EXPECT_EQ(a->Time, 1600000000);
    EXPECT_EQ(link->Size, 10);
    EXPECT_EQ(link->Time, 1600000000);
    EXPECT_EQ(p->Size, 7);
}

TEST_F(Listing, NamesOnlyListsTheSameFiles)
{
    const PictureListing full = ListPictures(dir.path());
    const PictureListing names = ListPictures(dir.path(), FileDetails::NamesOnly);
    EXPECT_EQ(sortedNames(names.Gif), sortedNames(full.Gif));
    EXPECT_EQ(sortedNames(names.Jpg), sortedNames(full.Jpg));
}

TEST(ListPictures, AFolderOfThousandsIsStatedWhole)
{
    // Big enough to be looked at on several cores: every entry keeps its own
    // size and time, and links that lead nowhere still drop out.
    PictureDir dir;
    constexpr int Count = 9000;
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = QByteArray::number(i) + (i % 2 ? ".gif" : ".jpg");
        if (i % 1000 == 7)
            dir.symlink("missing-" + name, name);
        else if (i % 1000 == 8)
            dir.symlink(QByteArray::number(i - 2) + ".jpg", name); // to the file two before
        else
            dir.file(name, i, 1600000000 + i);
    }

    const PictureListing listing = ListPictures(dir.path());
    // The dangling links are 7, 1007 and so on to 8007, nine in all, which leaves 8991 files.
    EXPECT_EQ(listing.Gif.size() + listing.Jpg.size(), std::size_t(Count - 9));
    for (const auto *files : {&listing.Gif, &listing.Jpg}) {
        for (const FileRecord &file : *files) {
            // The number in the name tells what to expect: 1008.jpg links to 1006.jpg, so its size
            // must be 1006 and its time 1600001006.
            const int i = file.Name.left(file.Name.indexOf('.')).toInt();
            const int target = i % 1000 == 8 ? i - 2 : i;
            ASSERT_EQ(file.Size, target) << file.Name.constData();
            ASSERT_EQ(file.Time, 1600000000 + target) << file.Name.constData();
        }
    }
}

TEST(ListPictures, MissingDirectoryGivesNothing)
{
    PictureDir dir;
    dir.file("a.gif");
    dir.file("plain");
    // A name that does not exist, a regular file used as a folder, and an empty path.
    for (const QByteArray &path : {dir.path() + "nowhere", dir.path() + "plain/", QByteArray()}) {
        const PictureListing listing = ListPictures(path);
        EXPECT_TRUE(listing.Gif.empty() && listing.Jpg.empty()) << path.toStdString();
    }
}

TEST(ListPictures, UnreadableDirectoryGivesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    PictureDir dir;
    dir.file("a.gif");
    ::chmod(dir.path().constData(), 0);
    const PictureListing listing = ListPictures(dir.path());
    ::chmod(dir.path().constData(), 0755);
    EXPECT_TRUE(listing.Gif.empty() && listing.Jpg.empty());
}

TEST(ListPictures, KeepsNamesAsBytesAndSizesBeyond32Bits)
{
    PictureDir dir;
    QByteArray everyCharacter;
    // 94 characters without the slash, which no file name can hold. The first is a space, not a
    // dot, so the file is not hidden.
    for (char c = ' '; c <= '~'; ++c) {
        if (c != '/')
            everyCharacter += c;
    }
    dir.file(everyCharacter + ".jpg");
    // A lone 0xe9 is not valid UTF-8, so a detour through QString could not give the same byte
    // back.
    dir.file("caf\xe9.jpg");
    dir.file("\xff\xfe.GIF");
    // 5 GiB; cut to 32 bits it would read as 1073741824.
    dir.file("huge.gif", 5368709120LL);
    const PictureListing listing = ListPictures(dir.path());
    EXPECT_EQ(sortedNames(listing.Gif), (QList<QByteArray>{"huge.gif", "\xff\xfe.GIF"}));
    EXPECT_EQ(sortedNames(listing.Jpg), (QList<QByteArray>{everyCharacter + ".jpg", "caf\xe9.jpg"}));
    const FileRecord *huge = find(listing.Gif, "huge.gif");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->Size, 5368709120LL);
}

} // namespace
} // namespace galerix
