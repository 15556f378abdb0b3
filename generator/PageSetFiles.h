#pragma once

#include "generator/PageSetRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <memory>
#include <vector>

namespace galerix {

// Writes the pages of a set into the folder of its first page, and keeps a
// record there of what it wrote, so that a later run can tell its own pages
// from files someone else put at their paths.
//
//     PageSetFiles files(folder, "index.html", paths, true);
//     const auto replaced = files.prepare(); // raises for a foreign file
//     files.write(0, bytesOfPage1); ...
//     files.finish(); // the record, and pages no longer in the set removed
//
// Every step below the folder is taken without following a link, and every
// page is made whole beside its place, forced to the disk and renamed into
// it. A line of the journal names each page from the moment it stands in
// its place, so a run that dies part way leaves no page of its own unknown.
class PageSetFiles
{
public:
    // `folder`: the first page's folder, a native absolute path. `paths`:
    // every page's path below it ("/"-separated, PagePlace::path), the
    // first page's first. `userChoseFirst`: the user picked the first page's
    // file (the save dialog, --output) and may replace whatever regular file
    // stands there, as a save does; a symbolic link there is refused all the
    // same, since the other pages and the record go beside the link, not
    // beside what it leads to.
    // Raises galerix::Error for a path that would leave the folder or take
    // the name of the folder's own files.
    PageSetFiles(const QByteArray &folder, const QByteArray &firstName, std::vector<QByteArray> paths,
                 bool userChoseFirst, std::chrono::milliseconds lockPatience = PageSetLockPatience);
    ~PageSetFiles();
    PageSetFiles(const PageSetFiles &) = delete;
    PageSetFiles &operator=(const PageSetFiles &) = delete;

    // No page may lie in `nativePath` (the thumbnail folder) or below it,
    // however either is spelled: prepare() compares the real folders.
    void keepOutOf(const QByteArray &nativePath);

    // Takes the folder's lock, kept until finish() or destruction, and looks
    // at every path. Raises galerix::Error, before anything is written,
    // naming the first file at a page's path that this program did not
    // write, a link or a file where a page's folder must be, a page inside
    // the folder to keep out of, and a lock, record or journal that another
    // user owns (never trusted: it could name anyone's files); also when
    // another run keeps the lock longer than the patience. Gives the paths of
    // the files that writing the set will replace, in the order of `paths`.
    std::vector<QByteArray> prepare();
    // Writes page `index` whole beside its place, then renames it into it;
    // makes the folders on its way (0755). Raises galerix::Error naming the
    // page; the page there before is then as it was, or, when the journal
    // could not name the new one, gone.
    void write(int index, QByteArrayView bytes);
    // Records what was written and removes the pages the set's last run
    // wrote that are no longer part of it, each only while it is still the
    // file written, and only where this set could have written it: a page
    // name of the first page's ("index-3.html") in one of the set's folders.
    // Raises galerix::Error when the record cannot be written.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace galerix
