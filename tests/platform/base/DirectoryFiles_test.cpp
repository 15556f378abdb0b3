// Reading a file's rest, where the size seen before may no longer hold; what
// dead runs left behind.
#include "platform/base/DirectoryFiles.h"

#include "tests/shared/OtherUser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace galerix {
namespace {

struct RestCase
{
    qint64 size; // what the file holds
    qint64 offset;
    qint64 knownEnd; // what the caller saw, -1 unknown
};

class ReadRest : public ::testing::TestWithParam<RestCase>
{
};

QByteArray bytesOf(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

TEST_P(ReadRest, GivesTheWholeRestWhateverSizeWasSeen)
{
    const RestCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("f"));
    const QByteArray bytes = bytesOf(c.size);
    const UniqueFd fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::write(fd.get(), bytes.constData(), std::size_t(bytes.size())), bytes.size());
    QByteArray text = "kept";
    ASSERT_TRUE(readRest(fd.get(), c.offset, 1 << 20, text, c.knownEnd));
    EXPECT_EQ(text, "kept" + bytes.sliced(c.offset));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadRest,
                         ::testing::Values(RestCase{0, 0, 0}, RestCase{0, 0, -1}, RestCase{10, 0, 10},
                                           RestCase{10, 4, 10}, RestCase{10, 10, 10},
                                           // it grew, or shrank, since it was seen
                                           RestCase{10, 0, 6}, RestCase{10, 0, 14}, RestCase{65535, 0, 65535},
                                           RestCase{65536, 0, 65536}, RestCase{65537, 0, 65537},
                                           RestCase{200000, 0, 200000}, RestCase{200000, 0, 131072},
                                           RestCase{200000, 1000, 65536}));

TEST(ReadRestLimit, AFileBeyondTheLimitIsRefused)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f"));
    const QByteArray bytes = bytesOf(1000);
    const UniqueFd fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::write(fd.get(), bytes.constData(), 1000), 1000);
    QByteArray text;
    EXPECT_FALSE(readRest(fd.get(), 0, 999, text, 1000));
    text.clear();
    EXPECT_TRUE(readRest(fd.get(), 0, 1000, text, 1000));
}

// A temporary file of a process that is gone is removed only when it is the
// running user's: in a shared folder another user may plant one under our
// naming, and it is not ours to remove.
TEST(RemoveLeftovers, RemovesOnlyTheRunningUsersFilesOfProcessesThatAreGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const struct
    {
        QByteArray name;
        bool anotherUsers;
        bool removed;
    } cases[] = {
        {temporaryName(gone), false, true},
        {temporaryName(gone), true, false},
        {temporaryName(::getpid()), false, false},
        {"page.html", false, false},
    };
    const UniqueFd folder(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    for (const auto &c : cases) {
        const UniqueFd file(::openat(folder.get(), c.name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.valid());
        if (c.anotherUsers) {
            if (const QString skipped = test::giveToAnotherUser(QFile::encodeName(dir.path()) + '/' + c.name);
                !skipped.isEmpty())
                GTEST_SKIP() << skipped.toStdString();
        }
    }
    int kept = -1;
    EXPECT_EQ(removeLeftovers(folder.get(), &kept), 1);
    EXPECT_EQ(kept, 2);
    for (const auto &c : cases) {
        struct stat st;
        EXPECT_EQ(::fstatat(folder.get(), c.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0, c.removed)
            << c.name.toStdString();
    }
}

} // namespace
} // namespace galerix
