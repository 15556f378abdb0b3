/*
 * Computes the relative links between pages and renames a whole set when its first page gets
 * another name. Links are exchanged by their recorded positions, without searching the text.
 */
#include "generator/SetPages.h"

#include "generator/HtmlText.h"

namespace galerix {

using namespace setpath;

QString pageLink(const PagePlace &from, const PagePlace &to, const QByteArray &firstName)
{
    const QList<QByteArray> here = folderOf(from.path).split('/');
    const QList<QByteArray> there = folderOf(to.path).split('/');
    // An empty folder splits into one empty name.
    const qsizetype hereCount = folderOf(from.path).isEmpty() ? 0 : here.size();
    const qsizetype thereCount = folderOf(to.path).isEmpty() ? 0 : there.size();
    qsizetype common = 0;
    // Whole folder names are compared: from a/b to a/c one name is common, which gives ../c/ and
    // then the file name.
    while (common < hereCount && common < thereCount && here[common] == there[common])
        ++common;
    QByteArray path;
    for (qsizetype i = common; i < hereCount; ++i)
        path += "../";
    for (qsizetype i = common; i < thereCount; ++i)
        path += there[i] + '/';
    path += pageFileName(firstName, to.page);
    QString link;
    appendLinkPath(link, path);
    return link;
}

void renamePageSet(PageSet &set, const QByteArray &firstName)
{
    if (set.firstName == firstName)
        return;
    // Only file names change here; the folders stay.
    for (SetPage &page : set.pages)
        page.place.path = joined(folderOf(page.place.path), pageFileName(firstName, page.place.page));
    for (SetPage &page : set.pages) {
        const QString &old = page.text.text();
        QString text;
        text.reserve(old.size() + 16 * qsizetype(page.links.size()));
        qsizetype copied = 0;
        // Text between links is copied from where the last link ended, so links must stand in text
        // order without overlapping.
        for (PageLink &link : page.links) {
            text += QStringView(old).sliced(copied, link.offset - copied);
            copied = link.offset + link.length;
            const QString target = pageLink(page.place, set.pages[std::size_t(link.target)].place, firstName);
            // Offset and length now describe the new text, which lets the set be renamed again.
            link.offset = text.size();
            link.length = target.size();
            text += target;
        }
        text += QStringView(old).sliced(copied);
        page.text.assign(std::move(text));
    }
    set.firstName = firstName;
}

} // namespace galerix
