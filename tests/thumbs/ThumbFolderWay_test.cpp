// The way to a set's thumbnail folders, kept open from one album to the next.
#include "ThumbFixture.h"
#include "thumbs/ThumbFolder.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace galerix;
using namespace galerix::test;

namespace {

// Device and inode together identify a directory whatever path led to it. An invalid descriptor
// and a failed fstat both give {0, 0}, so two folders that were not found compare equal.
std::pair<dev_t, ino_t> folderOf(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

TEST(FolderWayTest, EachFolderIsTheOneAFreshWayReaches)
{
    ThumbRun dir;
    dir.subdirectory("mini/x");
    // The order matters, as one FolderWay serves all the steps. "mini/x/z" is first looked for in
    // vain and then made, so an earlier miss must not stick; the last step returns to "@a" after
    // the way has been elsewhere.
    const struct
    {
        QList<QByteArray> parts;
        bool create;
        bool found;
    } steps[] = {
        {{"mini", "@a"}, true, true},
        {{"mini", "@b"}, true, true},
        {{"mini", "x", "y"}, true, true},
        {{"mini", "x", "z"}, false, false},
        {{"mini", "x", "z"}, true, true},
        {{"mini", "x"}, false, true},
        {{"mini", "gone", "deeper"}, false, false},
        {{"other"}, true, true},
        {{"mini", "@a"}, false, true},
    };
    thumbs::FolderWay way;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.parts.join('/').toStdString());
        const thumbs::ThumbDirectory kept = way.open(dir.base(), step.parts, step.create);
        // Opened without creating, so it cannot make up for a folder the kept way failed to make.
        const thumbs::ThumbDirectory fresh = thumbs::openThumbDirectory(dir.base(), step.parts, false);
        EXPECT_EQ(kept.fd.valid(), step.found);
        EXPECT_EQ(kept.nativePath, fresh.nativePath);
        EXPECT_EQ(kept.link, fresh.link);
        EXPECT_EQ(folderOf(kept.fd.get()), folderOf(fresh.fd.get()));
    }
    // A mere look must not leave the first missing part behind.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(dir.at("mini/gone"))));
}

TEST(FolderWayTest, AFolderSwappedForALinkMeanwhileIsNotFollowed)
{
    ThumbRun dir;
    QTemporaryDir elsewhere;
    thumbs::FolderWay way;
    ASSERT_TRUE(way.open(dir.base(), {"mini", "@a"}, true).fd.valid());
    // A rename keeps the inode, so a descriptor opened before still leads to the folder now called
    // "moved".
    ASSERT_EQ(::rename(dir.at("mini").constData(), dir.at("moved").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), dir.at("mini").constData()), 0);

    // The way goes on through the folder it opened; a fresh one refuses the link.
    EXPECT_TRUE(way.open(dir.base(), {"mini", "@b"}, true).fd.valid());
    EXPECT_TRUE(QFileInfo(QFile::decodeName(dir.at("moved/@b"))).isDir());
    EXPECT_THROW(thumbs::openThumbDirectory(dir.base(), {"mini", "@c"}, true), Error);
    EXPECT_TRUE(snapshot(QFile::encodeName(elsewhere.path())).isEmpty());
}

TEST(FolderWayTest, AnotherBaseIsOpenedAfresh)
{
    ThumbRun first, second;
    thumbs::FolderWay way;
    ASSERT_TRUE(way.open(first.base(), {"mini", "@a"}, true).fd.valid());
    // The parts are the same as before and only the base differs: a way that compared parts alone
    // would hand back the first base's folder.
    const thumbs::ThumbDirectory other = way.open(second.base(), {"mini", "@a"}, true);
    EXPECT_EQ(other.nativePath, second.base() + "/mini/@a");
    EXPECT_TRUE(QFileInfo(QFile::decodeName(second.at("mini/@a"))).isDir());
}

} // namespace
