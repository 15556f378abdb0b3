#pragma once

// Texts of a set's pages that hold links to other pages, with the places of
// those links, so that a set renamed later can rewrite them.

#include "generator/OutputLines.h"
#include "generator/SetPages.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <vector>

namespace galerix {

// A text with the places of the links to other pages that it holds.
struct LinkedText
{
    QString text;
    std::vector<PageLink> links;
};

struct LinkedKey
{
    QStringView key;
    const LinkedText *value;
};

// replaceKeys (Substitution.h) for values that hold links: one scan, the
// longest key where several match, values never searched again.
LinkedText replaceLinked(QStringView text, std::initializer_list<LinkedKey> keys);
// A value without links: as it is, or HTML-escaped.
LinkedText plainLinked(QString text);
LinkedText escapedLinked(const QString &text);
// Adds an item to the page and its links to the page's, where add() puts
// them: every lone CR or LF before a link becomes CR LF.
void addLinked(OutputLines &out, QStringView item, const std::vector<PageLink> &links,
               std::vector<PageLink> &pageLinks);

} // namespace galerix
