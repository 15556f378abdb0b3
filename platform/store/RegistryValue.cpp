/*
 * Tells text values from other registry values and decodes their UTF-8 bytes.
 */
#include "platform/store/RegistryValue.h"

#include "platform/base/Error.h"
#include "platform/store/StoreMessages.h"

namespace galerix {

bool isRegistryTextType(quint32 type)
{
    return type == RegType::Sz || type == RegType::ExpandSz;
}

QString registryText(const RegistryValue &value)
{
    if (!isRegistryTextType(value.type))
        throw Error(msg::invalidDataType().arg(value.name));
    // Without a zero byte indexOf gives -1 and the whole data is used.
    const qsizetype end = value.data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
}

} // namespace galerix
