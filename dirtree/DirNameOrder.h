#pragma once

#include <QList>
#include <QStringList>

namespace galerix {

// The order in which a directory's subdirectories are shown: ignoring letter
// case, in the collation of the user's locale (QLocale()); the C locale, which
// has no collation of its own, uses Unicode's root collation. Names that
// differ only in case follow each other in character order, so the order
// never depends on the disk. Returns the indexes of names in that order.
QList<qsizetype> DirDisplayOrder(const QStringList &names);

} // namespace galerix
