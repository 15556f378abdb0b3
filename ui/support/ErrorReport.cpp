/*
 * Shows errors and plain messages through two replaceable presenters, one for each kind, kept for
 * the whole program. While a presenter is empty, a message box is built and run modally instead.
 * The setters return the presenter they replace, which ScopedPresenters keeps and puts back at its
 * end.
 */
#include "ui/support/ErrorReport.h"

#include <QMessageBox>

namespace galerix {

namespace {

// Blocks until the user closes the box, which is then destroyed.
void runModal(std::unique_ptr<QMessageBox> box)
{
    box->exec();
}

// Returns a reference so that the setter can exchange the stored function itself.
MessagePresenter &errorPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

MessagePresenter &messagePresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

std::unique_ptr<QMessageBox> makeBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    // Markup in a message (a file name such as "<b>.html") is shown as typed.
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Galerix");
}

QString errorReportText(const QString &message)
{
    // Compares character codes: "!" (33) and ")" (41) lie below "." (46) and stay last, while a
    // letter or "?" (63) gets the "." appended.
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

std::unique_ptr<QMessageBox> makeErrorBox(QWidget *parent, const QString &text)
{
    return makeBox(parent, QMessageBox::Critical, text);
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget *parent, const QString &text)
{
    return makeBox(parent, QMessageBox::NoIcon, text);
}

void reportError(QWidget *parent, const QString &message)
{
    const QString text = errorReportText(message);
    if (const auto &presenter = errorPresenter())
        presenter(parent, text);
    else
        runModal(makeErrorBox(parent, text));
}

void showMessage(QWidget *parent, const QString &text)
{
    if (const auto &presenter = messagePresenter())
        presenter(parent, text);
    else
        runModal(makeMessageBox(parent, text));
}

MessagePresenter setErrorPresenter(MessagePresenter presenter)
{
    return std::exchange(errorPresenter(), std::move(presenter));
}

MessagePresenter setMessagePresenter(MessagePresenter presenter)
{
    return std::exchange(messagePresenter(), std::move(presenter));
}

ScopedPresenters::ScopedPresenters(MessagePresenter errors, MessagePresenter messages)
    : m_hasErrors(bool(errors))
    , m_hasMessages(bool(messages))
{
    // The flag is needed because the presenter replaced may itself be empty, so m_errors cannot
    // tell whether one was put in.
    if (m_hasErrors)
        m_errors = setErrorPresenter(std::move(errors));
    if (m_hasMessages)
        m_messages = setMessagePresenter(std::move(messages));
}

ScopedPresenters::~ScopedPresenters()
{
    // Putting back an empty presenter brings the modal box back. Nested scopes must end in reverse
    // order, or an older presenter would replace the current one.
    if (m_hasErrors)
        setErrorPresenter(std::move(m_errors));
    if (m_hasMessages)
        setMessagePresenter(std::move(m_messages));
}

} // namespace galerix
