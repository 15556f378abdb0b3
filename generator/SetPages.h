#pragma once

// The pages of a set as a run writes them, and the links between them.

#include "generator/OutputLines.h"
#include "generator/PageSet.h"
#include "thumbs/PictureWork.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace galerix {

// Where a page names another page of its set: the characters of its text
// that the link takes, and the page it leads to (an index into the set).
struct PageLink
{
    qsizetype offset = 0;
    qsizetype length = 0;
    int target = 0;
};

// One page of a set, as the run wrote it.
struct SetPage
{
    int index = 0; // its place in the set (PageSetRun::places())
    PagePlace place;
    QString title; // its album's title, plain text, for choosing the page
    OutputLines text;
    std::vector<PageLink> links; // in the order they stand in the text
};

// Every page of a run, first page first.
struct PageSet
{
    QByteArray firstName; // the file name of the first page the links were made for
    QByteArray thumbFolder; // the thumbnail folder, native: no page may be written into it
    std::vector<SetPage> pages; // in the order of PageSetRun::places()
    std::vector<PictureProblem> problems; // named by their path below the examined directory
    bool linksLeaveBase = false; // PageSetRun::linksLeaveBase()
    // The albums (PagePlace::album) as the set's entries lead through them:
    // each before its sub-albums, these in the order of its page. Empty:
    // the order of the pages.
    std::vector<int> albumOrder;
    qsizetype albums = 0; // how many albums the pages show
    qsizetype pictures = 0; // and how many listed pictures, each once
};

// The link that page `from` writes to page `to` when the first page is called
// `firstName`: relative, and percent-encoded as every link of a page.
QString pageLink(const PagePlace &from, const PagePlace &to, const QByteArray &firstName);

// Gives the set the names it has when its first page is called `firstName`:
// every page's path and every link between its pages.
void renamePageSet(PageSet &set, const QByteArray &firstName);

namespace setpath {

// The folder of a "/"-separated path below the first page's folder; empty for none.
inline QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.first(slash);
}

inline QByteArray lastName(const QByteArray &relative)
{
    return relative.sliced(relative.lastIndexOf('/') + 1);
}

inline QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

inline int depthOf(const QByteArray &folder)
{
    return folder.isEmpty() ? 0 : int(folder.count('/')) + 1;
}

inline QString upLevels(int depth)
{
    return QStringLiteral("../").repeated(depth);
}

} // namespace setpath

} // namespace galerix
