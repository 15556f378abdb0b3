#include "ui/result/WebEngineHtmlView.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <stdexcept>
#include <utility>

namespace galerix {

namespace {

// "galerix-preview:/home/ana/fotos/2024/index.html": the path of the file
// the page stands for, so that relative links resolve as among the files.
constexpr char PreviewScheme[] = "galerix-preview";

QByteArray previewScheme()
{
    return QByteArray(PreviewScheme);
}

bool previewSchemeRegistered()
{
    return QWebEngineUrlScheme::schemeByName(previewScheme()).name() == previewScheme();
}

QUrl previewUrl(const QString &path)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(PreviewScheme));
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// A link as the status line shows it: one into the set by the path of its
// file, as it will be once the set is saved; the preview's own address
// scheme is nothing the user should see.
QString shownLink(const QString &link)
{
    const QUrl url(link);
    if (url.scheme() != QLatin1String(PreviewScheme))
        return link;
    QString shown = url.path(QUrl::FullyDecoded);
    if (url.hasFragment())
        shown += u'#' + url.fragment(QUrl::FullyDecoded);
    return shown;
}

// Serves the set's pages from memory and every other file from the disk,
// read-only.
class PreviewSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    HtmlView::PageSource pages;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = job->requestUrl().path(QUrl::FullyDecoded);
        if (const std::optional<QByteArray> page = pages ? pages(path) : std::nullopt) {
            auto *buffer = new QBuffer(job);
            buffer->setData(*page);
            job->reply("text/html;charset=utf-8", buffer);
            return;
        }
        auto *file = new QFile(path, job);
        if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(m_types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8(), file);
    }

private:
    QMimeDatabase m_types;
};

class WebEngineHtmlView final : public HtmlView
{
public:
    explicit WebEngineHtmlView(QWidget *parent)
        : m_profile(new QWebEngineProfile()) // off the record, as the default one
        , m_handler(new PreviewSchemeHandler(m_profile))
        , m_view(new QWebEngineView(parent))
    {
        // A profile of its own, so that the set's pages it serves are this view's alone.
        m_view->setPage(new QWebEnginePage(m_profile, m_view));
        if (previewSchemeRegistered())
            m_profile->installUrlSchemeHandler(previewScheme(), m_handler);
        QObject::connect(m_view->page(), &QWebEnginePage::linkHovered, m_view, [this](const QString &url) {
            m_linkShown = !url.isEmpty();
            if (m_statusText)
                m_statusText(shownLink(url));
        });
        QObject::connect(m_view, &QWebEngineView::urlChanged, m_view, [this](const QUrl &url) {
            // A followed link is never left on the page it was on, which is gone.
            if (std::exchange(m_linkShown, false) && m_statusText)
                m_statusText(QString());
            if (url.scheme() == QLatin1String(PreviewScheme) && m_pageHandler)
                m_pageHandler(url.path(QUrl::FullyDecoded));
        });
    }

    ~WebEngineHtmlView() override
    {
        // The page goes with its view, before the profile it belongs to.
        delete m_view.data();
        delete m_profile;
    }

    QWidget *widget() override { return m_view; }
    void navigate(const QUrl &url) override { m_view->load(url); }
    void back() override { m_view->back(); }
    void reload() override
    {
        forgetFiles();
        m_view->reload();
    }
    void stop() override { m_view->stop(); }

    void setStatusTextHandler(std::function<void(const QString &)> handler) override
    {
        m_statusText = std::move(handler);
    }

    void showPages(PageSource pages, const QString &path) override
    {
        if (!previewSchemeRegistered())
            throw std::logic_error("the preview scheme was not registered before the application");
        m_handler->pages = std::move(pages);
        forgetFiles();
        m_view->load(previewUrl(path));
    }

    void setPageHandler(std::function<void(const QString &)> handler) override
    {
        m_pageHandler = std::move(handler);
    }

private:
    // The engine keeps what it read through the preview's scheme (pictures,
    // thumbnails, covers) and serves it again to the pages it loads next:
    // after a new generation they showed the thumbnails as they were when
    // first seen, or not at all. Each load reads them from the disk anew.
    void forgetFiles() { m_profile->clearHttpCache(); }

    QWebEngineProfile *m_profile;
    PreviewSchemeHandler *m_handler; // belongs to the profile
    QPointer<QWebEngineView> m_view;
    std::function<void(const QString &)> m_statusText;
    bool m_linkShown = false; // the status text is a link's
    std::function<void(const QString &)> m_pageHandler;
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

void registerPreviewScheme()
{
    if (previewSchemeRegistered())
        return;
    QWebEngineUrlScheme scheme(previewScheme());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local as file: is, so that no page from elsewhere may load it, and
    // with the access to files a page opened from a file has. Module
    // scripts and fetches need it to answer as CORS does.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed
                    | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace galerix
