#pragma once

#include "generator/PageSetRun.h"

#include <QByteArray>

namespace galerix {

// Gives the set the names it has when its first page is called `firstName`
// (renamePageSet), unless it has them already. Raises galerix::Error when
// this build cannot rename a set.
void nameFirstPage(PageSet &set, const QByteArray &firstName);

} // namespace galerix
