#pragma once

#include "platform/base/Error.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QMessageBox;
class QWidget;

namespace galerix {

// The caption of every message box of the program.
QString applicationTitle();

// The text the error report shows for an error message: the message with "."
// appended, unless it is empty or already ends in "." or in a character of
// lower code (a blank, a comma, a line break...).
QString errorReportText(const QString &message);

// Shows the standard error report for `message`: a message box with an error
// icon and an OK button, captioned "Galerix". The text rule above is applied here.
void reportError(QWidget *parent, const QString &message);

// Shows a plain message box with an OK button, captioned "Galerix", with the
// text exactly as given.
void showMessage(QWidget *parent, const QString &text);

// The boxes themselves, not yet shown, so that their make-up can be checked
// without a modal loop.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget *parent, const QString &text);
std::unique_ptr<QMessageBox> makeMessageBox(QWidget *parent, const QString &text);

// Whatever shows a box to the user. The default ones run the boxes above
// modally; tests put in their own so that nothing waits for a click.
// `text` is the final text of the box (the error rule already applied).
using MessagePresenter = std::function<void(QWidget *parent, const QString &text)>;
MessagePresenter setErrorPresenter(MessagePresenter presenter);
MessagePresenter setMessagePresenter(MessagePresenter presenter);

// Puts presenters in for the lifetime of the object and the previous ones back
// after. An empty presenter leaves that kind of box as it was.
class ScopedPresenters
{
public:
    ScopedPresenters(MessagePresenter errors, MessagePresenter messages = {});
    ~ScopedPresenters();
    ScopedPresenters(const ScopedPresenters &) = delete;
    ScopedPresenters &operator=(const ScopedPresenters &) = delete;

private:
    bool m_hasErrors;
    bool m_hasMessages;
    MessagePresenter m_errors;
    MessagePresenter m_messages;
};

// Runs one event handler: an error escaping from it ends the handler there, is
// shown by the error report, and the program goes on. Returns whether the
// handler ran to its end.
template<typename Handler> bool guarded(QWidget *parent, Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const Error &e) {
        reportError(parent, e.message());
    } catch (const std::exception &e) {
        reportError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace galerix
