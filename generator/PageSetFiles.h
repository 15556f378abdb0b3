#pragma once

#include <QByteArray>
#include <QByteArrayView>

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
class PageSetFiles
{
public:
    // `folder`: the first page's folder, a native absolute path. `paths`:
    // every page's path below it ("/"-separated, PagePlace::path), the
    // first page's first. `userChoseFirst`: the user picked the first page's
    // file (the save dialog, --output) and may replace whatever stands there.
    PageSetFiles(const QByteArray &folder, const QByteArray &firstName, std::vector<QByteArray> paths,
                 bool userChoseFirst);
    ~PageSetFiles();
    PageSetFiles(const PageSetFiles &) = delete;
    PageSetFiles &operator=(const PageSetFiles &) = delete;

    // Takes the folder's lock for the whole write and looks at every path.
    // Raises galerix::Error, before anything is written, naming the first
    // file at a page's path that this program did not write, and a link or
    // a file where a page's folder must be. Gives the paths of the files
    // that writing the set will replace, in the order of `paths`.
    std::vector<QByteArray> prepare();
    // Writes page `index` whole beside its place, then renames it into it;
    // makes the folders on its way. Raises galerix::Error naming the page.
    void write(int index, QByteArrayView bytes);
    // Records what was written and removes the pages the set's last run
    // wrote that are no longer part of it, each only while it is still the
    // file written. Raises galerix::Error when the record cannot be written.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace galerix
