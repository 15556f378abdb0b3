#pragma once

#include <QByteArray>

#include <vector>

namespace galerix {

class PageSetFolder;

// No page goes into the folder `keptOut` (the thumbnail folder), by any
// spelling of either: the folders are compared by what they are, as far as
// they exist. Raises galerix::Error naming the first page that would lie in
// it; nothing for an empty `keptOut`. `folder` must be open.
void checkOutsideKeptOut(const PageSetFolder &folder, const QByteArray &keptOut,
                         const std::vector<QByteArray> &paths);

} // namespace galerix
