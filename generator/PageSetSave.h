#pragma once

#include <QByteArray>
#include <QStringView>

#include <functional>
#include <vector>

namespace galerix {

// Where a set of pages is saved: the folder of its first page (native,
// absolute), the name the user chose for that page (the save dialog,
// --output), every page's path below the folder, the first page's first
// (PagePlace::path), and the thumbnail folder no page may go into.
struct PageSetTarget
{
    QByteArray folder;
    QByteArray firstName;
    std::vector<QByteArray> paths;
    QByteArray thumbFolder;
};

// Saves page `index` of the set from its text (as pageBytes() saves it).
using PageSetWrite = std::function<void(int index, QStringView text)>;
// Whether the save may replace the files `replaced` names (paths below the
// folder, in the set's order), asked only when there are some.
using PageSetReplace = std::function<bool(const std::vector<QByteArray> &replaced)>;

// Saves a whole set through PageSetFiles, the same for every front end:
// looks at every page's place first (raising for a file this program did
// not write, and the rest prepare() refuses, before anything is written),
// lets `mayReplace` refuse (then nothing is written and it gives false),
// hands `produce` the writer of the pages, then writes the record.
//
// A failure part way, a page that cannot be written or whatever `produce`
// raises (an interrupted run), still ends with the record, so that it names
// exactly the pages on the disk and the next run replaces them without
// asking whose they are; then that failure goes on as it was raised. A
// record that cannot be written then is not told over it: the journal keeps
// its pages all the same.
bool saveWholePageSet(const PageSetTarget &target, const PageSetReplace &mayReplace,
                      const std::function<void(const PageSetWrite &write)> &produce);

} // namespace galerix
