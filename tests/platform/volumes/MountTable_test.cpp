/*
 * Feeds mount table text in the mountinfo format to parseMountTable and checks the entries field
 * by field, then tests the octal unescaping on its own. Bad lines must drop out without taking the
 * good ones with them. The last two tests go through readMountTable, once with a path that doesn't
 * exist and once with the live table of the process.
 */
#include "platform/volumes/MountTable.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

TEST(MountTableTest, ParsesFieldsAroundTheOptionalOnes)
{
    // The number of optional fields before the lone dash varies: one on the first line, two on the
    // second, none on the others. Type and source must therefore be found from the dash, not by a
    // fixed position.
    const QByteArray text
        = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro\n"
          "95 22 8:17 / /media/ana/USB\\040STICK rw,nosuid shared:40 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
          "96 22 0:50 /sub /mnt/bind rw - ext4 /dev/sdc1 rw\n"
          "97 22 0:51 / /mnt/nas rw - nfs4 server:/export rw\n";
    const QList<MountEntry> entries = parseMountTable(text);
    // The checks below index the list, so a wrong size has to stop the test here.
    ASSERT_EQ(entries.size(), 4);

    EXPECT_EQ(entries[0].mountId, 22);
    EXPECT_EQ(entries[0].parentId, 1);
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 1u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[0].fsType, "ext4");
    EXPECT_EQ(entries[0].source, "/dev/vda1");

    EXPECT_EQ(entries[1].mountPoint, "/media/ana/USB STICK");
    EXPECT_EQ(entries[1].fsType, "vfat");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_EQ(entries[2].root, "/sub");
    EXPECT_EQ(entries[3].source, "server:/export");
}

TEST(MountTableTest, UnescapesOctalSequences)
{
    struct Case
    {
        QByteArray field;
        QByteArray text;
    };
    // An escape is a backslash and three octal digits for one byte: 040 is 32, a space. Two
    // escapes may form one UTF-8 character, as 303 251 do. Sequences that are too short, hold an 8
    // or exceed a byte (777 is 511) stay as they are.
    const Case cases[] = {
        {"a\\040b", "a b"},
        {"tab\\011x", "tab\tx"},
        {"nl\\012x", "nl\nx"},
        {"back\\134slash", "back\\slash"},
        {"\\303\\251t\\303\\251", "\xc3\xa9t\xc3\xa9"},
        {"short\\04", "short\\04"},
        {"not\\08x", "not\\08x"},
        {"end\\", "end\\"},
        {"big\\777", "big\\777"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unescapeMountField(c.field), c.text) << c.field.constData();
}

TEST(MountTableTest, SkipsMalformedLines)
{
    // Lines fail for different reasons: no dash, an id that isn't a number, a device without a
    // colon, nothing after the dash. The good one has no final newline and must still be read.
    const QByteArray text = "\n"
                            "garbage\n"
                            "1 2 3:4 / /no-dash rw shared:1\n"
                            "x 2 3:4 / /bad-id rw - ext4 /dev/a rw\n"
                            "5 2 34 / /bad-device rw - ext4 /dev/a rw\n"
                            "6 2 3:4 / /ends-at-dash rw -\n"
                            "7 2 3:4 / /good rw - ext4 /dev/a rw";
    const QList<MountEntry> entries = parseMountTable(text);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].mountPoint, "/good");
}

TEST(MountTableTest, MissingTableReadsEmpty)
{
    EXPECT_TRUE(readMountTable(QStringLiteral("/nonexistent/mountinfo")).isEmpty());
}

TEST(MountTableTest, ReadsTheRunningSystemsTable)
{
    const QList<MountEntry> entries = readMountTable(QStringLiteral("/proc/self/mountinfo"));
    if (entries.isEmpty())
        GTEST_SKIP() << "no /proc/self/mountinfo here";
    EXPECT_TRUE(
        std::any_of(entries.begin(), entries.end(), [](const MountEntry &e) { return e.mountPoint == "/"; }));
}

} // namespace
} // namespace galerix
