#include "schemes/SchemeName.h"

#include "platform/Messages.h"
#include "platform/Registry.h"
#include "schemes/SchemeLayout.h"

namespace galerix {

namespace {

bool isReserved(QStringView part)
{
    const QString folded = foldRegistryName(part);
    for (QStringView reserved : {layout::ListKey, layout::TagsSection, layout::DefTextSection,
                                 layout::OptionsSection}) {
        if (folded == foldRegistryName(reserved))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> schemeNameProblem(QStringView name)
{
    if (name.isEmpty())
        return msg::schemeNameEmpty();
    const auto parts = name.split(u'\\');
    for (QStringView part : parts) {
        if (part.isEmpty())
            return msg::schemeNameBackslash().arg(name);
    }
    for (QStringView part : parts) {
        if (part.size() > MaxRegistryKeyName)
            return msg::schemeNamePartTooLong().arg(name);
        if (isReserved(part))
            return msg::schemeNameReserved().arg(name);
    }
    return std::nullopt;
}

} // namespace galerix
