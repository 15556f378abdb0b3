/*
 * Checks, on real files in a temporary directory, that a page's name holds either the old contents
 * or the complete new ones, and that deleting the page later spares whatever has replaced it. Rare
 * disk failures are produced by swapping the write, fsync or close call through ScopedFileCalls,
 * whose object must live across the call under test. The record returned by writeFileReplacing is
 * what deleteWrittenFile compares with the path.
 */
#include "ui/result/PageFile.h"

#include "platform/base/Error.h"
#include "tests/shared/FailingWrites.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace galerix {
namespace {

using test::ScopedFileCalls;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

QString cannotWrite(const QString &path, int cause)
{
    return QStringLiteral("No se puede escribir el archivo %1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(cause)));
}

// Hidden and System are needed to see dot files and dangling links too, so a leftover temporary
// file cannot go unnoticed.
QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Turns a thrown Error into its text so it can be compared whole. Any other exception passes
// through and fails the test; the final marker matches no expected message.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class WriteFileReplacing : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString target() const { return dir.filePath(QStringLiteral("~velmora.html")); }
};

TEST_F(WriteFileReplacing, CreatesTheFileWithTheUsualPermissions)
{
    // Fixed so the result does not depend on who runs the test: 0666 with 022 masked out gives
    // 0644. A private temporary file left at 0600 would fail here.
    const mode_t previous = ::umask(022);
    writeFileReplacing(target(), "hola");
    ::umask(previous);

    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hola"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(WriteFileReplacing, ADanglingLinkIsReplacedAndItsTargetNeverCreated)
{
    const QString planted = dir.filePath(QStringLiteral("planted.html"));
    ASSERT_TRUE(QFile::link(planted, target()));

    writeFileReplacing(target(), "x");

    // Writing through the link would have created planted.html; replacing the name removes the
    // link itself.
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_FALSE(QFileInfo(target()).isSymLink());
}

TEST_F(WriteFileReplacing, AFailureNamesTheFileAndWhyAndLeavesNoTemporaryFileBehind)
{
    // A directory of that name cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("~velmora.html")));
    EXPECT_EQ(errorOf([&] { writeFileReplacing(target(), "x"); }), cannotWrite(target(), EISDIR));
    EXPECT_THAT(entriesOf(dir.path()), ElementsAre(QStringLiteral("~velmora.html")));
}

TEST_F(WriteFileReplacing, AFullDiskKeepsThePreviousFile)
{
    // Written before the failing call is installed, or this write would fail as well.
    writeFileReplacing(target(), "previous");
    const ScopedFileCalls full(FileCalls{[](int, const void *, size_t) -> ssize_t {
                                             errno = ENOSPC;
                                             return -1;
                                         },
                                         {},
                                         {}});

    EXPECT_EQ(errorOf([&] { writeFileReplacing(target(), "next"); }), cannotWrite(target(), ENOSPC));
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("previous"));
    EXPECT_THAT(entriesOf(dir.path()), ElementsAre(QStringLiteral("~velmora.html")));
}

TEST_F(WriteFileReplacing, AFailureReportedOnlyAtCloseLeavesNoFileCutShort)
{
    // The descriptor is really closed first so it does not leak; errno is set after that because
    // the real close may change it.
    const ScopedFileCalls lost(FileCalls{{}, {}, [](int fd) {
                                             ::close(fd);
                                             errno = EIO;
                                             return -1;
                                         }});

    EXPECT_EQ(errorOf([&] { writeFileReplacing(target(), "x"); }), cannotWrite(target(), EIO));
    EXPECT_THAT(entriesOf(dir.path()), IsEmpty());
}

// A crash right after the preview took the name leaves it whole, not empty.
TEST_F(WriteFileReplacing, TheNewFileIsOnTheDiskBeforeItTakesTheName)
{
    writeFileReplacing(target(), "previous");
    // Holds what the target name contained at each fsync. A single "previous" proves one sync,
    // made before the rename; renaming first would record "next", and a second sync would add an
    // entry.
    QByteArrayList atSync;
    const ScopedFileCalls calls(FileCalls{.fsync = [&](int fd) {
        QFile file(target());
        atSync.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return ::fsync(fd);
    }});

    writeFileReplacing(target(), "next");

    EXPECT_THAT(atSync, ElementsAre(QByteArray("previous")));
}

TEST_F(WriteFileReplacing, RefusesAPathThatIsNotAbsolute)
{
    EXPECT_EQ(errorOf([] { writeFileReplacing(QStringLiteral("?~velmora.html"), "x"); }),
              QStringLiteral("Cannot create file ?~velmora.html"));
}

// Each case breaks one thing the record relies on, and true is expected only when the file is
// untouched.
TEST(DeleteWrittenFile, DeletesTheFileWrittenButNeverOneThatTookItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("~velmora.html"));
    auto rewrite = [&](const QByteArray &data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };

    // Deleted while it is what was written.
    EXPECT_TRUE(deleteWrittenFile(writeFileReplacing(path, "pagina")));
    EXPECT_FALSE(QFileInfo::exists(path));

    // The same inode with other contents: the user wrote into it.
    WrittenFile written = writeFileReplacing(path, "pagina");
    // Truncating keeps the inode, but the size goes from 6 bytes to 16.
    rewrite("mi propia pagina");
    EXPECT_FALSE(deleteWrittenFile(written));
    EXPECT_TRUE(QFileInfo::exists(path));

    // Another file of the same size put in its place.
    written = writeFileReplacing(path, "pagina");
    ASSERT_TRUE(QFile::remove(path));
    // Also 6 bytes, so size alone cannot tell this file from the one written.
    rewrite("PAGINA");
    EXPECT_FALSE(deleteWrittenFile(written));
    EXPECT_TRUE(QFileInfo::exists(path));

    // A link in its place, even to the very file written.
    const QString kept = dir.filePath(QStringLiteral("kept.html"));
    written = writeFileReplacing(kept, "x");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(kept, path));
    // The record now points at the link. Following it would reach the very file written, so the
    // link itself has to be examined.
    written.path = path;
    EXPECT_FALSE(deleteWrittenFile(written));
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    // A record of no write at all is answered with false, not an exception.
    EXPECT_FALSE(deleteWrittenFile(WrittenFile{}));
}

} // namespace
} // namespace galerix
