#include "platform/pictures/AlbumTree.h"

#include "tests/shared/PictureFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <sys/mount.h>
#include <unistd.h>

namespace galerix {
namespace {

using test::PictureDir;

// Each album as "relative (pictures/total) > children + folders below", in
// the walk's order, children and folders sorted by name so that the file
// system's order does not matter.
QStringList describe(const std::vector<AlbumFolder> &albums)
{
    QStringList lines;
    for (const AlbumFolder &album : albums) {
        QStringList children;
        for (const int child : album.children)
            children.append(QString::fromUtf8(albums[std::size_t(child)].relative));
        children.sort();
        QStringList below;
        for (const QByteArray &folder : album.below)
            below.append(QString::fromUtf8(folder));
        below.sort();
        lines.append(
            QStringLiteral("%1 (%2/%3)%4%5")
                .arg(album.relative.isEmpty() ? QStringLiteral(".") : QString::fromUtf8(album.relative))
                .arg(album.pictures)
                .arg(album.total)
                .arg(children.isEmpty() ? QString() : QStringLiteral(" > ") + children.join(u' '))
                .arg(below.isEmpty() ? QString() : QStringLiteral(" + ") + below.join(u' ')));
    }
    lines.sort();
    return lines;
}

// 2024/ (2 pictures) with viaje/ (1) and dia/ (none, but a picture below it in
// dia/tarde/), vacio/ (no picture at any depth), .oculta/ (hidden), enlace ->
// 2024 (a link), and solo-png/ (a picture of a type not listed).
class AlbumTreeTest : public ::testing::Test
{
protected:
    AlbumTreeTest()
    {
        dir.file("portada.jpg");
        for (const char *folder : {"2024", "2024/viaje", "2024/dia", "2024/dia/tarde", "vacio", "vacio/nada",
                                   ".oculta", "solo-png"})
            dir.subdirectory(folder);
        for (const char *picture : {"2024/a.jpg", "2024/b.gif", "2024/viaje/c.jpeg", "2024/dia/tarde/d.jpg",
                                    ".oculta/e.jpg", "solo-png/f.png", "vacio/nota.txt"})
            dir.file(picture);
        dir.symlink(dir.at("2024"), "enlace");
    }

    QStringList albums(int depth)
    {
        rules.depth = depth;
        return describe(findAlbums(dir.path(), rules));
    }

    PictureDir dir;
    AlbumRules rules;
};

// The last level of albums also shows the pictures of every folder below
// it: none is left out, and its count says so.
TEST_F(AlbumTreeTest, EachDepthAddsItsLevelOfFoldersWithPictures)
{
    EXPECT_EQ(albums(0), QStringList{". (1/1)"});
    EXPECT_EQ(albums(1), (QStringList{". (1/5) > 2024", "2024 (4/4) + 2024/dia/tarde 2024/viaje"}));
    EXPECT_EQ(albums(2),
              (QStringList{". (1/5) > 2024", "2024 (2/4) > 2024/dia 2024/viaje",
                           "2024/dia (1/1) + 2024/dia/tarde", "2024/viaje (1/1)"}));
    EXPECT_EQ(albums(3),
              (QStringList{". (1/5) > 2024", "2024 (2/4) > 2024/dia 2024/viaje",
                           "2024/dia (0/1) > 2024/dia/tarde", "2024/dia/tarde (1/1)", "2024/viaje (1/1)"}));
    EXPECT_EQ(albums(100), albums(MaxAlbumDepth));
}

// The albums with pictures of their own are told as the walk finds them, to
// be worked on while it goes on: each once, and only those.
TEST_F(AlbumTreeTest, EachAlbumWithPicturesOfItsOwnIsToldAsFound)
{
    QStringList told;
    rules.found = [&told](const QByteArray &relative) { told.append(QString::fromUtf8(relative)); };
    rules.depth = 3;
    QStringList owning;
    for (const AlbumFolder &album : findAlbums(dir.path(), rules)) {
        if (album.pictures > 0)
            owning.append(QString::fromUtf8(album.relative));
    }
    told.sort();
    owning.sort();
    EXPECT_EQ(told, owning);
    EXPECT_EQ(told, (QStringList{"", "2024", "2024/dia/tarde", "2024/viaje"}));
}

// A stop asked for mid-walk ends it before the next folder is read, above
// the last level of albums and below it alike.
TEST_F(AlbumTreeTest, AStopEndsTheWalkBeforeTheNextFolder)
{
    for (const int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        int asked = 0;
        QStringList told;
        rules.depth = depth;
        rules.found = [&told](const QByteArray &relative) { told.append(QString::fromUtf8(relative)); };
        // The examined directory is read, then the walk is told to stop.
        rules.stopRequested = [&asked] { return ++asked > 1; };
        findAlbums(dir.path(), rules);
        EXPECT_EQ(told, QStringList{""});
        EXPECT_LE(asked, 3);
    }
}

// Below the last level the folders are walked as albums would be, however
// deep, and each with pictures is told as found, for its thumbnails.
TEST_F(AlbumTreeTest, FoldersBelowTheLastLevelFollowTheRulesOfAlbums)
{
    PictureDir outside;
    outside.file("fuera.jpg");
    for (const char *folder :
         {"2024/viaje/web", "2024/viaje/miniaturas", "2024/viaje/registro", "2024/viaje/.oculta",
          "2024/viaje/r\xff", "2024/viaje/a", "2024/viaje/a/b", "2024/viaje/a/b/c", "2024/viaje/a/b/c/d"})
        dir.subdirectory(folder);
    for (const char *picture :
         {"2024/viaje/web/g.jpg", "2024/viaje/miniaturas/c.jpeg.jpg", "2024/viaje/registro/h.jpg",
          "2024/viaje/registro/.galerix-record", "2024/viaje/.oculta/i.jpg", "2024/viaje/r\xff/j.jpg",
          "2024/viaje/a/b/c/d/k.jpg", "2024/viaje/a/b/c/d/l.gif"})
        dir.file(picture);
    dir.symlink(outside.path(), "2024/viaje/enlace");
    rules.excluded = {dir.at("2024/viaje/web"), dir.at("2024/viaje/miniaturas")};
    rules.recordName = ".galerix-record";
    QStringList told;
    rules.found = [&told](const QByteArray &relative) { told.append(QString::fromUtf8(relative)); };
    EXPECT_EQ(albums(1),
              (QStringList{". (1/7) > 2024", "2024 (6/6) + 2024/dia/tarde 2024/viaje 2024/viaje/a/b/c/d"}));
    told.sort();
    EXPECT_EQ(told, (QStringList{"", "2024", "2024/dia/tarde", "2024/viaje", "2024/viaje/a/b/c/d"}));
}

TEST_F(AlbumTreeTest, TheListedTypesDecide)
{
    rules.types = {PictureType::Png};
    EXPECT_EQ(albums(1), (QStringList{". (0/1) > solo-png", "solo-png (1/1)"}));
}

TEST_F(AlbumTreeTest, ThumbnailFoldersAndTheBaseAreNeverAlbums)
{
    dir.subdirectory("web");
    dir.file("web/g.jpg");
    dir.subdirectory("miniaturas");
    dir.file("miniaturas/a.jpg.jpg");
    dir.subdirectory("otra");
    dir.file("otra/h.jpg");
    dir.file("otra/.galerix-record");
    rules.excluded = {dir.at("web/"), dir.at("2024/viaje/../../miniaturas"), dir.at("no/such/folder")};
    rules.recordName = ".galerix-record";
    EXPECT_EQ(albums(1), (QStringList{". (1/5) > 2024", "2024 (4/4) + 2024/dia/tarde 2024/viaje"}));
}

// A folder mounted inside itself would be walked forever.
TEST_F(AlbumTreeTest, AFolderMetTwiceIsNoAlbum)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    dir.subdirectory("2024/viaje/bucle");
    if (::mount(dir.at("2024").constData(), dir.at("2024/viaje/bucle").constData(), nullptr, MS_BIND, nullptr)
        != 0)
        GTEST_SKIP() << "no bind mount here";
    const QStringList found = albums(MaxAlbumDepth);
    const QStringList lastLevelFirst = albums(1);
    ::umount(dir.at("2024/viaje/bucle").constData());
    EXPECT_EQ(lastLevelFirst, (QStringList{". (1/5) > 2024", "2024 (4/4) + 2024/dia/tarde 2024/viaje"}));
    EXPECT_EQ(found,
              (QStringList{". (1/5) > 2024", "2024 (2/4) > 2024/dia 2024/viaje",
                           "2024/dia (0/1) > 2024/dia/tarde", "2024/dia/tarde (1/1)", "2024/viaje (1/1)"}));
}

TEST_F(AlbumTreeTest, AMissingOrUnreadableDirectoryIsOneEmptyAlbum)
{
    rules.depth = 2;
    const std::vector<AlbumFolder> none = findAlbums(dir.at("gone"), rules);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.front().total, 0);
}

} // namespace
} // namespace galerix
