#pragma once

#include "schemes/SchemeControls.h"
#include "schemes/SchemeStore.h"

#include <QString>

namespace galerix {

class Registry;

// The scheme commands of the main window: start-up, "&Nuevo", "&Eliminar",
// picking a scheme, and the saves of "&Generar". Errors of the store are
// raised as galerix::Error for the window's error report; refusals of a
// scheme name are shown through SchemeDialogs::showMessage.
class SchemeManager
{
public:
    SchemeManager(Registry &registry, SchemeFields &fields, SchemeCombo &combo, SchemeDialogs &dialogs,
                  QString defaultDirectory = SchemeStore::defaultStartPath());

    SchemeStore &store() { return m_store; }

    // Start-up: loads the default scheme into the fields and lists every
    // named scheme in the combo box, with none selected. The list is filled
    // also when loading the default scheme fails; the first error is raised
    // afterwards.
    void LoadTags();
    // The lowest free list number, at least 1.
    int MinorTag();
    // Creates the empty scheme and lists it under the lowest free number;
    // false, after telling the user why, when the name is refused or a
    // scheme of that name exists in any letter case ("Esquema ya existente.").
    bool CreateTagFolder(const QString &name);
    // Removes the scheme's key with everything beneath it. Names that would
    // reach the store's own keys remove nothing.
    void DeleteTagFolder(const QString &name);

    // The user picked an item: load that scheme (the empty item: the default).
    void ComboBox1Change();
    // "&Nuevo": asks for a name, creates the scheme and appends it to the
    // combo box, unselected. A refused name is not appended.
    void Button3Click();
    // "&Eliminar": deletes the selected scheme, its list entries and its
    // items; nothing when no item is selected or its text is empty.
    void Button4Click();
    // The saves "&Generar" makes before generating: the default scheme, then
    // the scheme selected in the combo box (the default again when none). A
    // store that cannot be written saves nothing: the user is told so the
    // first time, and generation goes on.
    void saveBeforeGenerate();

private:
    Registry &m_registry;
    SchemeFields &m_fields;
    SchemeCombo &m_combo;
    SchemeDialogs &m_dialogs;
    SchemeStore m_store;
    bool m_toldNotStored = false;
};

} // namespace galerix
