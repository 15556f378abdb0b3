#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

// A page in a real browser engine (Qt WebEngine), driven the way a person
// drives it: mouse clicks and keys reach the view's own input widget, not
// only the page's scripts. Every wait polls with a limit, so a page that
// never gets there fails its test instead of hanging it.
namespace galerix::test {

inline constexpr int BrowserWaitMs = 15000;

// Keeps what the page's console said at error level: uncaught exceptions
// arrive there too.
class ConsoleRecordingPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel)
            errors.append(QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message));
    }
};

class BrowserView
{
public:
    explicit BrowserView(QSize size = {1024, 768})
        : m_profile(std::make_unique<QWebEngineProfile>()) // off the record: nothing lands in HOME
        , m_view(std::make_unique<QWebEngineView>())
    {
        m_page = new ConsoleRecordingPage(m_profile.get(), m_view.get());
        m_view->setPage(m_page);
        m_view->resize(size);
        m_view->show();
        // Keys go to the active window's focus widget only.
        m_view->activateWindow();
        if (!QTest::qWaitForWindowActive(m_view.get()))
            ADD_FAILURE() << "the browser's window never became active";
    }

    ~BrowserView()
    {
        m_view.reset(); // the page goes with it, before its profile
        m_profile.reset();
    }

    QWebEngineView &view() { return *m_view; }
    const QStringList &consoleErrors() const { return m_page->errors; }

    void setJavaScript(bool enabled)
    {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
    }

    // Loads `url` and waits until it has loaded and the view takes input.
    bool load(const QUrl &url)
    {
        bool finished = false;
        bool ok = false;
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [&](bool success) {
            finished = true;
            ok = success;
        });
        m_view->load(url);
        if (!QTest::qWaitFor([&] { return finished; }, BrowserWaitMs))
            return false;
        QObject::disconnect(m_page, &QWebEnginePage::loadFinished, m_page, nullptr);
        return ok && QTest::qWaitFor([&] { return m_view->focusProxy() != nullptr; }, BrowserWaitMs);
    }

    // The value of a script's last expression; an invalid QVariant when it
    // did not answer in time. Promises are not awaited: a script that needs
    // one stores its outcome in a window variable for waitFor() to read.
    QVariant evaluate(const QString &script)
    {
        bool answered = false;
        QVariant result;
        m_page->runJavaScript(script, [&](const QVariant &value) {
            answered = true;
            result = value;
        });
        if (!QTest::qWaitFor([&] { return answered; }, BrowserWaitMs))
            ADD_FAILURE() << "no answer from: " << script.toStdString();
        return result;
    }

    // Polls `expression` until it is true; false when it never becomes so.
    bool waitFor(const QString &expression)
    {
        return QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("Boolean(%1)").arg(expression)).toBool(); }, BrowserWaitMs);
    }

    QString text(const QString &expression) { return evaluate(expression).toString(); }

    // The middle of the element `selector` picks, in the view's coordinates,
    // after scrolling it into sight.
    QPoint centreOf(const QString &selector)
    {
        const QVariant box = evaluate(QStringLiteral("(function () {"
                                                     "  var e = document.querySelector(%1);"
                                                     "  if (!e) return null;"
                                                     "  e.scrollIntoView({block: 'center'});"
                                                     "  var r = e.getBoundingClientRect();"
                                                     "  return [r.left + r.width / 2, r.top + r.height / 2];"
                                                     "})()")
                                          .arg(jsString(selector)));
        const QVariantList point = box.toList();
        if (point.size() != 2) {
            ADD_FAILURE() << "nothing on the page is " << selector.toStdString();
            return {};
        }
        const double zoom = m_view->zoomFactor();
        return QPoint(qRound(point[0].toDouble() * zoom), qRound(point[1].toDouble() * zoom));
    }

    void click(const QString &selector)
    {
        const QPoint point = centreOf(selector);
        // Two clicks within the double-click time would reach the engine as
        // one press and a double click, which it takes for no click at all.
        const qint64 wait = QApplication::doubleClickInterval() + 50 - m_sinceClick.elapsed();
        if (m_sinceClick.isValid() && wait > 0)
            QTest::qWait(int(wait));
        QTest::mouseClick(input(), Qt::LeftButton, Qt::NoModifier, point);
        m_sinceClick.start();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(input(), key, modifiers);
    }

    QImage grab() { return m_view->grab().toImage(); }

    static QString jsString(const QString &text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    }

private:
    QWidget *input()
    {
        QWidget *widget = m_view->focusProxy();
        widget->setFocus();
        return widget;
    }

    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
    QPointer<ConsoleRecordingPage> m_page;
    QElapsedTimer m_sinceClick;
};

} // namespace galerix::test
