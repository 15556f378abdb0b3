#pragma once

#include <QString>

#include <memory>

namespace galerix {

class Registry;

// The settings store for the windows. One that cannot be opened (a file of
// another program, a damaged one) is reported once and replaced by a store
// that reads as empty and refuses every write, leaving the file untouched:
// the windows still work on the default templates. A store that did not
// exist yet (a new user's) gets the ready scheme "Galería"
// (GalleryScheme.h); a failure to store it is reported, and the windows go
// on without it.
std::unique_ptr<Registry> openStore(const QString &databasePath);

} // namespace galerix
