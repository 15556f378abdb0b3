/*
 * Fills temporary directories with real files, links and odd entries, and checks which of them
 * listPictures returns and with what size and time. The result holds one list of files per picture
 * type, in the order the types were asked for; without a list of types, passes[0] holds the GIF
 * files and passes[1] the JPEG ones. Names are sorted before they are compared, because a
 * directory has no fixed order. The parser that turns a text into such a list of types is tested
 * here too.
 */
#include "platform/pictures/PictureListing.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "tests/shared/PictureFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace galerix {
namespace {

using test::PictureDir;

// QByteArray compares byte by byte, so capitals sort before small letters: Q.GIF comes before
// a.gif in the expected lists.
QList<QByteArray> sortedNames(const std::vector<FileRecord> &files)
{
    QList<QByteArray> names;
    for (const FileRecord &file : files)
        names << file.Name;
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer leads into the given vector, so the listing must outlive it; it is null when no file
// has exactly that name.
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
        // The size and time are set here because the tests look for them twice: under this name
        // and through link.jpg.
        dir.file("a.gif", 10, 1600000000);
        dir.file("Q.GIF", 3);
        dir.file("m.GiF");
        dir.file("b.JPG");
        // Losing its write permission below must not keep this file out of the listing.
        dir.file("p.jpg", 7);
        ::chmod(dir.at("p.jpg").constData(), 0444);
        dir.file(".hidden.gif");
        dir.file("c.jpeg");
        dir.file("C2.JPEG");
        // The name has no dot, so it has no extension and is no picture; the same goes for the
        // file called gif.
        dir.file("jpeg");
        dir.file("f.xjpeg");
        dir.file("d.gif.bak");
        dir.file("gif");
        dir.file(".gif");
        dir.file("e.png");
        dir.subdirectory("x.gif");
        dir.fifo("y.jpg");
        // The link's own name decides its type, so it is listed as JPEG, while its size and time
        // are those of a.gif.
        dir.symlink("a.gif", "link.jpg");
        // Both this link and dirlink.gif have a picture's name, but one leads nowhere and the
        // other to a directory, so neither is listed.
        dir.symlink("missing.gif", "dangling.gif");
        dir.symlink("x.gif", "dirlink.gif");
        // The target is a good picture, but the link's own name starts with a dot, and that is
        // enough to leave it out.
        dir.symlink(dir.at("a.gif"), ".hiddenlink.jpg");
    }

    PictureDir dir;
};

TEST_F(Listing, TakesPicturesOnlySkippingHiddenAndNonRegularEntries)
{
    const PictureListing listing = listPictures(dir.path());
    EXPECT_EQ(sortedNames(listing.passes[0]), (QList<QByteArray>{"Q.GIF", "a.gif", "m.GiF"}));
    EXPECT_EQ(sortedNames(listing.passes[1]),
              (QList<QByteArray>{"C2.JPEG", "b.JPG", "c.jpeg", "link.jpg", "p.jpg"}));
}

TEST_F(Listing, GivesSizesAndTimesFollowingLinks)
{
    const PictureListing listing = listPictures(dir.path());
    const FileRecord *a = find(listing.passes[0], "a.gif");
    const FileRecord *link = find(listing.passes[1], "link.jpg");
    const FileRecord *p = find(listing.passes[1], "p.jpg");
    ASSERT_TRUE(a && link && p);
    EXPECT_EQ(a->Size, 10);
    EXPECT_EQ(a->Time, 1600000000);
    EXPECT_EQ(link->Size, 10);
    EXPECT_EQ(link->Time, 1600000000);
    EXPECT_EQ(p->Size, 7);
}

TEST_F(Listing, NamesOnlyListsTheSameFiles)
{
    const PictureListing full = listPictures(dir.path());
    // Even without sizes and times, links must be followed far enough to drop dangling.gif and
    // dirlink.gif, or the two lists would differ.
    const PictureListing names = listPictures(dir.path(), FileDetails::NamesOnly);
    EXPECT_EQ(sortedNames(names.passes[0]), sortedNames(full.passes[0]));
    EXPECT_EQ(sortedNames(names.passes[1]), sortedNames(full.passes[1]));
}

TEST_F(Listing, OnePassPerAskedTypeInTheAskedOrder)
{
    // These add to the files of SetUp, so e.png turns up beside s.PNG; x.webpx must not pass for a
    // WebP file.
    for (const char *name : {"s.PNG", "w.webp", "t.tif", "t2.TIFF", "h.heic", "h2.HEIF", "v.avif", "x.webpx"})
        dir.file(name);
    // GIF is not asked for, so a.gif and its like appear in no pass. The order differs from that
    // of the enumerators used elsewhere, so a fixed order would fail.
    const PictureListing listing = listPictures(dir.path(), FileDetails::NamesOnly,
                                                {PictureType::Avif, PictureType::Png, PictureType::Jpg,
                                                 PictureType::Tif, PictureType::Heic, PictureType::Webp});
    // Stops the test here if passes are missing, since the lines below index up to 5.
    ASSERT_EQ(listing.passes.size(), 6u);
    EXPECT_EQ(sortedNames(listing.passes[0]), (QList<QByteArray>{"v.avif"}));
    EXPECT_EQ(sortedNames(listing.passes[1]), (QList<QByteArray>{"e.png", "s.PNG"}));
    EXPECT_EQ(sortedNames(listing.passes[2]),
              (QList<QByteArray>{"C2.JPEG", "b.JPG", "c.jpeg", "link.jpg", "p.jpg"}));
    EXPECT_EQ(sortedNames(listing.passes[3]), (QList<QByteArray>{"t.tif", "t2.TIFF"}));
    EXPECT_EQ(sortedNames(listing.passes[4]), (QList<QByteArray>{"h.heic", "h2.HEIF"}));
    EXPECT_EQ(sortedNames(listing.passes[5]), (QList<QByteArray>{"w.webp"}));
}

TEST(PictureTypes, ParsesTheSchemesList)
{
    using T = PictureType;
    // Spaces, tabs, commas and semicolons all separate, letter case is ignored, and a repeated
    // type keeps its first place: "jpg gif jpg" gives Jpg, Gif.
    const struct
    {
        const char *text;
        std::vector<T> types;
    } cases[] = {
        {"gif jpg", {T::Gif, T::Jpg}},
        {"  JPG,png;\tGif ", {T::Jpg, T::Png, T::Gif}},
        {"webp tif heic avif", {T::Webp, T::Tif, T::Heic, T::Avif}},
        {"jpg gif jpg", {T::Jpg, T::Gif}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsePictureTypes(QString::fromUtf8(c.text)), c.types) << c.text;
}

TEST(PictureTypes, RefusesUnknownTypesAndAnEmptyList)
{
    // The expected message is Spanish, so the language is chosen before the parser raises it.
    msg::currentLanguage() = msg::Language::Spanish;
    try {
        parsePictureTypes(QStringLiteral("gif jpeg2000"));
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("«jpeg2000» no es un tipo de imagen")))
            << error.what();
    }
    // A text with separators alone counts as empty. "jpeg" is refused as well: the word for the
    // type is jpg, although files ending in .jpeg are listed under it.
    for (const char *text : {"", " , ", "jpeg", "bmp"})
        EXPECT_THROW(parsePictureTypes(QString::fromUtf8(text)), Error) << text;
}

TEST(ListPictures, AFolderOfThousandsIsStatedWhole)
{
    // Big enough to be looked at on several cores: every entry keeps its own
    // size and time, and links that lead nowhere still drop out.
    PictureDir dir;
    constexpr int Count = 9000;
    // Odd numbers are GIF and even ones JPEG, and size and time both carry the number, so a record
    // that got another file's details is noticed. Numbers 7, 1007 and so on up to 8007 are links
    // to nothing; 8, 1008 and so on point two files back.
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = QByteArray::number(i) + (i % 2 ? ".gif" : ".jpg");
        if (i % 1000 == 7)
            dir.symlink("missing-" + name, name);
        else if (i % 1000 == 8)
            dir.symlink(QByteArray::number(i - 2) + ".jpg", name); // to the file two before
        else
            dir.file(name, i, 1600000000 + i);
    }

    const PictureListing listing = listPictures(dir.path());
    // Of the 9000 entries, the nine dangling links drop out, which leaves 8991.
    EXPECT_EQ(listing.passes[0].size() + listing.passes[1].size(), std::size_t(Count - 9));
    for (const auto *files : {&listing.passes[0], &listing.passes[1]}) {
        for (const FileRecord &file : *files) {
            // The number is read back from the name: 1008.jpg links to 1006.jpg, so it must show
            // size 1006 and time 1600001006.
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
    // Three ways to have no directory: a path that does not exist, a regular file followed by a
    // slash, and an empty path. None may throw.
    for (const QByteArray &path : {dir.path() + "nowhere", dir.path() + "plain/", QByteArray()}) {
        const PictureListing listing = listPictures(path);
        EXPECT_TRUE(listing.passes[0].empty() && listing.passes[1].empty()) << path.toStdString();
    }
}

TEST(ListPictures, UnreadableDirectoryGivesNothing)
{
    // Root passes over permission bits, so mode 0 would not stop the listing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    PictureDir dir;
    dir.file("a.gif");
    ::chmod(dir.path().constData(), 0);
    const PictureListing listing = listPictures(dir.path());
    ::chmod(dir.path().constData(), 0755);
    EXPECT_TRUE(listing.passes[0].empty() && listing.passes[1].empty());
}

TEST(ListPictures, KeepsNamesAsBytesAndSizesBeyond32Bits)
{
    PictureDir dir;
    QByteArray everyCharacter;
    // Takes every printable ASCII character but the slash, which cannot be part of a file name.
    // The first is a space, so the name is not hidden although it contains a dot.
    for (char c = ' '; c <= '~'; ++c) {
        if (c != '/')
            everyCharacter += c;
    }
    dir.file(everyCharacter + ".jpg");
    // A lone 0xE9 is not valid UTF-8, so a trip through QString could change the name; it must
    // come back byte for byte.
    dir.file("caf\xe9.jpg");
    dir.file("\xff\xfe.GIF");
    // This is 5 * 2^30 bytes; cut to 32 bits it would read as 1073741824.
    dir.file("huge.gif", 5368709120LL);
    const PictureListing listing = listPictures(dir.path());
    EXPECT_EQ(sortedNames(listing.passes[0]), (QList<QByteArray>{"huge.gif", "\xff\xfe.GIF"}));
    EXPECT_EQ(sortedNames(listing.passes[1]), (QList<QByteArray>{everyCharacter + ".jpg", "caf\xe9.jpg"}));
    const FileRecord *huge = find(listing.passes[0], "huge.gif");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->Size, 5368709120LL);
}

} // namespace
} // namespace galerix
