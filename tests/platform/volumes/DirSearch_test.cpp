/*
 * Builds a small tree through FakeVolumes and checks what DirSearch and fileAttributes report for
 * the entries in it. Most checks run a whole search into a name-to-attributes map and compare that
 * with an expected one; the rest query a DirSearch or a path directly. Modes, links and the pipe
 * are made with plain system calls, so the expected attributes follow from what is really on disk.
 */
#include "platform/volumes/DirSearch.h"

#include "tests/shared/FakeVolumes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace galerix {
namespace {

using test::FakeVolumes;

// Drains the search until next() returns false. The map sorts by name, so comparisons don't depend
// on the order in which the file system hands out entries.
QMap<QString, quint32> search(const QString &dir, DirSearch::Options options = {})
{
    QMap<QString, quint32> found;
    DirSearch search(dir, options);
    FoundEntry entry;
    while (search.next(entry))
        found.insert(entry.name, entry.attributes);
    return found;
}

// The target is stored in the link as written and resolved from the link's own directory: "plain"
// in d/to-dir means d/plain.
void link(const FakeVolumes &fake, const char *target, const QString &relative)
{
    ASSERT_EQ(::symlink(target, QFile::encodeName(fake.Path(relative)).constData()), 0);
}

TEST(DirSearchTest, AttributesOfEachKindOfEntry)
{
    FakeVolumes fake(false);
    const QString dir = fake.dir(QStringLiteral("d"));
    fake.dir(QStringLiteral("d/plain"));
    fake.dir(QStringLiteral("d/.hidden"));
    fake.file(QStringLiteral("d/photo.jpg"));
    fake.file(QStringLiteral("d/.notes"));
    // A pipe is neither a regular file nor a directory, which is the case reported as System.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe")).constData(), 0600), 0);
    link(fake, "plain", QStringLiteral("d/to-dir"));
    link(fake, "photo.jpg", QStringLiteral("d/to-file"));
    link(fake, "missing", QStringLiteral("d/broken"));

    // Links take the attributes of their target, so to-dir is a Directory; broken has no target to
    // ask and counts as System. A leading dot gives Hidden. "." and ".." are absent here, so a
    // search that returned them would fail.
    const QMap<QString, quint32> expected = {
        {QStringLiteral("plain"), fa::Directory}, {QStringLiteral(".hidden"), fa::Directory | fa::Hidden},
        {QStringLiteral("photo.jpg"), 0},         {QStringLiteral(".notes"), fa::Hidden},
        {QStringLiteral("pipe"), fa::System},     {QStringLiteral("to-dir"), fa::Directory},
        {QStringLiteral("to-file"), 0},           {QStringLiteral("broken"), fa::System},
    };
    EXPECT_EQ(search(dir), expected);

    QMap<QString, quint32> directories;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.value() & fa::Directory)
            directories.insert(it.key(), it.value());
    }
    // The first option keeps directories alone. The link to-dir must survive it too, leaving
    // plain, .hidden and to-dir.
    EXPECT_EQ(search(dir, {true, false}), directories);
}

TEST(DirSearchTest, NamesThatAreNotUtf8AreLeftOut)
{
    FakeVolumes fake(false);
    const QString dir = fake.dir(QStringLiteral("d"));
    fake.dir(QString::fromUtf8("d/caf\xc3\xa9"));
    // The byte E9 opens a three-byte UTF-8 sequence, and nothing follows it here. The path is
    // built from bytes because a QString would encode the name as valid text.
    const QByteArray latin1 = QFile::encodeName(dir) + "/caf\xe9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0755), 0);

    EXPECT_EQ(search(dir).keys(), QStringList{QString::fromUtf8("caf\xc3\xa9")});
}

TEST(DirSearchTest, ReadOnlyOnlyWhenAsked)
{
    // Root passes write checks whatever the mode bits say, so 0555 would not show as read-only.
    if (test::runningAsRoot())
        GTEST_SKIP() << "root may write anything";
    FakeVolumes fake(false);
    const QString dir = fake.dir(QStringLiteral("d"));
    const QString locked = fake.dir(QStringLiteral("d/locked"));
    fake.dir(QStringLiteral("d/open"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    // The second option turns on the write check. Without it, as in the last expectation, locked
    // looks like an ordinary directory.
    EXPECT_EQ(search(dir, {false, true}).value(QStringLiteral("locked")), fa::Directory | fa::ReadOnly);
    EXPECT_EQ(search(dir, {false, true}).value(QStringLiteral("open")), fa::Directory);
    EXPECT_EQ(search(dir).value(QStringLiteral("locked")), fa::Directory);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

TEST(DirSearchTest, MissingDirectoryReportsItsError)
{
    DirSearch search(QStringLiteral("/nonexistent/galerix"));
    EXPECT_FALSE(search.isOpen());
    EXPECT_EQ(search.error(), ENOENT);
    FoundEntry entry;
    EXPECT_FALSE(search.next(entry));
}

TEST(DirSearchTest, FileAttributesOfOnePath)
{
    FakeVolumes fake(false);
    const QString hidden = fake.dir(QStringLiteral(".hidden"));
    const QString file = fake.file(QStringLiteral("a.gif"));
    EXPECT_EQ(fileAttributes(hidden).value_or(0) & ~fa::ReadOnly, fa::Directory | fa::Hidden);
    // A trailing slash must not hide the last name, whose dot still has to give Hidden.
    EXPECT_EQ(fileAttributes(hidden + QLatin1Char('/')).value_or(0) & ~fa::ReadOnly,
              fa::Directory | fa::Hidden);
    // The expected value is 0, so the fallback must be something else: with 0 a missing result
    // would pass.
    EXPECT_EQ(fileAttributes(file).value_or(0xFF) & ~fa::ReadOnly, 0u);
    EXPECT_FALSE(fileAttributes(fake.Path(QStringLiteral("missing"))).has_value());
}

} // namespace
} // namespace galerix
