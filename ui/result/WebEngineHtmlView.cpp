#include "ui/result/WebEngineHtmlView.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace galerix {

namespace {

class WebEngineHtmlView final : public HtmlView
{
public:
    explicit WebEngineHtmlView(QWidget *parent)
        : m_view(new QWebEngineView(parent))
    {
        QObject::connect(m_view->page(), &QWebEnginePage::linkHovered, m_view, [this](const QString &url) {
            if (m_statusText)
                m_statusText(url);
        });
    }

    ~WebEngineHtmlView() override { delete m_view.data(); }

    QWidget *widget() override { return m_view; }
    void navigate(const QUrl &url) override { m_view->load(url); }
    void back() override { m_view->back(); }
    void reload() override { m_view->reload(); }
    void stop() override { m_view->stop(); }

    void setStatusTextHandler(std::function<void(const QString &)> handler) override
    {
        m_statusText = std::move(handler);
    }

private:
    QPointer<QWebEngineView> m_view;
    std::function<void(const QString &)> m_statusText;
};

// Qt WebEngine renders in a helper process; without it no page ever shows.
bool helperProcessPresent()
{
    const QString configured = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    const QString path = !configured.isEmpty()
        ? configured
        : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo helper(path);
    return helper.isFile() && helper.isExecutable();
}

} // namespace

HtmlViewFactory webEngineHtmlViewFactory()
{
    if (!helperProcessPresent())
        return {};
    return [](QWidget *parent) -> std::unique_ptr<HtmlView> {
        return std::make_unique<WebEngineHtmlView>(parent);
    };
}

} // namespace galerix
