// Saving a whole set as both front ends do: a failure part way, whether a
// page cannot be written or the run that makes the pages stops, ends with a
// record of exactly what is on the disk and the failure as it was raised.
#include "generator/PageSetSave.h"

#include "generator/PageSetFiles.h"
#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "tests/shared/FailingWrites.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Paths = std::vector<QByteArray>;

const Paths Set = {"index.html", "index-2.html", "2024/index.html", "2024/viaje/index.html"};

QString pageText(const QByteArray &path, const char *version)
{
    return QStringLiteral("<p>%1 %2</p>\r\n").arg(QString::fromUtf8(path), QString::fromLatin1(version));
}

// What stops the run that makes the pages, as Ctrl-C stops the command line's.
struct Stopped : std::runtime_error
{
    Stopped()
        : std::runtime_error("stopped")
    {
    }
};

class PageSetSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        msg::currentLanguage() = msg::Language::English;
    }
    void TearDown() override { msg::currentLanguage() = msg::Language::Spanish; }

    QByteArray folder() const { return QFile::encodeName(m_dir.path()); }
    QByteArray at(const QByteArray &path) const { return folder() + '/' + path; }
    QString read(const QByteArray &path) const
    {
        QFile file(QFile::decodeName(at(path)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("<missing>");
    }

    // Every page of the set as `version`, stopping where `stop` says.
    bool save(const char *version, const PageSetReplace &mayReplace = {},
              const std::function<void(int index)> &stop = {}) const
    {
        return saveWholePageSet({folder(), "index.html", Set, {}}, mayReplace,
                                [&](const PageSetWrite &write) {
                                    for (int index = 0; index < int(Set.size()); ++index) {
                                        if (stop)
                                            stop(index);
                                        write(index, pageText(Set[size_t(index)], version));
                                    }
                                });
    }

    // The record as it must read when it names exactly the pages now on the disk.
    QByteArray recordOfTheDisk() const
    {
        Paths paths = Set;
        std::sort(paths.begin(), paths.end());
        QByteArray text = "galerix-pages 1\nfirst index.html\n";
        for (const QByteArray &path : paths) {
            struct stat st = {};
            EXPECT_EQ(::lstat(at(path).constData(), &st), 0) << path.toStdString();
            const FileStamp stamp = stampOf(st);
            text += "page " + path + ' ' + QByteArray::number(stamp.device) + ' '
                + QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' '
                + QByteArray::number(stamp.changedNs) + '\n';
        }
        return text;
    }
    QByteArray readRecord() const
    {
        QFile file(QFile::decodeName(at(pageRecordName("index.html"))));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

// The two ways a save fails part way, at the third page: the disk refuses
// it, or the run that makes it stops.
struct PartWay
{
    const char *name;
    bool diskFull; // else the run stops
};

class PageSetSavePartWay : public PageSetSave, public ::testing::WithParamInterface<PartWay>
{
};

TEST_P(PageSetSavePartWay, TheRecordNamesWhatIsOnTheDiskAndTheFailureGoesOnAsItWas)
{
    ASSERT_TRUE(save("v1"));
    const QString third = pageText(Set[2], "v2");
    // Only the third page's bytes find the disk full; the record still fits.
    const test::ScopedFileCalls full(
        FileCalls{.write = [&](int fd, const void *data, size_t size) -> ssize_t {
            if (GetParam().diskFull
                && QByteArrayView(static_cast<const char *>(data), qsizetype(size)) == third.toUtf8()) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        }});

    QString failure;
    try {
        save("v2", {}, [&](int index) {
            if (!GetParam().diskFull && index == 2)
                throw Stopped();
        });
        ADD_FAILURE() << "the save did not fail";
    } catch (const Error &error) {
        failure = error.message();
    } catch (const Stopped &) {
        failure = QStringLiteral("stopped");
    }

    EXPECT_EQ(failure,
              GetParam().diskFull
                  ? QStringLiteral("cannot write the page '%1': %2")
                        .arg(QFile::decodeName(at(Set[2])), QString::fromLocal8Bit(std::strerror(ENOSPC)))
                  : QStringLiteral("stopped"));
    EXPECT_EQ(read(Set[1]), pageText(Set[1], "v2"));
    EXPECT_EQ(read(Set[2]), pageText(Set[2], "v1"));
    EXPECT_EQ(readRecord(), recordOfTheDisk());
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(at(pageJournalName("index.html")))));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageSetSavePartWay,
                         ::testing::Values(PartWay{"APageTheDiskRefuses", true},
                                           PartWay{"TheRunStops", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageSetSave, AsksOnlyWhenItReplacesAndANoWritesNothing)
{
    int asked = 0;
    const auto no = [&](const Paths &replaced) {
        ++asked;
        EXPECT_EQ(replaced, Set);
        return false;
    };
    ASSERT_TRUE(save("v1", no));
    EXPECT_EQ(asked, 0);
    const QByteArray record = readRecord();

    EXPECT_FALSE(save("v2", no));

    EXPECT_EQ(asked, 1);
    for (const QByteArray &path : Set)
        EXPECT_EQ(read(path), pageText(path, "v1"));
    EXPECT_EQ(readRecord(), record);
}

} // namespace
} // namespace galerix
