#include "ui/result/PageSetName.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "ui/result/ResultMessages.h"

namespace galerix {

// renamePageSet comes with the page set run, which lands apart from this
// window. Referred to weakly until then, so that the program links without
// it, and a set is saved under the name it was made for only; once it is in,
// this declaration goes.
void renamePageSet(PageSet &set, const QByteArray &firstName) __attribute__((weak));

void nameFirstPage(PageSet &set, const QByteArray &firstName)
{
    if (firstName == set.firstName)
        return;
    if (!renamePageSet)
        throw Error(msg::cannotRenameSet().arg(shownName(set.firstName)));
    renamePageSet(set, firstName);
}

} // namespace galerix
