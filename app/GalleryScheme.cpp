#include "app/GalleryScheme.h"

#include "cli/RegistryFile.h"
#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"

#include <QFile>

namespace galerix {

QByteArray galleryRegistryFile()
{
    QFile file(QStringLiteral(":/galerix/galeria.reg"));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    return file.readAll();
}

void addGalleryScheme(Registry &registry)
{
    if (!registry.isWritable())
        return;
    const QList<RegistryFileChange> changes = parseRegistryFile(galleryRegistryFile());
    // Checked and written in one transaction: of two copies of the program
    // started at once on a new store, only the first adds the scheme.
    Registry::Transaction transaction(registry);
    if (registry.keyExists(layout::RootKey))
        return;
    applyRegistryFile(registry, changes);
    transaction.commit();
}

} // namespace galerix
