#include "ui/main/SettingControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <vector>

namespace galerix {

namespace {

// A stored word the list does not know: shown as it is, so that "&Generar"
// tells the user about it rather than storing a known word in its place.
QString unknownWordCaption()
{
    return QStringLiteral("«%1» (desconocido)");
}

// Marks the item of such a word, and the stored text a check box in its
// third state stands for.
constexpr int UnknownWordRole = Qt::UserRole + 1;
constexpr const char *StoredTextProperty = "galerixStoredText";

QWidget *makeControl(const SchemeField &field, QWidget *parent)
{
    switch (field.kind) {
    case FieldKind::Line: return new QLineEdit(field.fallback.toString(), parent);
    case FieldKind::Number: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(field.minimum, field.maximum);
        spin->setValue(field.parse(field.fallback.toString()));
        spin->setSpecialValueText(field.minimumText.toString());
        return spin;
    }
    case FieldKind::Choice: {
        auto *list = new QComboBox(parent);
        list->setEditable(false);
        for (std::size_t i = 0; i < field.words.size(); ++i)
            list->addItem(field.captions[i].toString(), field.words[i].toString());
        return list;
    }
    case FieldKind::Flag: {
        auto *box = new QCheckBox(field.label.toString(), parent);
        // A click settles a stored text the box did not know (its third state).
        QObject::connect(box, &QCheckBox::clicked, box, [box] {
            if (box->checkState() != Qt::PartiallyChecked)
                box->setTristate(false);
        });
        return box;
    }
    case FieldKind::Template:
    case FieldKind::Definition:
    case FieldKind::Directory: break;
    }
    Q_ASSERT_X(false, "makeSettingControl", "not a setting");
    return nullptr;
}

} // namespace

SettingControl makeSettingControl(const SchemeField &field, QWidget *parent)
{
    SettingControl made;
    made.control = makeControl(field, parent);
    made.control->setObjectName(field.control.toString());
    if (!field.hint.isEmpty())
        made.control->setToolTip(field.hint.toString());
    if (field.kind != FieldKind::Flag) {
        made.label = new QLabel(field.label.toString(), parent);
        made.label->setObjectName(field.labelName.toString());
        made.label->setBuddy(made.control);
    }
    return made;
}

void placeSettings(QGridLayout *grid, SettingTab tab, QWidget *parent)
{
    std::vector<const SchemeField *> rows;
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.tab == tab)
            rows.push_back(&field);
    }
    std::sort(rows.begin(), rows.end(),
              [](const SchemeField *a, const SchemeField *b) { return a->line < b->line; });
    for (const SchemeField *field : rows) {
        const SettingControl made = makeSettingControl(*field, parent);
        if (made.label)
            grid->addWidget(made.label, field->line, 0);
        // Numbers and lists are as wide as their values; texts take the line.
        const bool narrow = field->kind == FieldKind::Number || field->kind == FieldKind::Choice;
        grid->addWidget(made.control, field->line, 1, narrow ? Qt::AlignLeft : Qt::Alignment());
    }
}

void selectWord(QComboBox *list, const QString &word)
{
    const int unknown = list->findData(true, UnknownWordRole);
    if (unknown >= 0)
        list->removeItem(unknown);
    int index = list->findData(word);
    if (index < 0) {
        list->addItem(unknownWordCaption().arg(word), word);
        index = list->count() - 1;
        list->setItemData(index, true, UnknownWordRole);
    }
    list->setCurrentIndex(index);
}

void setFlag(QCheckBox *box, const SchemeField &field, const QString &text)
{
    const bool known = text == field.words[0] || text == field.words[1];
    box->setTristate(!known);
    box->setProperty(StoredTextProperty, known ? QVariant() : QVariant(text));
    box->setCheckState(!known ? Qt::PartiallyChecked : text == field.words[1] ? Qt::Checked : Qt::Unchecked);
}

QString flagValue(const QCheckBox *box, const SchemeField &field)
{
    if (box->checkState() == Qt::PartiallyChecked)
        return box->property(StoredTextProperty).toString();
    return field.words[box->isChecked() ? 1 : 0].toString();
}

} // namespace galerix
