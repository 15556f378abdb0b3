#pragma once

#include <QString>

#include <memory>

namespace galerix {

class Registry;

// The settings store for the windows. One that cannot be opened (a file of
// another program, a damaged one) is reported once and replaced by a store
// that reads as empty and refuses every write, leaving the file untouched:
// the windows still work on the default templates.
std::unique_ptr<Registry> openStore(const QString &databasePath);

} // namespace galerix
