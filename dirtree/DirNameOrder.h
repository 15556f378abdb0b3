#pragma once

#include <QList>
#include <QStringList>

namespace galerix {

// The order in which a directory's subdirectories are shown: ignoring letter
// case, in the collation of the user's locale (QLocale()), digits compared as
// characters; the C locale, which has no collation of its own, uses Unicode's
// root collation (see NameCollation). Names that differ only in case follow
// each other in the order of their code points, so the order never depends
// on the disk. Returns the indexes of names in that order.
QList<qsizetype> dirDisplayOrder(const QStringList &names);

} // namespace galerix
