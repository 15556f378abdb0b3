#pragma once

#include "schemes/SchemeFieldTable.h"

#include <QString>

#include <optional>

// What the scheme logic needs of the main window. The window implements
// these over its controls; tests implement them with plain fakes.
namespace galerix {

// The fields of a scheme, one control each on the window; which fields
// there are, and of which kind, is SchemeFieldTable.
class SchemeFields
{
public:
    virtual ~SchemeFields() = default;

    // The field's value as its control holds it: an editor's whole text with
    // CR LF line breaks and none added at the end, a one-line text, a number
    // in decimal, the word of a choice or a flag, or a tree's selected
    // directory in "/" form ending with "/" ("/home/ana/Fotos/"), "?" when
    // none is selected.
    virtual QString value(const SchemeField &field) const = 0;
    // Puts a loaded value into the field's control, in the form value()
    // gives (a number within the control's range; a definition's line breaks
    // as stored). A choice or a flag given a text that is none of its words
    // keeps that text, and value() gives it back until the user picks
    // another. A tree expands to the directory and selects it, does nothing
    // for "?", and may raise galerix::Error("Invalid Path Name").
    virtual void setValue(const SchemeField &field, const QString &text) = 0;
};

// The scheme combo box: a drop-down list the user can only choose from.
// The window calls SchemeManager::ComboBox1Change when the user picks an
// item (QComboBox::activated), not when the logic changes the selection.
class SchemeCombo
{
public:
    virtual ~SchemeCombo() = default;

    virtual int count() const = 0;
    virtual QString itemText(int index) const = 0;
    virtual void addItem(const QString &text) = 0;
    virtual void removeItem(int index) = 0;
    // -1 when no item is selected.
    virtual int currentIndex() const = 0;
    virtual void setCurrentIndex(int index) = 0;

    // The selected item's text, empty when none is selected.
    QString currentText() const
    {
        const int index = currentIndex();
        return index < 0 ? QString() : itemText(index);
    }
};

// The modal windows the scheme commands open.
class SchemeDialogs
{
public:
    virtual ~SchemeDialogs() = default;

    // Shows the scheme-name dialog; the typed name when closed with
    // "&Aceptar", nothing otherwise.
    virtual std::optional<QString> askSchemeName() = 0;
    // A plain message box with an OK button ("Esquema ya existente.").
    virtual void showMessage(const QString &text) = 0;
};

} // namespace galerix
