#pragma once

#include "platform/store/Registry.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace galerix {

// One key of the registry seen as a sectioned settings file: a section is a
// subkey (the empty section is the key itself), an entry a string value.
// Every call is one atomic registry operation; wrap several calls in a
// Registry::Transaction to make them land together.
class RegistryIniFile
{
public:
    // Opens the key at the path from the top of the hive, creating it and
    // every missing key above it ("Failed to create key <path>").
    RegistryIniFile(Registry &registry, QString path);

    const QString &path() const { return m_path; }
    Registry &registry() const { return m_registry; }

    // The entry's text, or fallback when the section or the entry is missing.
    // "Invalid data type for '<ident>'" for an entry that is not text.
    QString readString(QStringView section, QStringView ident, const QString &fallback) const;
    // Stores the text as REG_SZ, creating the section when missing.
    // "Failed to create key <section>", "Failed to set data for '<ident>'".
    void writeString(QStringView section, QStringView ident, const QString &text);

    // True when the key itself has a value of that name, of any type.
    bool valueExists(QStringView ident) const;
    // Names of the values of a section, in the order they were created.
    QStringList valueNames(QStringView section) const;
    bool keyExists(QStringView subkey) const;
    // An existing subkey stays as it is, with its contents.
    void createKey(QStringView subkey);
    // Nothing happens when the section or the entry is missing.
    void deleteValue(QStringView section, QStringView ident);
    // Removes the subkey with everything beneath it; nothing when missing.
    void deleteKey(QStringView subkey);

private:
    QString sectionPath(QStringView section) const;

    Registry &m_registry;
    QString m_path;
};

} // namespace galerix
