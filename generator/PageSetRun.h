#pragma once

#include "generator/OutputLines.h"
#include "generator/PageGenerator.h"
#include "generator/PageSet.h"
#include "generator/SetPages.h"
#include "generator/TemplateSet.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace galerix {

// The name of a set's first page until the user names it.
inline constexpr char DefaultFirstPageName[] = "index.html";

// Whether the templates ask for albums or for pages: else the run makes the
// one page of old (GeneratePage), which a set of one page would not match
// byte for byte.
bool makesPageSet(const TemplateSet &templates);

// The run that makes the linked pages of a whole tree: one album for the
// examined directory and one for each subfolder down to AlbumDepth levels
// (findAlbums; an album at the last level shows the pictures of the
// folders below it too, known by their paths below it, each read from its
// own folder), each split into pages of PageSize entries (placePages). The
// first page lies where the page of old would (in the base directory); album
// S's pages lie in folder S below it. Every link is relative to where its
// page lies.
//
// A page: the comment of every page, the header, the entries, the footer.
// - Entries: the album's sub-albums first, in name order, each from
//   DefTextAlbum; then its pictures, in the scheme's order. Pages take them
//   PageSize at a time.
// - $NUMB counts an album's entries from 1 on its first page and goes on
//   across its pages: the first entry of page 2 of 60-entry pages is 61.
// - The groups and both alternations start afresh on every page, as they do
//   on the page of old: the first picture of a page takes DefTextPairs, and
//   groups are counted from the page's first entry, so a group never runs
//   from one page into the next (the last one of a page may be short).
//   Album entries take part in the groups but not in the alternation of the
//   two picture definitions.
// - Album entries: $FILE the album's first page, $NAME the folder's name,
//   $TITLE and $CAPTION from the album's "album.txt" (its first line, the
//   rest), else the folder's name and nothing, $ALT the caption else the
//   title, $THUMB/$TWIDTH/$THEIGHT the cover's thumbnail (else the cover
//   itself), $COUNT the pictures in the album and below it, $KIND "album",
//   $NUMB. The cover: a picture named folder.* (any letter case), else the
//   album's first picture, else the cover of its first sub-album.
// - Header and footer: beside $DATE and $TIME, $TITLE and $CAPTION of the
//   page's album, $PAGE and $LASTPAGE, and $UP, $PREV, $NEXT: LinkUp,
//   LinkPrev and LinkNext with their $FILE and $TITLE, or nothing where the
//   album has no parent, or the page no previous or next page.
//
// Albums are written from the deepest up, one at a time, so that only the
// largest folder's listing is ever held.
class PageSetRun
{
public:
    // Finds the albums and places their pages. Raises galerix::Error, before
    // anything is written, for what the page run refuses and for pages that
    // cannot all have a place of their own (placePages). Both directories as
    // GeneratePage takes them. `stopRequested`, asked between two folders of
    // the walk (from this thread), ends it with Cancelled; may be empty.
    PageSetRun(PageGenerator &generator, const TemplateSet &templates, const QString &base,
               const QString &examined, const QByteArray &firstName = DefaultFirstPageName,
               const std::function<bool()> &stopRequested = {});
    ~PageSetRun();
    PageSetRun(const PageSetRun &) = delete;
    PageSetRun &operator=(const PageSetRun &) = delete;

    // Every page of the set, first page first.
    const std::vector<PagePlace> &places() const;
    const std::vector<AlbumFolder> &albums() const;
    // How many pictures the run will hand its runner: 0 when the templates
    // read none.
    qsizetype picturesToRead() const;
    // Whether reading them makes thumbnails (else it reads their facts only).
    bool makesThumbnails() const;
    // The file name of the first page the links are made for.
    const QByteArray &firstName() const;
    // The scheme's thumbnail folder in the base directory, a native path.
    const QByteArray &thumbFolder() const;
    // Every album, each before its sub-albums, these in the order their
    // entries stand (PageSet::albumOrder).
    std::vector<int> albumOrder() const;

    // Writes every page and hands each to `sink` as soon as it is whole,
    // deepest albums first. `runner` reads one album's pictures as the page
    // run's runner does (PageGenerator::PictureRunner), on the calling
    // thread, and may raise Cancelled or galerix::Error, which stop the run;
    // empty: runPictureWork.
    // An album's pages are written while the next album is read, so `sink`
    // is called on a thread of the run's own, one page at a time. What
    // `sink` raises stops the run once the album being read is done; the
    // pages of every album read before a stop are handed over before run()
    // raises it, and a stop in writing is the one raised.
    using PageSink = std::function<void(SetPage page)>;
    void run(const PageGenerator::PictureRunner &runner, const PageSink &sink);
    // What the run found wrong with single pictures, named below the
    // examined directory.
    const std::vector<PictureProblem> &problems() const;
    // Whether the run wrote a picture's entry whose link leaves the folder
    // of the first page (PageGenerator::linksLeaveBase() of a set).
    bool linksLeaveBase() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole set at once, pages in order.
PageSet writePageSet(PageSetRun &run, const PageGenerator::PictureRunner &runner = {});

} // namespace galerix
