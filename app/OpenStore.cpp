#include "app/OpenStore.h"

#include "app/GalleryScheme.h"
#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "ui/support/ErrorReport.h"

#include <QFileInfo>

namespace galerix {

namespace {

// %1 is why the store could not be opened.
QString storeUnavailableMessage()
{
    return QStringLiteral(
        "%1.\n\nGalerix trabajará con las plantillas predeterminadas y no podrá guardar los esquemas.");
}

// %1 is why the ready scheme could not be stored.
QString galleryNotAddedMessage()
{
    return QStringLiteral("No se pudo guardar el esquema «Galería»: %1.");
}

} // namespace

std::unique_ptr<Registry> openStore(const QString &databasePath)
{
    // A file at the place (even a link to nowhere) is someone's store, or
    // no store at all: either way it gets nothing unasked.
    const QFileInfo file(databasePath);
    const bool isNew = !file.exists() && !file.isSymLink();
    std::unique_ptr<Registry> registry;
    try {
        registry = std::make_unique<Registry>(databasePath);
    } catch (const Error &error) {
        reportError(nullptr, storeUnavailableMessage().arg(error.message()));
        return Registry::unavailable(databasePath, error.message());
    }
    if (isNew) {
        try {
            addGalleryScheme(*registry);
        } catch (const Error &error) {
            reportError(nullptr, galleryNotAddedMessage().arg(error.message()));
        }
    }
    return registry;
}

} // namespace galerix
