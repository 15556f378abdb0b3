#include "cli/RegistryFile.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeListing.h"

#include <QSet>

#include <optional>

namespace galerix {

namespace {

using Change = RegistryFileChange;

bool isListKey(const QString &path)
{
    const std::optional<QStringList> keys = splitRegistryPath(path);
    return keys && foldRegistryName(keys->join(u'\\')) == foldRegistryName(layout::listKey());
}

bool setsListEntry(const Change &change)
{
    return change.kind == Change::Kind::SetValue && isListKey(change.key) && isListNumber(change.name);
}

// The name a list entry holds; none when it is not text.
std::optional<QString> listedName(const Change &change)
{
    try {
        return foldRegistryName(registryText(RegistryValue{change.name, change.type, change.data}));
    } catch (const Error &) {
        return std::nullopt;
    }
}

// A shared scheme comes with its own list number, which the store may
// already give to a scheme of its own: the file's entry then moves rather
// than drop that scheme from the list. Entries this file set count as its
// own, so that an export lands as it was written, even one that lists a
// name twice.
class ListMerge
{
public:
    explicit ListMerge(Registry &registry)
        : m_registry(registry)
    {
    }

    void add(const Change &change)
    {
        const std::optional<QString> name = listedName(change);
        QString number = change.name;
        for (const SchemeListing::Entry &entry : readSchemeListing(m_registry).entries) {
            const bool same = name && foldRegistryName(entry.name) == *name;
            if (same && !m_numbers.contains(entry.number))
                return; // listed already
            if (entry.number == change.name && !same)
                number = QString::number(lowestFreeListNumber(m_registry));
        }
        m_registry.setValue(change.key, number, change.type, change.data);
        m_numbers.insert(number);
    }

private:
    Registry &m_registry;
    QSet<QString> m_numbers; // the list numbers this file set
};

} // namespace

void applyRegistryFile(Registry &registry, const QList<RegistryFileChange> &changes)
{
    Registry::Transaction transaction(registry);
    ListMerge list(registry);
    for (const Change &change : changes) {
        switch (change.kind) {
        case Change::Kind::CreateKey: registry.createKey(change.key); break;
        case Change::Kind::DeleteKey: registry.deleteKey(change.key); break;
        case Change::Kind::SetValue:
            if (setsListEntry(change))
                list.add(change);
            else
                registry.setValue(change.key, change.name, change.type, change.data);
            break;
        case Change::Kind::DeleteValue: registry.deleteValue(change.key, change.name); break;
        }
    }
    transaction.commit();
}

} // namespace galerix
