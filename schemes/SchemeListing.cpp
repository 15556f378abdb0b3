/*
 * Reads the numbered list of named schemes, finds a free number for a new one and matches names
 * loosely. Each call reads the list key afresh and keeps no state, so a caller that takes a free
 * number must write its entry within the same transaction, as CreateTagFolder does.
 */
#include "schemes/SchemeListing.h"

#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"

#include <QSet>

#include <algorithm>

namespace galerix {

bool isListNumber(const QString &valueName)
{
    if (valueName.isEmpty() || valueName.front() == u'0')
        return false;
    return std::all_of(valueName.begin(), valueName.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringList SchemeListing::names() const
{
    QStringList result;
    for (const Entry &entry : entries)
        result.append(entry.name);
    return result;
}

SchemeListing readSchemeListing(Registry &registry)
{
    QList<RegistryValue> values = registry.values(layout::listKey());
    // Must come before the sort, whose comparison relies on names without leading zeros.
    values.removeIf([](const RegistryValue &value) { return !isListNumber(value.name); });
    // Without leading zeros, a shorter number is a smaller one.
    std::sort(values.begin(), values.end(), [](const RegistryValue &a, const RegistryValue &b) {
        // Length first puts "9" before "10"; comparing text instead of converting it leaves no
        // number too large.
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });

    SchemeListing listing;
    for (const RegistryValue &value : values) {
        // Caught per entry, so one unreadable value does not lose the rest.
        try {
            listing.entries.append({value.name, registryText(value)});
        } catch (const Error &error) {
            listing.errors.append(error.message());
        }
    }
    return listing;
}

QString foldedSchemeName(const QString &name)
{
    // Decomposing splits an accented letter into base and mark, so dropping marks leaves the
    // letter: "Año" folds to "ano".
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            folded.append(c);
    }
    return folded.toCaseFolded();
}

std::optional<QString> nearSchemeName(const QStringList &names, const QString &name)
{
    const QString folded = foldedSchemeName(name);
    for (const QString &candidate : names) {
        if (candidate != name && foldedSchemeName(candidate) == folded)
            return candidate;
    }
    return std::nullopt;
}

int lowestFreeListNumber(Registry &registry)
{
    // Unreadable entries count as taken too, so their values are not overwritten. With 1, 2 and 4
    // taken, the result is 3.
    QSet<QString> taken;
    for (const RegistryValue &value : registry.values(layout::listKey()))
        taken.insert(value.name);
    int number = 1;
    while (taken.contains(QString::number(number)))
        ++number;
    return number;
}

} // namespace galerix
