// Replacing a file, by its path and inside a folder held open: the new file
// is on the disk before it takes the name, the rename is on the disk before
// the replace counts as done, and a failed sync keeps the old file.
#include "platform/base/FileReplace.h"

#include "platform/base/FileIo.h"
#include "tests/shared/FailingWrites.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace galerix {
namespace {

using test::namesIn;
using test::ScopedFileCalls;
using ::testing::ElementsAre;

constexpr char OldBytes[] = "the old page";
constexpr char NewBytes[] = "the new page, longer";

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each way a file is replaced, its failure's reason as the caller sees it.
struct Way
{
    const char *name;
    std::optional<QString> (*replace)(const QString &folder, const QByteArray &name, const QByteArray &bytes);
};

std::optional<QString> byPath(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    try {
        writeUserFile(folder + u'/' + QFile::decodeName(name), [&](const ByteSink &sink) { sink(bytes); });
    } catch (const FileWriteError &error) {
        return error.reason();
    }
    return std::nullopt;
}

std::optional<QString> inHeldFolder(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    const UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    try {
        replaceFileAt(fd.get(), name, bytes);
    } catch (const FileWriteError &error) {
        return error.reason();
    }
    return std::nullopt;
}

class DurableReplace : public ::testing::TestWithParam<Way>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(page());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(OldBytes), qint64(std::strlen(OldBytes)));
    }
    QString dir() const { return m_dir.path(); }
    QString page() const { return m_dir.filePath(QStringLiteral("page.html")); }
    std::optional<QString> replace() const { return GetParam().replace(dir(), "page.html", NewBytes); }

    // What a sync found: the kind of what it synced, and what the name held then.
    QString seen(int fd) const
    {
        struct stat st;
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        return (folder ? QStringLiteral("folder: ") : QStringLiteral("file: "))
            + QString::fromUtf8(readBytes(page()));
    }

private:
    QTemporaryDir m_dir;
};

TEST_P(DurableReplace, TheFileIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    QStringList syncs;
    const ScopedFileCalls calls(FileCalls{.fsync =
                                              [&](int fd) {
                                                  syncs.append(seen(fd));
                                                  return ::fsync(fd);
                                              },
                                          .fsyncFolder =
                                              [&](int fd) {
                                                  syncs.append(seen(fd));
                                                  return ::fsync(fd);
                                              }});

    EXPECT_EQ(replace(), std::nullopt);

    EXPECT_THAT(syncs,
                ElementsAre(QStringLiteral("file: ") + OldBytes, QStringLiteral("folder: ") + NewBytes));
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

TEST_P(DurableReplace, AFailedSyncOfTheFileKeepsTheOldOne)
{
    const ScopedFileCalls calls(FileCalls{.fsync = [](int) {
        errno = EIO;
        return -1;
    }});

    EXPECT_EQ(replace(), QString::fromLocal8Bit(std::strerror(EIO)));

    EXPECT_EQ(readBytes(page()), OldBytes);
    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

// The new file is in place by then, but a crash could still take the rename
// back: the replace is not reported done.
TEST_P(DurableReplace, AFailedSyncOfTheFolderIsReported)
{
    const ScopedFileCalls calls(FileCalls{.fsyncFolder = [](int) {
        errno = EIO;
        return -1;
    }});

    EXPECT_EQ(replace(), QString::fromLocal8Bit(std::strerror(EIO)));

    EXPECT_THAT(namesIn(dir()), ElementsAre(QStringLiteral("page.html")));
}

INSTANTIATE_TEST_SUITE_P(Ways, DurableReplace,
                         ::testing::Values(Way{"ByPath", byPath}, Way{"InAFolderHeldOpen", inHeldFolder}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace galerix
