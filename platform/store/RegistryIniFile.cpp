/*
 * Turns section and entry names into registry paths below one key and hands each call to the
 * Registry. It keeps no values itself, so every read sees the store as it is. The constructor
 * creates the key; the Registry is held by reference and must outlive this object.
 */
#include "platform/store/RegistryIniFile.h"

#include "platform/base/Error.h"
#include "platform/store/StoreMessages.h"

#include <algorithm>

namespace galerix {

RegistryIniFile::RegistryIniFile(Registry &registry, QString path)
    : m_registry(registry)
    , m_path(std::move(path))
{
    // Uses the member because the parameter has been moved from.
    m_registry.createKey(m_path);
}

QString RegistryIniFile::sectionPath(QStringView section) const
{
    return joinRegistryPath(m_path, section);
}

QString RegistryIniFile::readString(QStringView section, QStringView ident, const QString &fallback) const
{
    return m_registry.readString(sectionPath(section), ident, fallback);
}

void RegistryIniFile::writeString(QStringView section, QStringView ident, const QString &text)
{
    // Checks the section alone first, so the message names the section as the caller gave it and
    // not the joined path. The depth of the whole path is left to setValue().
    const auto parts = splitRegistryPath(section);
    const bool validSection = parts && std::all_of(parts->begin(), parts->end(), [](const QString &p) {
                                  return p.size() <= MaxRegistryKeyName;
                              });
    if (!validSection)
        throw Error(msg::failedToCreateKey().arg(section));
    m_registry.writeString(sectionPath(section), ident, text);
}

bool RegistryIniFile::valueExists(QStringView ident) const
{
    return m_registry.valueExists(m_path, ident);
}

QStringList RegistryIniFile::valueNames(QStringView section) const
{
    QStringList names;
    for (const RegistryValue &value : m_registry.values(sectionPath(section)))
        names.append(value.name);
    return names;
}

bool RegistryIniFile::keyExists(QStringView subkey) const
{
    // An empty name would join to the open key itself and be found.
    return !subkey.isEmpty() && m_registry.keyExists(sectionPath(subkey));
}

void RegistryIniFile::createKey(QStringView subkey)
{
    m_registry.createKey(sectionPath(subkey));
}

void RegistryIniFile::deleteValue(QStringView section, QStringView ident)
{
    // The result is dropped, but a read-only store still raises.
    m_registry.deleteValue(sectionPath(section), ident);
}

void RegistryIniFile::deleteKey(QStringView subkey)
{
    // The empty name would be the open key itself, which is not a subkey.
    if (!subkey.isEmpty())
        m_registry.deleteKey(sectionPath(subkey));
}

} // namespace galerix
