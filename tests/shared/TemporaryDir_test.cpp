// A test's temporary directory is gone after it, whatever it came to hold.
#include "tests/shared/TemporaryDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace galerix::test;

namespace {

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

void writeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
}

TEST(TemporaryDirTest, EverythingInsideIsRemovedButWhatLinksPointAt)
{
    TemporaryDir outside;
    const QByteArray kept = QFile::encodeName(outside.path()) + "/kept";
    writeFile(kept);
    QByteArray base;
    {
        TemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        base = QFile::encodeName(dir.path());
        // Names that are not UTF-8 at every depth, as tests of hostile names make them.
        for (const QByteArray &name : {QByteArray("latin\xe9"), QByteArray("d"), QByteArray("d/caf\xe9"),
                                       QByteArray("d/caf\xe9/\xff\xfe"), QByteArray("locked")})
            ASSERT_EQ(::mkdir((base + '/' + name).constData(), 0755), 0) << name.constData();
        writeFile(base + "/d/caf\xe9/\xff\xfe/r\xff.jpg");
        writeFile(base + "/locked/inside");
        ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), (base + "/d/link").constData()),
                  0);
        ASSERT_EQ(::symlink(kept.constData(), (base + "/link\xe9").constData()), 0);
        // A test that stopped before opening up what it locked.
        ASSERT_EQ(::chmod((base + "/locked").constData(), 0), 0);
        ASSERT_EQ(::chmod((base + "/d/caf\xe9").constData(), 0555), 0);
    }
    EXPECT_FALSE(exists(base));
    EXPECT_TRUE(exists(kept));
}

} // namespace
