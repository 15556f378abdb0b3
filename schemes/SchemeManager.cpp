#include "schemes/SchemeManager.h"

#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "platform/store/RegistryIniFile.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeMessages.h"
#include "schemes/SchemeName.h"

#include <optional>

namespace galerix {

namespace {

bool namesSameScheme(const QString &a, const QString &b)
{
    return foldRegistryName(a) == foldRegistryName(b);
}

} // namespace

SchemeManager::SchemeManager(Registry &registry, SchemeFields &fields, SchemeCombo &combo,
                             SchemeDialogs &dialogs, QString defaultDirectory)
    : m_registry(registry)
    , m_fields(fields)
    , m_combo(combo)
    , m_dialogs(dialogs)
    , m_store(registry, fields, std::move(defaultDirectory))
{
}

void SchemeManager::LoadTags()
{
    // A default scheme that cannot be loaded must not hide the named ones.
    std::optional<Error> firstError;
    const auto keep = [&firstError](const Error &error) {
        if (!firstError)
            firstError = error;
    };

    try {
        m_store.LoadTagsFromFolder(QString());
    } catch (const Error &error) {
        keep(error);
    }
    try {
        if (m_registry.isWritable())
            m_registry.createKey(layout::listKey());
    } catch (const Error &error) {
        keep(error);
    }
    try {
        const SchemeListing listing = readSchemeListing(m_registry);
        for (const SchemeListing::Entry &entry : listing.entries)
            m_combo.addItem(entry.name);
        for (const QString &message : listing.errors)
            keep(Error(message));
    } catch (const Error &error) {
        keep(error);
    }
    m_combo.setCurrentIndex(-1);
    if (firstError)
        throw *firstError;
}

int SchemeManager::MinorTag()
{
    m_registry.createKey(layout::listKey());
    return lowestFreeListNumber(m_registry);
}

bool SchemeManager::CreateTagFolder(const QString &name)
{
    if (const auto problem = schemeNameProblem(name)) {
        m_dialogs.showMessage(*problem);
        return false;
    }
    bool exists = false;
    {
        // One transaction, so that two programs creating schemes at once
        // never take the same list number.
        Registry::Transaction transaction(m_registry);
        RegistryIniFile root(m_registry, layout::RootKey.toString());
        exists = root.keyExists(name);
        if (!exists) {
            root.createKey(name);
            root.writeString(layout::ListKey, QString::number(MinorTag()), name);
            transaction.commit();
        }
    }
    // Told only once the store is free again: the message box waits for the user.
    if (exists)
        m_dialogs.showMessage(msg::schemeExists());
    return !exists;
}

void SchemeManager::DeleteTagFolder(const QString &name)
{
    if (schemeKeyProblem(name))
        return;
    RegistryIniFile root(m_registry, layout::RootKey.toString());
    root.deleteKey(name);
}

void SchemeManager::ComboBox1Change()
{
    m_store.LoadTagsFromFolder(m_combo.currentText());
}

void SchemeManager::Button3Click()
{
    const std::optional<QString> name = m_dialogs.askSchemeName();
    if (!name)
        return;
    if (CreateTagFolder(*name))
        m_combo.addItem(*name);
}

void SchemeManager::Button4Click()
{
    const QString name = m_combo.currentText();
    if (name.isEmpty())
        return;
    {
        Registry::Transaction transaction(m_registry);
        DeleteTagFolder(name);
        // The entries holding this name, wherever they stand in the list:
        // positions in the combo box drift from list numbers during a run.
        // Names are matched as the store matches keys, so that no entry
        // outlives the scheme it names.
        for (const SchemeListing::Entry &entry : readSchemeListing(m_registry).entries) {
            if (namesSameScheme(entry.name, name))
                m_registry.deleteValue(layout::listKey(), entry.number);
        }
        transaction.commit();
    }
    for (int i = m_combo.count() - 1; i >= 0; --i) {
        if (namesSameScheme(m_combo.itemText(i), name))
            m_combo.removeItem(i);
    }
    m_combo.setCurrentIndex(-1);
}

void SchemeManager::saveBeforeGenerate()
{
    if (!m_registry.isWritable()) {
        // Told once: the page is still wanted, and a box at every press would nag.
        if (!m_toldNotStored) {
            m_toldNotStored = true;
            m_dialogs.showMessage(msg::schemeNotStored().arg(m_registry.writeRefusal()));
        }
        return;
    }
    m_store.SaveTags();
    m_store.SaveTagsInFolder(m_combo.currentText());
}

} // namespace galerix
