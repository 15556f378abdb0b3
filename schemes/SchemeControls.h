#pragma once

#include <QString>

#include <optional>

// What the scheme logic needs of the main window. The window implements
// these over its controls; tests implement them with plain fakes.
namespace galerix {

// The nine template editors.
enum class SchemeText {
    StartBody,
    EndBody,
    StartGroup1,
    StartGroup2,
    EndGroup1,
    EndGroup2,
    MiddleThumbnail,
    DefTextPairs,
    DefTextNones,
};

// The settings of thumbnails and listed pictures, kept as text.
enum class SchemeSetting {
    ThumbSize,    // side of the thumbnails' square box in pixels, 16 to 2000
    ThumbFolder,  // the thumbnails' folder under the base directory
    PictureTypes, // the kinds of picture listed, one pass each ("gif jpg")
};

// The two directory trees.
enum class SchemeTree {
    Base,     // DirTree1, the base directory (StartPath)
    Examined, // DirTree2, the directory to examine (StartPath2)
};

// The fifteen fields of a scheme: nine editors, the group size, three
// settings and two trees.
class SchemeFields
{
public:
    virtual ~SchemeFields() = default;

    // An editor's whole text, line breaks as CR LF, none added at the end.
    virtual QString text(SchemeText field) const = 0;
    // Replaces an editor's whole text (line breaks given as CR LF).
    virtual void setText(SchemeText field, const QString &text) = 0;

    // The group size, 0 to 100 (the window's spin box).
    virtual int groupSize() const = 0;
    virtual void setGroupSize(int size) = 0;

    // A setting as its control holds it; setSetting takes a stored text,
    // which the control brings into its range.
    virtual QString setting(SchemeSetting which) const = 0;
    virtual void setSetting(SchemeSetting which, const QString &text) = 0;

    // The tree's selected directory in "/" form ending with "/"
    // ("/home/ana/Fotos/"), or "?" when none is selected.
    virtual QString selectedPath(SchemeTree tree) const = 0;
    // Expands the tree to the directory and selects it; does nothing for "?".
    // May raise galerix::Error("Invalid Path Name").
    virtual void selectPath(SchemeTree tree, const QString &path) = 0;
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
