/*
 * Checks how the pages of an album set are named, counted and placed, without writing a file. The
 * counting and naming rules come first, as small tables, and the placement tests then build on
 * both. Album trees are vectors whose rows refer to each other by index. The last test covers
 * places that clash, which are reported as an Error in the chosen language.
 */
#include "generator/PageSet.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace galerix {
namespace {

TEST(PageSet, PageNamesAndCounts)
{
    // The number goes before the last dot, so "a.b.htm" gives "a.b-12.htm". A name without a dot,
    // or whose only dot comes first, takes it at the end, and page 1 keeps the name as it is.
    const struct
    {
        const char *first;
        int page;
        const char *name;
    } names[] = {
        {"index.html", 1, "index.html"}, {"index.html", 2, "index-2.html"},
        {"a.b.htm", 12, "a.b-12.htm"},   {"indice", 3, "indice-3"},
        {".html", 2, ".html-2"},         {"página.html", 2, "página-2.html"},
    };
    for (const auto &n : names)
        EXPECT_EQ(pageFileName(n.first, n.page), QByteArray(n.name)) << n.first << ' ' << n.page;

    // Entries divided by size, rounded up: 61 by 60 needs 2 pages. An empty album still has one
    // page, and a size of 0 or below puts everything on one.
    const struct
    {
        qsizetype entries;
        int size, pages;
    } counts[] = {{0, 0, 1},   {5000, 0, 1}, {0, 60, 1},   {60, 60, 1},
                  {61, 60, 2}, {120, 60, 2}, {121, 60, 3}, {7, -1, 1}};
    for (const auto &c : counts)
        EXPECT_EQ(pageCount(c.entries, c.size), c.pages) << c.entries << " by " << c.size;
}

std::vector<AlbumFolder> tree(std::initializer_list<AlbumFolder> albums)
{
    return albums;
}

QStringList paths(const std::vector<PagePlace> &places)
{
    QStringList result;
    for (const PagePlace &place : places)
        result.append(QStringLiteral("%1:%2/%3 %4")
                          .arg(place.album)
                          .arg(place.page)
                          .arg(place.pages)
                          .arg(QString::fromUtf8(place.path)));
    return result;
}

// The examined directory with 3 sub-albums and 100 pictures (103 entries),
// "2024" with one picture, "2024/viaje" with 60 pictures.
const std::vector<AlbumFolder> Albums = tree({
    {{}, -1, {1, 3}, 100, 161},
    {"2024", 0, {2}, 1, 61},
    {"2024/viaje", 1, {}, 60, 60},
    {"otro", 0, {}, 0, 0},
});

// With 60 to a page, the top overflows onto a second page, "2024/viaje" fills one exactly and the
// empty "otro" still gets its own. Size 0 turns paging off, so the top shrinks to one page.
TEST(PageSet, AlbumsLieInTheirFoldersBelowTheFirstPage)
{
    EXPECT_EQ(paths(placePages(Albums, "index.html", 60, "miniaturas")),
              (QStringList{"0:1/2 index.html", "0:2/2 index-2.html", "1:1/1 2024/index.html",
                           "2:1/1 2024/viaje/index.html", "3:1/1 otro/index.html"}));
    EXPECT_EQ(paths(placePages(Albums, "fotos.htm", 0, {})),
              (QStringList{"0:1/1 fotos.htm", "1:1/1 2024/fotos.htm", "2:1/1 2024/viaje/fotos.htm",
                           "3:1/1 otro/fotos.htm"}));
}

TEST(PageSet, PlacesThatCannotBeAreToldBeforeAnythingIsWritten)
{
    // The messages are compared word for word, and the language is shared by the whole test
    // program, so it must be put back at the end.
    msg::currentLanguage() = msg::Language::English;
    const struct
    {
        std::vector<AlbumFolder> albums;
        const char *first;
        const char *thumbFolder;
        const char *message;
    } cases[] = {
        // Page 2 of the top is called like the folder of the album "index-2".
        {tree({{{}, -1, {1}, 70, 71}, {"index-2", 0, {}, 1, 1}}), "index", "",
         "the page 'index-2' would stand where the folder of other pages of the set must be; rename the "
         "first page"},
        {tree({{{}, -1, {1}, 1, 2}, {"miniaturas", 0, {}, 1, 1}}), "index.html", "miniaturas",
         "the page 'miniaturas/index.html' would lie inside the thumbnail folder 'miniaturas'; choose "
         "another "
         "place for the first page or another thumbnail folder"},
        {tree({{{}, -1, {}, 1, 1}}), "miniaturas", "miniaturas",
         "the page 'miniaturas' would lie inside the thumbnail folder 'miniaturas'; choose another place for "
         "the "
         "first page or another thumbnail folder"},
    };
    for (const auto &c : cases) {
        try {
            placePages(c.albums, c.first, 60, c.thumbFolder);
            // Reached only when the places were accepted, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const Error &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
    msg::currentLanguage() = msg::Language::Spanish;
}

} // namespace
} // namespace galerix
