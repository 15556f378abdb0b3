/*
 * Saves a page set through one PageSetFiles: prepare, ask, write the pages, then finish, even when
 * producing them failed.
 */
#include "generator/PageSetSave.h"

#include "generator/PageBytes.h"
#include "generator/PageSetFiles.h"
#include "platform/base/Error.h"

namespace galerix {

bool saveWholePageSet(const PageSetTarget &target, const PageSetReplace &mayReplace,
                      const std::function<void(const PageSetWrite &write)> &produce)
{
    PageSetFiles files(target.folder, target.firstName, target.paths, true);
    files.keepOutOf(target.thumbFolder);
    const std::vector<QByteArray> replaced = files.prepare();
    // An empty mayReplace counts as consent.
    if (!replaced.empty() && mayReplace && !mayReplace(replaced))
        return false;
    try {
        produce([&](int index, QStringView text) { files.write(index, pageBytes(text)); });
    } catch (...) {
        try {
            files.finish();
        } catch (const Error &) {
            // The first failure is the one to tell.
        }
        // Outside the inner handler, this raises produce's failure, not finish()'s.
        throw;
    }
    // Outside the try, so a failing finish() reaches the caller and is not run twice.
    files.finish();
    return true;
}

} // namespace galerix
