// The real program writing its page or registry file onto a disk with no
// room left: a small tmpfs of its own (root only).
#include "CliSupport.h"
#include "tests/shared/FailingWrites.h"
#include "tests/shared/ProgramProcess.h"
#include "tests/shared/TmpfsMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace galerix::test;
using ::testing::ElementsAre;

namespace {

using Result = ProcessResult;

struct FullCase
{
    const char *name;
    QStringList arguments; // the file written is put after them
    int pictures; // in the examined folder: the page's size
    qint64 room; // bytes left free on the disk
};

class FullDiskProcess : public ::testing::TestWithParam<FullCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir : {"home", "config", "Fotos", "disk"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromUtf8(dir)));
        m_mount.emplace(path("disk"));
        if (!m_mount->mounted())
            GTEST_SKIP() << m_mount->skipped().toStdString();
        // Empty pictures are listed all the same; enough of them make a page
        // larger than any write buffer.
        for (int i = 0; i < GetParam().pictures; ++i)
            writeBytes(path("Fotos/") + QStringLiteral("foto%1.jpg").arg(i), QByteArray());
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }

    Result run(const QStringList &arguments)
    {
        return runProgram(QStringLiteral(GALERIX_PROGRAM), arguments,
                          userEnvironment(path("home"), path("config")), m_dir.path());
    }

private:
    QTemporaryDir m_dir;
    std::optional<TmpfsMount> m_mount;
};

TEST_P(FullDiskProcess, FailsSayingWhyAndKeepsTheOldFile)
{
    const QString file = path("disk/kept.html");
    const QByteArray old = "<p>the file as it was</p>\r\n";
    writeBytes(file, old);
    const QString filled = fillFileSystem(path("disk/filler"), GetParam().room);
    ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();

    const Result result = run(QStringList(GetParam().arguments) << file);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error,
              QStringLiteral("galerix: cannot write '%1': %2\n")
                  .arg(file, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                  .toUtf8());
    EXPECT_EQ(readBytes(file), old);
    EXPECT_THAT(namesIn(path("disk")), ElementsAre(QStringLiteral("filler"), QStringLiteral("kept.html")));
}

// A shared scheme imported into a store on a full disk: the message says
// why, and the store, its scheme list among it, is as it was.
TEST(FullDiskImport, ChangesNothingInTheStore)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk) && QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    TmpfsMount mount(disk);
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipped().toStdString();
    const auto run = [&](const QStringList &arguments) {
        return runProgram(
            QStringLiteral(GALERIX_PROGRAM), arguments,
            userEnvironment(dir.filePath(QStringLiteral("home")), disk + QStringLiteral("/config")),
            dir.path());
    };
    const QString key = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\");
    writeBytes(dir.filePath(QStringLiteral("mine.reg")),
               (QStringLiteral("REGEDIT4\n") + key + QStringLiteral("Fotos]\n") + key
                + QStringLiteral("Folders]\n\"1\"=\"Fotos\"\n"))
                   .toUtf8());
    ASSERT_EQ(run({QStringLiteral("--import"), QStringLiteral("mine.reg")}).status, 0);
    const QByteArray before = run({QStringLiteral("--export"), QStringLiteral("-")}).output;
    // Large enough that the store must grow to take it.
    writeBytes(dir.filePath(QStringLiteral("galeria.reg")),
               (QStringLiteral("REGEDIT4\n") + key + QStringLiteral("Galería\\Tags]\n\"StartBody\"=\"")
                + QString(300000, u'x') + QStringLiteral("\"\n") + key
                + QStringLiteral("Folders]\n\"1\"=\"Galería\"\n"))
                   .toUtf8());
    const QString filled = fillFileSystem(disk + QStringLiteral("/filler"));
    ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();

    const Result result = run({QStringLiteral("--import"), QStringLiteral("galeria.reg")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.error.startsWith("galerix: ")) << result.error.toStdString();
    EXPECT_TRUE(result.error.endsWith("; nothing was imported\n")) << result.error.toStdString();
    EXPECT_EQ(run({QStringLiteral("--export"), QStringLiteral("-")}).output, before);
}

const QStringList Generate{QStringLiteral("--generate"), QStringLiteral("--base"),
                           QStringLiteral("Fotos"),      QStringLiteral("--examine"),
                           QStringLiteral("Fotos"),      QStringLiteral("--output")};

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskProcess,
                         ::testing::Values(FullCase{"ASmallPage", Generate, 1, 0},
                                           FullCase{"ALargePage", Generate, 2000, 0},
                                           FullCase{"ALargePageOnTheRoomLeft", Generate, 2000, 8192},
                                           FullCase{"ARegistryFile", {QStringLiteral("--export")}, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
