/*
 * Tests whether a text can be a scheme's key and picks the message for the first rule it breaks.
 * schemeNameProblem asks schemeKeyProblem first, so the control character rule is reached only by
 * names that address a key of their own.
 */
#include "schemes/SchemeName.h"

#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMessages.h"

#include <algorithm>

namespace galerix {

namespace {

bool isReserved(QStringView part)
{
    // Both sides are folded, so tags and TAGS are refused like Tags.
    const QString folded = foldRegistryName(part);
    for (QStringView reserved :
         {layout::ListKey, layout::TagsSection, layout::DefTextSection, layout::OptionsSection}) {
        if (folded == foldRegistryName(reserved))
            return true;
    }
    return false;
}

} // namespace

namespace {

bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

std::optional<QString> schemeNameProblem(QStringView name)
{
    if (const auto problem = schemeKeyProblem(name))
        return problem;
    if (std::any_of(name.begin(), name.end(), isControl))
        return msg::schemeNameControl();
    return std::nullopt;
}

std::optional<QString> schemeKeyProblem(QStringView name)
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
