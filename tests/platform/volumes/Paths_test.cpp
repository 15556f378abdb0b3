/*
 * Checks the path helpers in two groups. Separator, depth, prefix and UTF-8 functions work on the
 * text alone and are driven by tables of cases. Existence and spelling functions look at the disk,
 * so those tests first create entries through FakeVolumes. Depth and prefix also take a list of
 * volume roots, which changes how the levels of a path are counted.
 */
#include "platform/volumes/Paths.h"

#include "tests/shared/FakeVolumes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace galerix {
namespace {

using test::FakeVolumes;

TEST(PathsTest, SeparatorHelpers)
{
    struct Case
    {
        const char *in;
        const char *added;
        const char *stripped;
    };
    // Adding is skipped for an empty string and when a slash already ends the path. Stripping
    // takes one slash at most, so "/a//" becomes "/a/", and it leaves "/" whole.
    const Case cases[] = {
        {"", "", ""},         {"/", "/", "/"},         {"/a", "/a/", "/a"},
        {"/a/", "/a/", "/a"}, {"/a//", "/a//", "/a/"}, {"rel", "rel/", "rel"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AddBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.added)) << c.in;
        EXPECT_EQ(StripBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.stripped)) << c.in;
    }
}

TEST(PathsTest, DepthAndPrefixCountEverySeparatorWithoutRoots)
{
    struct Case
    {
        const char *path;
        int depth;
        const char *prefix2;
    };
    // Depth is the number of slashes, so "/home/ana" has 2: the name after the last slash doesn't
    // count. The prefix of 2 ends just after the second slash. A path with fewer slashes than
    // asked for comes back whole.
    const Case cases[] = {
        {"/", 1, "/"},
        {"/home/", 2, "/home/"},
        {"/home/ana/Fotos/", 4, "/home/"},
        {"/home/ana", 2, "/home/"},
        {"rel/x/", 2, "rel/x/"},
        {"", 0, ""},
        {"name", 0, "name"},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathDepth(path), c.depth) << c.path;
        EXPECT_EQ(PathPrefix(path, 2), QString::fromUtf8(c.prefix2)) << c.path;
    }
    EXPECT_EQ(PathPrefix(QStringLiteral("/home/ana/Fotos/"), 1), QStringLiteral("/"));
    EXPECT_EQ(PathPrefix(QStringLiteral("/home/ana/Fotos/"), 4), QStringLiteral("/home/ana/Fotos/"));
    EXPECT_EQ(PathPrefix(QStringLiteral("/home/ana/Fotos/"), 9), QStringLiteral("/home/ana/Fotos/"));
}

TEST(PathsTest, AVolumeRootIsOneLevel)
{
    const QStringList roots
        = {QStringLiteral("/"), QStringLiteral("/media/ana/USB STICK/"), QStringLiteral("/media/ana/USB/")};
    const QString path = QStringLiteral("/media/ana/USB STICK/DCIM/100/");
    EXPECT_EQ(longestRoot(path, roots), QStringLiteral("/media/ana/USB STICK/"));
    // The path has six slashes, but the root "/media/ana/USB STICK/" counts as one level. DCIM/
    // and 100/ bring the depth to 3.
    EXPECT_EQ(PathDepth(path, roots), 3);
    // Level 1 is the entire root, not the first slash; later levels add one name each.
    EXPECT_EQ(PathPrefix(path, 1, roots), QStringLiteral("/media/ana/USB STICK/"));
    EXPECT_EQ(PathPrefix(path, 2, roots), QStringLiteral("/media/ana/USB STICK/DCIM/"));
    EXPECT_EQ(PathPrefix(path, 3, roots), path);

    // A root only counts where a name ends: /media/ana/USB/ does not begin /media/ana/USBX/.
    const QString other = QStringLiteral("/media/ana/USBX/a/");
    EXPECT_EQ(longestRoot(other, roots), QStringLiteral("/"));
    // With "/" as the longest match, counting falls back to plain slashes, five in this path.
    EXPECT_EQ(PathDepth(other, roots), 5);
    EXPECT_EQ(PathPrefix(other, 2, roots), QStringLiteral("/media/"));
}

TEST(PathsTest, ExistenceFollowsLinks)
{
    FakeVolumes fake(false);
    const QString dir = fake.dir(QStringLiteral("d"));
    const QString file = fake.file(QStringLiteral("d/f.jpg"));
    // The link itself exists, but its target doesn't. PathExists must report on the target, hence
    // false for it below.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(fake.Path(QStringLiteral("broken"))).constData()), 0);

    EXPECT_TRUE(PathExists(dir));
    EXPECT_TRUE(PathExists(file));
    EXPECT_FALSE(PathExists(fake.Path(QStringLiteral("missing"))));
    EXPECT_FALSE(PathExists(fake.Path(QStringLiteral("broken"))));
    EXPECT_FALSE(PathExists(QString()));
    EXPECT_TRUE(directoryExists(dir));
    EXPECT_FALSE(directoryExists(file));
}

TEST(PathsTest, DiskNameTakesTheStoredSpelling)
{
    FakeVolumes fake(false);
    fake.dir(QStringLiteral("Fotos"));
    // Two names that differ in case alone need a case-sensitive file system under the test.
    fake.dir(QStringLiteral("twice/Img"));
    fake.dir(QStringLiteral("twice/IMG"));

    // The result is the last name with a slash added, not the full path, whether or not the input
    // ended in one.
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("Fotos"))), QStringLiteral("Fotos/"));
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("FOTOS/"))), QStringLiteral("Fotos/"));
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("fotos"))), QStringLiteral("Fotos/"));
    // Ambiguous or missing: the given spelling stays.
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("twice/img"))), QStringLiteral("img/"));
    // An exact match settles it, although Img would also match when case is ignored.
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("twice/IMG"))), QStringLiteral("IMG/"));
    EXPECT_EQ(DiskName(fake.Path(QStringLiteral("Nada"))), QStringLiteral("Nada/"));
    // The root has no last name to return, so the result is empty, without a slash.
    EXPECT_EQ(DiskName(QStringLiteral("/")), QString());
}

TEST(PathsTest, ProperPathNameRebuildsEveryName)
{
    FakeVolumes fake(false);
    fake.dir(QStringLiteral("Program Files/Demo"));
    const QString base = fake.base();

    struct Case
    {
        QString in;
        QString out;
    };
    // Each name is looked up in the directory found so far. After NOPE, which doesn't exist, the
    // given spelling is kept, while the part before it is still corrected. Doubled and trailing
    // slashes go, except that "/" stays itself.
    const Case cases[] = {
        {base + QStringLiteral("/PROGRAM FILES/DEMO/"), base + QStringLiteral("/Program Files/Demo")},
        {base + QStringLiteral("/program files/demo"), base + QStringLiteral("/Program Files/Demo")},
        {base + QStringLiteral("/Program Files/Demo"), base + QStringLiteral("/Program Files/Demo")},
        {base + QStringLiteral("/PROGRAM FILES/NOPE/x/"), base + QStringLiteral("/Program Files/NOPE/x")},
        {base + QStringLiteral("//Program Files//Demo/"), base + QStringLiteral("/Program Files/Demo")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProperPathName(c.in), c.out) << qPrintable(c.in);
}

TEST(PathsTest, Utf8Validity)
{
    struct Case
    {
        QByteArray bytes;
        bool valid;
    };
    // The valid cases cover sequences of one to four bytes. Among the others, C0 AF would decode
    // to 2F, a slash written in two bytes; ED A0 80 to U+D800, a surrogate; F4 90 80 80 to
    // U+110000, one past the last code point.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac", true},
        {"\xf0\x9f\x93\xb7", true},
        {"caf\xe9", false}, // Latin-1
        {"\xc0\xaf", false}, // overlong "/"
        {"\xe0\x80\xaf", false}, // overlong
        {"\xed\xa0\x80", false}, // surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xe2\x82", false}, // cut short
        {"\x80", false},
    };
    for (const Case &c : cases) {
        // Failures print the bytes in hex, since broken UTF-8 would be unreadable in the output.
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
        // decodeName must accept exactly what isValidUtf8 accepts. Empty input yields a value, not
        // an absent one.
        EXPECT_EQ(decodeName(c.bytes).has_value(), c.valid) << c.bytes.toHex().constData();
    }
}

} // namespace
} // namespace galerix
