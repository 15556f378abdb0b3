#include "app/OpenStore.h"

#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "ui/support/ErrorReport.h"

namespace galerix {

namespace {

// %1 is why the store could not be opened.
QString storeUnavailableMessage()
{
    return QStringLiteral(
        "%1.\n\nGalerix trabajará con las plantillas predeterminadas y no podrá guardar los esquemas.");
}

} // namespace

std::unique_ptr<Registry> openStore(const QString &databasePath)
{
    try {
        return std::make_unique<Registry>(databasePath);
    } catch (const Error &error) {
        reportError(nullptr, storeUnavailableMessage().arg(error.message()));
        return Registry::unavailable(databasePath, error.message());
    }
}

} // namespace galerix
