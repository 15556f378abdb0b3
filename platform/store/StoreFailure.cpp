/*
 * Turns a SqliteError into the Error shown to the user, with the store's path and SQLite's own
 * text filled in. Damage is tested first on the primary code, so extended forms of SQLITE_CORRUPT
 * count too.
 */
#include "platform/store/StoreFailure.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreMessages.h"

#include <sqlite3.h>

namespace galerix {

void raiseStoreFailure(const QString &databasePath, const SqliteError &error, StoreWork work)
{
    const int code = error.primaryCode();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        throw Error(msg::storeDamaged().arg(shownName(databasePath), error.text()));
    switch (work) {
    case StoreWork::Open: throw Error(msg::storeCannotOpen().arg(shownName(databasePath), error.text()));
    case StoreWork::Read: throw Error(msg::storeCannotRead().arg(shownName(databasePath), error.text()));
    // Leaves the switch for the throw below it, so no path returns.
    case StoreWork::Write: break;
    }
    throw Error(msg::storeCannotWrite().arg(shownName(databasePath), error.text()));
}

} // namespace galerix
