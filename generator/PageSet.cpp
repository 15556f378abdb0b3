/*
 * Lays out a set of pages on paper: it counts each album's pages, derives their file names from
 * the first page's and joins them to the album's folder. The finished list is then checked for
 * clashes before the caller gets it. Nothing here touches the disk, so paths are compared purely
 * as bytes.
 */
#include "generator/PageSet.h"

#include "generator/PageSetFilesMessages.h"
#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "platform/base/ShownName.h"

#include <QHash>

namespace galerix {

namespace {

namespace texts {
inline QString samePath()
{
    return msg::inLanguage(
        QStringLiteral("Dos páginas del conjunto se escribirían en el mismo archivo «%1»: "
                       "cambie el nombre de la primera página o de la carpeta."),
        QStringLiteral("two pages of the set would be written to the same file '%1'; rename "
                       "the first page or the folder"));
}
inline QString pageOnFolder()
{
    return msg::inLanguage(
        QStringLiteral("La página «%1» ocuparía el lugar de la carpeta de otras páginas del "
                       "conjunto: cambie el nombre de la primera página."),
        QStringLiteral("the page '%1' would stand where the folder of other pages of the set "
                       "must be; rename the first page"));
}
} // namespace texts

// `path` lies inside `folder`, both "/"-separated and relative to one place.
bool inside(const QByteArray &path, const QByteArray &folder)
{
    // The slash test keeps "miniaturas2/index.html" from counting as inside "miniaturas", and the
    // size test before it keeps the index in range. A path equal to the folder is not inside it.
    return !folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size()
        && path[folder.size()] == '/';
}

// The first loop must finish before the second starts, since a page's folder may clash with a page
// from any album, earlier or later.
void checkPlaces(const std::vector<PagePlace> &places, const QByteArray &thumbFolder)
{
    QHash<QByteArray, const PagePlace *> byPath;
    for (const PagePlace &place : places) {
        if (byPath.contains(place.path))
            throw Error(texts::samePath().arg(shownName(place.path)));
        byPath.insert(place.path, &place);
        if (place.path == thumbFolder || inside(place.path, thumbFolder))
            throw Error(msg::pageSetInThumbnails().arg(shownName(place.path), shownName(thumbFolder)));
    }
    // A page's folders, each one of its path's beginnings, must not be pages.
    for (const PagePlace &place : places) {
        // For "a/b/index.html" this looks up "a", then "a/b". With a first page called "Fotos", an
        // album in "Fotos" fails here: "Fotos/Fotos" needs a folder where a page stands.
        for (qsizetype slash = place.path.indexOf('/'); slash >= 0;
             slash = place.path.indexOf('/', slash + 1)) {
            if (byPath.contains(place.path.first(slash)))
                throw Error(texts::pageOnFolder().arg(shownName(place.path.first(slash))));
        }
    }
}

} // namespace

QByteArray pageFileName(const QByteArray &firstName, int page)
{
    if (page <= 1)
        return firstName;
    const QByteArray number = '-' + QByteArray::number(page);
    const qsizetype dot = firstName.lastIndexOf('.');
    // Covers both no dot (-1) and a leading one (0). Only the last dot counts: "a.b.html", 2 gives
    // "a.b-2.html".
    if (dot <= 0)
        return firstName + number;
    return firstName.first(dot) + number + firstName.sliced(dot);
}

int pageCount(qsizetype entries, int pageSize)
{
    if (pageSize <= 0 || entries <= pageSize)
        return 1;
    // Rounds up: 25 entries at 10 a page give 34 / 10 = 3. The test above has already ruled out a
    // zero divisor.
    return int((entries + pageSize - 1) / pageSize);
}

std::vector<PagePlace> placePages(const std::vector<AlbumFolder> &albums, const QByteArray &firstName,
                                  int pageSize, const QByteArray &thumbFolder)
{
    std::vector<PagePlace> places;
    for (std::size_t index = 0; index < albums.size(); ++index) {
        const AlbumFolder &album = albums[index];
        const int pages = pageCount(qsizetype(album.children.size()) + album.pictures, pageSize);
        // The examined directory has an empty relative path and gets no slash, which would make
        // its pages' paths absolute.
        const QByteArray folder = album.relative.isEmpty() ? QByteArray() : album.relative + '/';
        for (int page = 1; page <= pages; ++page)
            places.push_back({int(index), page, pages, folder + pageFileName(firstName, page)});
    }
    checkPlaces(places, thumbFolder);
    return places;
}

} // namespace galerix
