// Writing the files a user names: on a real full disk (a small tmpfs, as
// root), and with failing system calls put in through FileCalls otherwise.
#include "platform/base/FileIo.h"

#include "tests/shared/FailingWrites.h"
#include "tests/shared/TmpfsMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace galerix {
namespace {

using test::fillFileSystem;
using test::namesIn;
using test::ScopedFileCalls;
using test::TmpfsMount;
using ::testing::ElementsAre;

// The tests compare the whole text, so a reason must be the system's own message for that errno,
// with nothing added.
QString reasonFor(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

// A file that cannot be opened gives a marker instead of empty bytes, so a lost file is not
// mistaken for an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test runs on with the failure recorded.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A page of `size` bytes handed over in pieces of at most `piece` bytes, as
// the page writer hands it.
void writePage(const QString &path, qsizetype size, qsizetype piece = 1 << 20)
{
    const QByteArray page(size, 'p');
    // A size of 100 with pieces of 30 reaches the sink as 30, 30, 30 and 10 bytes. The views point
    // into `page`, which outlives the call.
    writeUserFile(path, [&](const ByteSink &write) {
        for (qsizetype at = 0; at < size; at += piece)
            write(QByteArrayView(page).sliced(at, std::min(piece, size - at)));
    });
}

// The error a write raised, or nothing.
std::optional<FileWriteError> failureOf(const std::function<void()> &write)
{
    // Other exceptions pass through, so an error of the wrong type fails the test instead of
    // counting as the expected one.
    try {
        write();
    } catch (const FileWriteError &error) {
        return error;
    }
    return std::nullopt;
}

const QByteArray OldPage = "<p>the page as it was</p>\r\n";

// --- A real full disk --------------------------------------------------------

// A tmpfs of its own holding the old page; the test fills what is left.
class SmallDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("disk")));
        // The mount point has to exist first, and the old page is written only after the mount.
        // Written earlier, it would lie in the folder underneath, hidden by the tmpfs. A skip here
        // returns from SetUp and the test body does not run.
        m_mount.emplace(disk());
        if (!m_mount->mounted())
            GTEST_SKIP() << m_mount->skipped().toStdString();
        writeBytes(page(), OldPage);
    }

    QString disk() const { return m_dir.filePath(QStringLiteral("disk")); }
    QString page() const { return disk() + QStringLiteral("/page.html"); }

    // Leaves `room` bytes free.
    void fill(qint64 room)
    {
        // The helper answers with a text saying what went wrong, empty when the disk was filled as
        // asked.
        const QString filled = fillFileSystem(disk() + QStringLiteral("/filler"), room);
        ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();
    }

private:
    // Declared before the mount, so it is destroyed after it: the folder must not be removed while
    // a file system still sits on it. The mount is optional because it can be made only once its
    // folder exists.
    QTemporaryDir m_dir;
    std::optional<TmpfsMount> m_mount;
};

struct FullCase
{
    // Becomes the end of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char *name;
    qint64 room; // bytes left free on the disk
    qsizetype size; // of the new page
};

// Adds the parameter through WithParamInterface because SmallDisk already brings ::testing::Test;
// TestWithParam would bring a second one.
class FullDisk : public SmallDisk, public ::testing::WithParamInterface<FullCase>
{
};

TEST_P(FullDisk, ThePageFailsWithTheSystemsReasonAndTheOldOneStays)
{
    // An ASSERT inside fill() leaves only fill(), so the test has to look for the failure itself
    // or it would go on with a disk that is not full.
    ASSERT_NO_FATAL_FAILURE(fill(GetParam().room));

    const auto failure = failureOf([&] { writePage(page(), GetParam().size); });

    ASSERT_TRUE(failure) << "the write was reported as done";
    EXPECT_EQ(failure->path(), page());
    EXPECT_EQ(failure->reason(), reasonFor(ENOSPC));
    EXPECT_EQ(readBytes(page()), OldPage);
    // The filler and the old page are all that may be there: a half-written temporary file would
    // show up as a third name.
    EXPECT_THAT(namesIn(disk()), ElementsAre(QStringLiteral("filler"), QStringLiteral("page.html")));
}

// Pieces are 1 MiB at most, so 3 << 20 bytes go out as three pieces, while the 64 KiB page is a
// single piece that outgrows the 8192 bytes left.
INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         ::testing::Values(
                             // Small enough for any write buffer to have held it whole.
                             FullCase{"ASmallPageOnNoRoom", 0, 200},
                             // More than the whole disk, in pieces as the page writer gives them.
                             FullCase{"ALargePageOnNoRoom", 0, 3 << 20},
                             // Part of it written before the disk runs full.
                             FullCase{"APageLargerThanTheRoomLeft", 8192, 64 * 1024}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmallDisk, APageThatFitsTheRoomLeftIsWritten)
{
    // The old page keeps its own space while the new one is written, so the room left has to take
    // the new page whole. With 4096-byte blocks, 6000 bytes use up both free ones.
    ASSERT_NO_FATAL_FAILURE(fill(8192));
    writePage(page(), 6000);
    EXPECT_EQ(readBytes(page()), QByteArray(6000, 'p'));
    EXPECT_THAT(namesIn(disk()), ElementsAre(QStringLiteral("filler"), QStringLiteral("page.html")));
}

TEST(WriteIntoDevice, AFullDeviceIsReportedAndStaysADevice)
{
    // Root makes its own device rather than risk the system's.
    QTemporaryDir dir;
    QString full = QStringLiteral("/dev/full");
    if (::geteuid() == 0) {
        full = dir.filePath(QStringLiteral("full"));
        // Character device 1, 7 is the number Linux gives /dev/full, so writes to this node fail
        // with ENOSPC too.
        ASSERT_EQ(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
    } else if (!QFileInfo::exists(full)) {
        GTEST_SKIP() << "no /dev/full";
    }

    const auto failure = failureOf([&] { writePage(full, 100); });

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), reasonFor(ENOSPC));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(full).constData(), &st), 0);
    // Replacing by rename would have put a regular file under this name; the device must be
    // written into where it stands.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// --- Failing system calls ----------------------------------------------------

enum class Call { Write, Fsync, Close };

struct FailingCase
{
    const char *name;
    Call call;
    // The errno the failing call sets, and so the one whose message the error must carry.
    int cause;
};

// A disk that takes the first 10 bytes and then fails, as a full one does;
// or an fsync or close that reports what the server or the disk refused.
FileCalls failing(const FailingCase &failure)
{
    // Just the call picked by the case is set; the others stay as FileCalls has them by default.
    FileCalls calls;
    switch (failure.call) {
    // With a first piece of 30 bytes, the first call takes 10 and returns a short count. The
    // writer has to come back with the other 20 and then meets the error. The budget lives in the
    // lambda, which is why it is mutable.
    case Call::Write:
        calls.write = [cause = failure.cause, budget = size_t(10)](int fd, const void *data,
                                                                   size_t size) mutable -> ssize_t {
            if (budget == 0) {
                errno = cause;
                return -1;
            }
            const ssize_t n = ::write(fd, data, std::min(size, budget));
            // The real write may return -1. Taken as size_t, that would raise the budget by one
            // instead of leaving it alone.
            budget -= size_t(std::max<ssize_t>(n, 0));
            return n;
        };
        break;
    case Call::Fsync:
        calls.fsync = [cause = failure.cause](int) {
            errno = cause;
            return -1;
        };
        break;
    case Call::Close:
        // The descriptor is really closed, so the test leaks none. errno is set after that, since
        // the real close may change it.
        calls.close = [cause = failure.cause](int fd) {
            ::close(fd);
            errno = cause;
            return -1;
        };
        break;
    }
    return calls;
}

class FailingCalls : public ::testing::TestWithParam<FailingCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString dir() const { return m_dir.path(); }
    QString page() const { return m_dir.filePath(QStringLiteral("page.html")); }

private:
    QTemporaryDir m_dir;
};

TEST_P(FailingCalls, AReplacedFileIsKeptAndNothingIsLeftBehind)
{
    // Written before the failing calls go in, so there is an intact old file to lose.
    writeBytes(page(), OldPage);
    const ScopedFileCalls calls(failing(GetParam()));

    const auto failure = failureOf([&] { writePage(page(), 100, 30); });

    ASSERT_TRUE(failure) << "the write was reported as done";
    EXPECT_EQ(failure->path(), page());
    EXPECT_EQ(failure->reason(), reasonFor(GetParam().cause));
    EXPECT_EQ(readBytes(page()), OldPage);
    // Whichever call failed, the temporary file must be gone as well.
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCalls,
                         ::testing::Values(FailingCase{"WriteOnAFullDisk", Call::Write, ENOSPC},
                                           FailingCase{"WriteOverQuota", Call::Write, EDQUOT},
                                           FailingCase{"FsyncOfDelayedBlocks", Call::Fsync, EIO},
                                           FailingCase{"CloseOnANetworkFileSystem", Call::Close, EDQUOT}),
                         [](const auto &info) { return std::string(info.param.name); });

// Nothing is forced to a disk through a FIFO, a terminal or a device.
class FailingCallsWritingInto : public FailingCalls
{
};

// A suite of its own, so that it can be given other cases than FailingCalls: the fsync case is
// left out below.
TEST_P(FailingCallsWritingInto, AFifoReportsTheFailure)
{
    const QString fifo = dir() + QStringLiteral("/page.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that never blocks, so the writer's open returns at once.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const ScopedFileCalls calls(failing(GetParam()));

    // Nobody reads from the FIFO, but 100 bytes fit a pipe's buffer, so the writer does not block.
    const auto failure = failureOf([&] { writePage(fifo, 100, 30); });

    ::close(reader);
    ASSERT_TRUE(failure) << "the write was reported as done";
    EXPECT_EQ(failure->reason(), reasonFor(GetParam().cause));
    // Still there and still not a regular file: the page went into the FIFO and nothing was
    // renamed over it.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCallsWritingInto,
                         ::testing::Values(FailingCase{"WriteOnAFullDisk", Call::Write, ENOSPC},
                                           FailingCase{"CloseOnANetworkFileSystem", Call::Close, EDQUOT}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Replacing a file --------------------------------------------------------

class ReplaceFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

TEST_F(ReplaceFile, TheNewFileIsOnTheDiskBeforeItTakesTheName)
{
    writeBytes(path("page.html"), OldPage);
    QByteArray atSync;
    const ScopedFileCalls calls(FileCalls{{},
                                          [&](int fd) {
                                              // Reads the page by its name at the moment of the
                                              // sync. The old bytes there show that the rename has
                                              // not happened yet. The real fsync follows, so the
                                              // write carries on as usual.
                                              atSync = readBytes(path("page.html"));
                                              return ::fsync(fd);
                                          },
                                          {}});

    writePage(path("page.html"), 10);

    // `atSync` starts empty, so this also fails when no sync took place at all.
    EXPECT_EQ(atSync, OldPage);
    EXPECT_EQ(readBytes(path("page.html")), QByteArray(10, 'p'));
}

TEST_F(ReplaceFile, TakesTheOldPermissionsAndANewFileTheUsualOnes)
{
    writeBytes(path("page.html"), OldPage);
    // Set by hand, since the mode writeBytes leaves depends on the umask of whoever runs the test.
    // 0640 differs from the 0644 a new file gets, so the two cannot be confused.
    ASSERT_EQ(::chmod(QFile::encodeName(path("page.html")).constData(), 0640), 0);
    // A fixed umask makes the new file's mode predictable: 0666 without 022 is 0644. The umask
    // belongs to the whole process, so it is put back before the first ASSERT that could return
    // early.
    const mode_t previous = ::umask(022);
    writePage(path("page.html"), 10);
    writePage(path("new.html"), 10);
    ::umask(previous);

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("page.html")).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(path("new.html")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(ReplaceFile, AFileMadeReadOnlyIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the mode says";
    writeBytes(path("page.html"), OldPage);
    // A rename asks for write permission on the folder, not on the file, so it would succeed here.
    // The refusal has to come from looking at the old file's own mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path("page.html")).constData(), 0444), 0);

    const auto failure = failureOf([&] { writePage(path("page.html"), 10); });

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), reasonFor(EACCES));
    EXPECT_EQ(readBytes(path("page.html")), OldPage);
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

TEST_F(ReplaceFile, WhatTheProducerRaisesGoesOnAndTheOldFileStays)
{
    writeBytes(path("page.html"), OldPage);
    // The producer fails after part of the page was handed over. Its exception must come out with
    // its own type, not as a FileWriteError, and the half page must not reach the old file.
    EXPECT_THROW(writeUserFile(path("page.html"),
                               [](const ByteSink &write) {
                                   write("half a page");
                                   throw std::runtime_error("interrupted");
                               }),
                 std::runtime_error);
    EXPECT_EQ(readBytes(path("page.html")), OldPage);
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

TEST_F(ReplaceFile, ALinkIsWrittenThroughEvenToAFileNotThereYet)
{
    // The target is relative, so it is looked up in the link's own folder, where no such file
    // exists yet.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.html"), path("link.html")));

    writePage(path("link.html"), 10);

    // A rename onto the link's name would have left a regular file here and no target.html.
    EXPECT_TRUE(QFileInfo(path("link.html")).isSymLink());
    EXPECT_EQ(readBytes(path("target.html")), QByteArray(10, 'p'));
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("link.html"), QStringLiteral("target.html")));
}

TEST_F(ReplaceFile, AFolderOrALoopOfLinksIsRefusedBeforeThePageIsMade)
{
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("folder")));
    // a leads to b and b back to a, so following either ends in ELOOP.
    ASSERT_TRUE(QFile::link(QStringLiteral("b"), path("a")));
    ASSERT_TRUE(QFile::link(QStringLiteral("a"), path("b")));
    struct RefusedCase
    {
        QString path;
        int cause;
    };
    for (const RefusedCase &refused : {RefusedCase{path("folder"), EISDIR}, RefusedCase{path("a"), ELOOP}}) {
        // Set only if the producer is called, so it shows that the refusal came before any of the
        // page was made.
        bool produced = false;
        const auto failure
            = failureOf([&] { writeUserFile(refused.path, [&](const ByteSink &) { produced = true; }); });
        ASSERT_TRUE(failure) << refused.path.toStdString();
        EXPECT_EQ(failure->reason(), reasonFor(refused.cause));
        EXPECT_FALSE(produced);
    }
    EXPECT_THAT(namesIn(dir()),
                ElementsAre(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("folder")));
}

} // namespace
} // namespace galerix
