#pragma once

#include "platform/pictures/AlbumTree.h"

#include <QByteArray>

#include <vector>

namespace galerix {

// Where one page of a set of pages lies.
struct PagePlace
{
    int album = 0; // its album: an index into findAlbums' result, 0 for the examined directory
    int page = 1; // its number within the album, from 1
    int pages = 1; // how many pages the album has
    QByteArray path; // below the folder of the set's first page, "/"-separated raw bytes
};

// The file name of page `page` of an album whose first page is called
// `firstName`: the number goes before the extension ("index.html", 3:
// "index-3.html"), or at the end of a name without one ("indice", 2:
// "indice-2"). A name whose only dot begins it has no extension.
QByteArray pageFileName(const QByteArray &firstName, int page);

// How many pages `entries` entries make, `pageSize` a page; 0 or less puts
// them all on one. An album without entries still has its one page.
int pageCount(qsizetype entries, int pageSize);

// Every page of the set, album by album in the order of `albums`, each
// album's pages in order. Album S's pages lie in folder S below the first
// page's folder and are named like the first page. An album's entries are
// its sub-albums, then its pictures. `thumbFolder` is the thumbnail folder
// seen from the first page's folder ("miniaturas", "../web/miniaturas"), or
// empty when there is none. Raises galerix::Error, naming them, when two
// pages would be the same file, when a page would stand where another
// page's folder must be, or when a page would lie inside the thumbnail
// folder.
std::vector<PagePlace> placePages(const std::vector<AlbumFolder> &albums, const QByteArray &firstName,
                                  int pageSize, const QByteArray &thumbFolder);

} // namespace galerix
