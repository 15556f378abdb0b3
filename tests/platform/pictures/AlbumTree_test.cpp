#include "platform/pictures/AlbumTree.h"

#include "tests/shared/PictureFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <sys/mount.h>
#include <unistd.h>

namespace galerix {
namespace {

using test::PictureDir;

// Each album as "relative (pictures/total) > children", in the walk's order,
// children sorted by name so that the file system's order does not matter.
QStringList describe(const std::vector<AlbumFolder> &albums)
{
    QStringList lines;
    for (const AlbumFolder &album : albums) {
        QStringList children;
        for (const int child : album.children)
            children.append(QString::fromUtf8(albums[std::size_t(child)].relative));
        children.sort();
        lines.append(
            QStringLiteral("%1 (%2/%3)%4")
                .arg(album.relative.isEmpty() ? QStringLiteral(".") : QString::fromUtf8(album.relative))
                .arg(album.pictures)
                .arg(album.total)
                .arg(children.isEmpty() ? QString() : QStringLiteral(" > ") + children.join(u' ')));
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

TEST_F(AlbumTreeTest, EachDepthAddsItsLevelOfFoldersWithPictures)
{
    EXPECT_EQ(albums(0), QStringList{". (1/1)"});
    EXPECT_EQ(albums(1), (QStringList{". (1/3) > 2024", "2024 (2/2)"}));
    EXPECT_EQ(albums(2), (QStringList{". (1/4) > 2024", "2024 (2/3) > 2024/viaje", "2024/viaje (1/1)"}));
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
    EXPECT_EQ(albums(1), (QStringList{". (1/3) > 2024", "2024 (2/2)"}));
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
    ::umount(dir.at("2024/viaje/bucle").constData());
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
