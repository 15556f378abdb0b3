/*
 * Owns an HTML view and feeds it in two ways: showPage writes a file into the base directory and
 * navigates to it, while showSet gives the view a callback that answers paths from the set in
 * memory. start must have succeeded before either is called; back, reload and stop do nothing
 * without a view. m_folder ties the view's paths to pages of the set, and m_written remembers the
 * file to delete.
 */
#include "ui/result/PreviewPane.h"

#include "generator/PageBytes.h"
#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "ui/result/ResultMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QUrl>
#include <QWidget>

namespace galerix {

namespace {

// A base directory the preview file can be put into: a "/" path. Anything
// else ("?" when no directory is selected) would name a file relative to
// wherever the program happens to run.
bool isUsableBase(const QString &base)
{
    return QFileInfo(base).isAbsolute();
}

QString previewPathIn(const QString &base)
{
    // For a base that is not absolute the result only serves to name the file in showPage's error.
    if (!isUsableBase(base))
        return base + previewFileName();
    return withTrailingSlash(base) + previewFileName();
}

template<typename Call> void swallowing(Call &&call)
{
    try {
        call();
    } catch (...) {
        // The view shows whatever it shows; its failures are not the user's concern.
    }
}

} // namespace

PreviewPane::PreviewPane(HtmlViewFactory viewFactory, const std::optional<PageSet> &set)
    : m_viewFactory(std::move(viewFactory))
    , m_set(set)
    , m_offered(bool(m_viewFactory))
{
}

PreviewPane::~PreviewPane()
{
    // The view goes before the file it may still be showing.
    m_view.reset();
    deleteWrittenFile(m_written);
}

bool PreviewPane::start(QWidget *panel, StatusHandler onStatusText, PathHandler onPage)
{
    std::unique_ptr<HtmlView> view;
    // A factory that throws, or an empty one, leaves `view` null and ends in the same false as one
    // that makes nothing.
    swallowing([&] { view = m_viewFactory(panel); });
    if (!view || !view->widget())
        return false;
    // The panel must already have a layout.
    panel->layout()->addWidget(view->widget());
    view->widget()->show();
    view->setStatusTextHandler(std::move(onStatusText));
    view->setPageHandler(std::move(onPage));
    m_view = std::move(view);
    return true;
}

void PreviewPane::drop()
{
    m_offered = false;
    m_view.reset();
}

void PreviewPane::showPage(const QString &base, const std::function<QByteArray()> &bytes)
{
    const QString path = previewPathIn(base);
    if (!isUsableBase(base))
        throw Error(msg::cannotCreateFile().arg(shownName(path)));
    // If bytes() or the write throws, m_written still names the earlier file, which can then be
    // deleted later.
    const WrittenFile written = writeFileReplacing(path, bytes());
    // Going from base /a to /b removes the file in /a; on an unchanged path the new file has
    // already taken the old one's place.
    if (m_written.path != path)
        deleteWrittenFile(m_written);
    m_written = written;
    swallowing([&] { m_view->navigate(QUrl::fromLocalFile(path)); });
}

// The set from memory, where its first page will lie: nothing is written.
void PreviewPane::showSet(const QString &base, int index)
{
    if (!isUsableBase(base))
        throw Error(msg::setPreviewNeedsBase());
    m_folder = withTrailingSlash(base);
    // The caller must have a set in m_set and pass an index within its pages.
    const QString path = m_folder + QFile::decodeName(m_set->pages[size_t(index)].place.path);
    swallowing([&] { m_view->showPages([this](const QString &page) { return pageAt(page); }, path); });
}

int PreviewPane::setPageAt(const QString &path) const
{
    // Each path starts with the empty text, so an empty m_folder, as forgetSet leaves it, has to
    // be ruled out separately.
    if (!m_set || m_folder.isEmpty() || !path.startsWith(m_folder))
        return -1;
    // With m_folder "/home/x/", the path "/home/x/a/b.html" leaves "a/b.html", compared byte for
    // byte with the pages' own paths.
    const QByteArray relative = QFile::encodeName(path.sliced(m_folder.size()));
    const std::vector<SetPage> &pages = m_set->pages;
    const auto found = std::find_if(pages.begin(), pages.end(),
                                    [&](const SetPage &page) { return page.place.path == relative; });
    return found == pages.end() ? -1 : int(found - pages.begin());
}

std::optional<QByteArray> PreviewPane::pageAt(const QString &path) const
{
    const int index = setPageAt(path);
    if (index < 0)
        return std::nullopt;
    return pageBytes(m_set->pages[size_t(index)].text.text());
}

void PreviewPane::back()
{
    if (m_view)
        swallowing([&] { m_view->back(); });
}

void PreviewPane::reload()
{
    if (m_view)
        swallowing([&] { m_view->reload(); });
}

void PreviewPane::stop()
{
    if (m_view)
        swallowing([&] { m_view->stop(); });
}

void PreviewPane::deleteWrittenPreview()
{
    deleteWrittenFile(m_written);
    // Forgetting the file keeps the destructor from trying to delete it again.
    m_written = {};
}

} // namespace galerix
