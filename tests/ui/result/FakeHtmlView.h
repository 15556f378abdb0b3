/*
 * Stands in for a real HTML view in window tests: requests go into a shared log and nothing is
 * rendered. The factory gives the same log to each view it makes, so a test keeps one pointer to
 * read the requests, call the stored handlers as a browser would, or switch on failures.
 */
#pragma once

#include "ui/result/HtmlView.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace galerix::testing {

// What the result window asked of its HTML view, kept beyond the view's life.
struct HtmlViewLog
{
    int created = 0;
    QList<QUrl> navigations;
    int backs = 0;
    int reloads = 0;
    int stops = 0;
    bool failCalls = false; // every call raises, as a broken view would
    std::function<void(const QString &)> statusText;
    QStringList pagesShown; // showPages' paths
    HtmlView::PageSource pages; // the last ones shown
    std::function<void(const QString &)> pageHandler; // what the view tells of its moves
};

class FakeHtmlView final : public HtmlView
{
public:
    FakeHtmlView(QWidget *parent, std::shared_ptr<HtmlViewLog> log)
        : m_widget(new QWidget(parent))
        , m_log(std::move(log))
    {
    }
    // Deleting the widget also removes it from its parent's children, so Qt does not delete it
    // again. The view has to go before that parent does.
    ~FakeHtmlView() override { delete m_widget; }

    QWidget *widget() override { return m_widget; }
    void navigate(const QUrl &url) override
    {
        m_log->navigations << url;
        failIfAsked();
    }
    void back() override { ++m_log->backs, failIfAsked(); }
    void reload() override { ++m_log->reloads, failIfAsked(); }
    void stop() override { ++m_log->stops, failIfAsked(); }
    void setStatusTextHandler(std::function<void(const QString &)> handler) override
    {
        m_log->statusText = std::move(handler);
    }
    void showPages(PageSource pages, const QString &path) override
    {
        m_log->pages = std::move(pages);
        m_log->pagesShown << path;
        failIfAsked();
    }
    void setPageHandler(std::function<void(const QString &)> handler) override
    {
        m_log->pageHandler = std::move(handler);
    }

private:
    // Called last, after the request is logged, so a request that throws still counts. widget()
    // and the two handler setters do not call it and work even with failCalls set.
    void failIfAsked()
    {
        if (m_log->failCalls)
            throw std::runtime_error("the view failed");
    }

    QWidget *m_widget;
    std::shared_ptr<HtmlViewLog> m_log;
};

inline HtmlViewFactory fakeHtmlViewFactory(std::shared_ptr<HtmlViewLog> log)
{
    return [log](QWidget *parent) -> std::unique_ptr<HtmlView> {
        ++log->created;
        return std::make_unique<FakeHtmlView>(parent, log);
    };
}

} // namespace galerix::testing
