#include "ui/dlg/TGetStringDlg.h"

#include "ui/support/ErrorReport.h"
#include "ui/support/WindowPlacement.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

namespace galerix {

namespace {

// Counts characters, not UTF-16 units, and never keeps half of a character
// made of a surrogate pair. Like a maximum length, it shortens what was just
// typed or pasted (the text before the cursor) rather than the end.
class NameLengthValidator : public QValidator
{
public:
    NameLengthValidator(int maxCharacters, QObject *parent)
        : QValidator(parent)
        , m_max(maxCharacters)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        qsizetype excess = characterCount(input) - m_max;
        if (excess <= 0)
            return Acceptable;
        qsizetype end = pos > 0 ? pos : input.size();
        qsizetype start = end;
        while (excess > 0 && start > 0) {
            --start;
            if (input[start].isLowSurrogate() && start > 0 && input[start - 1].isHighSurrogate())
                --start;
            --excess;
        }
        input.remove(start, end - start);
        pos = int(start);
        return excess > 0 ? Invalid : Acceptable;
    }

    static qsizetype characterCount(QStringView text)
    {
        qsizetype count = 0;
        for (qsizetype i = 0; i < text.size(); ++i, ++count) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        return count;
    }

private:
    int m_max;
};

} // namespace

TGetStringDlg::TGetStringDlg(QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("Ingrese nombre de Esquema:"), this))
    , Edit1(new QLineEdit(this))
    , Button1(new QPushButton(QStringLiteral("&Aceptar"), this))
    , Button2(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("GetStringDlg"));
    setWindowTitle(applicationTitle());
    setModal(true);

    Edit1->setValidator(new NameLengthValidator(MaxNameLength, Edit1));
    Edit1->setMinimumWidth(256);
    Label1->setBuddy(Edit1);
    Button1->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Edit1, 1, 0);
    layout->addWidget(Button1, 1, 1);
    layout->addWidget(Button2, 2, 1);
    layout->setRowStretch(3, 1);
    // A fixed frame: the dialog takes the size its contents need and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, [this] { done(Ok); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(Cancel); });
}

int TGetStringDlg::showModal()
{
    if (m_runner)
        return m_runner(*this);
    return exec();
}

QString TGetStringDlg::text() const
{
    return Edit1->text();
}

void TGetStringDlg::setText(const QString &text)
{
    // Set by the program, the text keeps to the same limit as typing.
    QString kept = text;
    int end = int(kept.size());
    Edit1->validator()->validate(kept, end);
    Edit1->setText(kept);
}

void TGetStringDlg::setModalRunner(ModalRunner runner)
{
    m_runner = std::move(runner);
}

void TGetStringDlg::reject()
{
    done(Cancel);
}

void TGetStringDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape is bound to no button here: the name is given up only through
    // "&Cancel" or the frame's close box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TGetStringDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(this);
    Edit1->setFocus(Qt::OtherFocusReason);
    // The last name stands ready to be typed over.
    Edit1->selectAll();
}

} // namespace galerix
