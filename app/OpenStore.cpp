#include "app/OpenStore.h"

#include "app/ErrorReport.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Registry.h"

namespace galerix {

std::unique_ptr<Registry> openStore(const QString &databasePath)
{
    try {
        return std::make_unique<Registry>(databasePath);
    } catch (const Error &error) {
        reportError(nullptr, msg::storeUnavailable().arg(error.message()));
        return Registry::unavailable(databasePath, error.message());
    }
}

} // namespace galerix
