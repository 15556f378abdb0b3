#include "app/GalleryScheme.h"

#include "platform/store/Registry.h"
#include "schemes/SchemeFieldTable.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace galerix {
namespace {

const QString Home = QStringLiteral("/home/ana/");

class GallerySchemeTest : public ::testing::Test
{
protected:
    QString storePath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

// What the package's file brings: the scheme and its list entry, nothing of
// the default scheme, and no value the page run would refuse.
TEST_F(GallerySchemeTest, ANewStoreGetsTheSchemeListedBesideTheDefaultOne)
{
    Registry registry(storePath("new.db"));
    addGalleryScheme(registry);

    EXPECT_EQ(registry.subkeys(layout::RootKey),
              QStringList({QStringLiteral("Folders"), QStringLiteral("Galería")}));
    EXPECT_TRUE(registry.values(layout::RootKey).isEmpty());
    const SchemeListing listing = readSchemeListing(registry);
    ASSERT_EQ(listing.entries.size(), 1);
    EXPECT_EQ(listing.entries[0].name, QStringLiteral("Galería"));
    EXPECT_TRUE(listing.errors.isEmpty());

    const std::optional<StoredScheme> gallery = readScheme(registry, QStringLiteral("Galería"), Home);
    ASSERT_TRUE(gallery.has_value());
    for (const SchemeField *field : checkedSchemeFields())
        EXPECT_NO_THROW(field->check(gallery->templates.*field->text)) << qPrintable(field->name.toString());
    // Albums three levels down (a year, a trip, a day), 60 entries a page,
    // the album's entry apart from the pictures'.
    EXPECT_EQ(gallery->templates.AlbumDepth, 3);
    EXPECT_EQ(gallery->templates.PageSize, 60);
    EXPECT_TRUE(gallery->templates.DefTextAlbum.startsWith(QStringLiteral("<li data-kind=\"$KIND\"")));
    for (const QString *link :
         {&gallery->templates.LinkUp, &gallery->templates.LinkPrev, &gallery->templates.LinkNext})
        EXPECT_TRUE(link->contains(QStringLiteral(" rel="))) << qPrintable(*link);
    EXPECT_EQ(gallery->startPath, Home); // the user's own folders, not the file's author's
    EXPECT_EQ(gallery->startPath2, Home);
}

// Only a store nobody has written to gets it: another copy of the program
// may have made the store between the look and the opening.
TEST_F(GallerySchemeTest, AStoreWithTheProgramsKeyOrReadOnlyIsLeftAsItIs)
{
    {
        Registry registry(storePath("taken.db"));
        registry.writeString(layout::listKey(), u"1", QStringLiteral("Fotos"));
        addGalleryScheme(registry);
        EXPECT_EQ(registry.subkeys(layout::RootKey), QStringList{QStringLiteral("Folders")});
        EXPECT_EQ(readSchemeListing(registry).names(), QStringList{QStringLiteral("Fotos")});
    }
    Registry readOnly(storePath("none.db"), Registry::Access::ReadOnly);
    EXPECT_NO_THROW(addGalleryScheme(readOnly));
    EXPECT_FALSE(QFile::exists(storePath("none.db")));
}

} // namespace
} // namespace galerix
