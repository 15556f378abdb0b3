#pragma once

#include "generator/PageSetRun.h"
#include "ui/result/HtmlView.h"
#include "ui/result/PageFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace galerix {

// The result window's preview: its HTML view, made on first need, and what
// it shows: a page through the preview file written into the base
// directory, or the window's set of pages from memory.
class PreviewPane
{
public:
    // `set` is the window's set, read whenever the view asks for a page.
    PreviewPane(HtmlViewFactory viewFactory, const std::optional<PageSet> &set);
    ~PreviewPane();

    // Whether a view is offered: false once none could be made.
    bool offered() const { return m_offered; }
    bool started() const { return m_view != nullptr; }

    // Makes the view inside `panel`; false when none could be made.
    using StatusHandler = std::function<void(const QString &text)>;
    using PathHandler = std::function<void(const QString &path)>;
    bool start(QWidget *panel, StatusHandler onStatusText, PathHandler onPage);
    // Lets the view go for good: the window offers no preview any more.
    void drop();
    // Lets the view go, while the panel that holds its widget still exists.
    void closeView() { m_view.reset(); }

    // Writes the page into the preview file of `base` and shows it; the file
    // written before goes when this one has another path.
    void showPage(const QString &base, const std::function<QByteArray()> &bytes);
    // Shows the set's page `index` where it would lie below `base`.
    void showSet(const QString &base, int index);
    // The index of the set's page the view shows at `path`, or -1.
    int setPageAt(const QString &path) const;
    // The set is let go: no address leads to its pages any more.
    void forgetSet() { m_folder.clear(); }

    void back();
    void reload();
    void stop();

    // Deletes the preview file written, while it is still that file.
    void deleteWrittenPreview();

private:
    std::optional<QByteArray> pageAt(const QString &path) const;

    HtmlViewFactory m_viewFactory;
    const std::optional<PageSet> &m_set;
    std::unique_ptr<HtmlView> m_view;
    bool m_offered;
    // The folder the preview shows the set in: the base directory when it was turned to.
    QString m_folder;
    // The preview file this window wrote and has not deleted yet.
    WrittenFile m_written;
};

} // namespace galerix
