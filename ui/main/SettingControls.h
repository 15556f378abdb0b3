#pragma once

#include "schemes/SchemeFieldTable.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

namespace galerix {

// A setting's control and its label, made as its row says; no label for a
// Flag, whose text is the check box's own.
struct SettingControl
{
    QLabel *label = nullptr;
    QWidget *control = nullptr;
};

// The control of a Line (QLineEdit), Number (QSpinBox), Choice (QComboBox,
// each item holding its stored word) or Flag (QCheckBox) row, with its
// objectName, tooltip and label (the label's buddy), holding what a missing
// value loads as.
SettingControl makeSettingControl(const SchemeField &field, QWidget *parent);

// Makes the control of every row shown on the tab and places it on its
// row's line of grid, the label on the left; made and placed in line order,
// which Tab follows.
void placeSettings(QGridLayout *grid, SettingTab tab, QWidget *parent);

// The list selects the item of word; a word it does not know gets an item
// of its own, which replaces any other such item.
void selectWord(QComboBox *list, const QString &word);

// A check box shows the row's two words as its two states; any other stored
// text puts it in its third state, holding the text until the user clicks it.
void setFlag(QCheckBox *box, const SchemeField &field, const QString &text);
QString flagValue(const QCheckBox *box, const SchemeField &field);

} // namespace galerix
