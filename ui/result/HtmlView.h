#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace galerix {

// The embedded HTML view of the result window, as the window uses it. Every
// call may fail; the window swallows what they raise.
class HtmlView
{
public:
    virtual ~HtmlView() = default;

    // The widget to put into the preview page. It belongs to the view.
    virtual QWidget *widget() = 0;

    // Starts loading the address; the load goes on after the call returns.
    virtual void navigate(const QUrl &url) = 0;
    // Goes to the previous address of the history, when there is one.
    virtual void back() = 0;
    // Loads the current address again, from the file as it now is.
    virtual void reload() = 0;
    // Breaks off a load under way.
    virtual void stop() = 0;

    // The view calls `handler` whenever its status text changes.
    virtual void setStatusTextHandler(std::function<void(const QString &text)> handler) = 0;

    // The pages of a set, held in memory: the bytes of the page that will lie
    // at `path` (a native absolute path), or nothing for any other path.
    using PageSource = std::function<std::optional<QByteArray>(const QString &path)>;
    // Loads the page of `pages` at `path`, and goes on showing them, never
    // written, as the files at their paths: a link between two of them, Back
    // and reloading take the page from `pages`, and every other path
    // (pictures, thumbnails, style sheets) is read from the disk, so links
    // lead where they will once the set is saved.
    virtual void showPages(PageSource pages, const QString &path) = 0;
    // The view calls `handler` with the path of each page of the set it
    // comes to, by showPages, a link or Back.
    virtual void setPageHandler(std::function<void(const QString &path)> handler) = 0;
};

// Creates a view as a child of `parent`, or gives nothing (or raises) when no
// view can be had. An empty factory means that there is none on this system.
using HtmlViewFactory = std::function<std::unique_ptr<HtmlView>(QWidget *parent)>;

} // namespace galerix
