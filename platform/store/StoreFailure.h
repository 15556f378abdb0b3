#pragma once

#include <QString>

namespace galerix {

class SqliteError;

// What the store was doing when SQLite failed: it picks the message.
enum class StoreWork { Open, Read, Write };

// Raises the user's message for a failed SQLite call on the store at
// `databasePath`: a damaged file says so whatever the work was.
[[noreturn]] void raiseStoreFailure(const QString &databasePath, const SqliteError &error, StoreWork work);

} // namespace galerix
