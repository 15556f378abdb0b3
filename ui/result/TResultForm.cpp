/*
 * Shows a generated page, or one page of a set, as code and as a rendered preview. ShowResult and
 * ShowPageSet start filling the code editor and then bring the window up; codeText ends that
 * filling before the editor's text is copied, saved or previewed. Whether m_set holds a value
 * decides between one page and a set when previewing and saving. The HTML view is made when the
 * preview first needs it, and if that fails the preview tab and its buttons go. Tab changes made
 * by the program run under m_settingPage, which keeps them from the handler for the user's
 * changes.
 */
#include "ui/result/TResultForm.h"

#include "generator/PageBytes.h"
#include "platform/volumes/Paths.h"
#include "ui/result/CodeViewFill.h"
#include "ui/result/PageFile.h"
#include "ui/result/ResultFormPages.h"
#include "ui/result/ResultMessages.h"
#include "ui/result/ResultStatusLine.h"
#include "ui/result/SetPageChooser.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>

namespace galerix {

// m_set is declared before m_preview, so it is built before the pane that reads it and destroyed
// after it.
TResultForm::TResultForm(HtmlViewFactory viewFactory, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_preview(std::move(viewFactory), m_set)
{
    FormCreate();
}

TResultForm::~TResultForm()
{
    // The pages and the focus still change while the base class takes the
    // widgets down; none of that may reach this window's handlers any more.
    disconnect(PageControl1, nullptr, this, nullptr);
    // The focus signal comes from the application object; with none left there is nothing to
    // disconnect.
    if (QCoreApplication::instance())
        disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
    // The view goes first, while the panel that holds its widget still exists.
    m_preview.closeView();
}

void TResultForm::FormCreate()
{
    setObjectName(QStringLiteral("ResultForm"));
    setWindowTitle(QStringLiteral("Resultado"));
    // The tool bar stays where it is: no menu to hide it.
    setContextMenuPolicy(Qt::NoContextMenu);
    resize(450, 327);

    createToolBar();
    createPages();

    StatusBar1 = statusBar();
    m_statusLine = std::make_unique<ResultStatusLine>(StatusBar1);
    statusText = m_statusLine->text();
    pictureProblems = m_statusLine->pictureProblems();
    linkWarning = m_statusLine->linkWarning();

    // Comes after the tabs and the tool bar are built, since dropping the preview changes both.
    if (!m_preview.offered())
        dropBrowser();

    // Connected last, because adding the first tab already changes the current page.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_settingPage)
            return;
        guarded(this, [this] { PageControl1Change(); });
    });
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TResultForm::onFocusChanged);
}

void TResultForm::createToolBar()
{
    resultform::buildToolBar(*this);
    // The table copies the action pointers, so buildToolBar has to set them first.
    const std::pair<QAction *, void (TResultForm::*)()> handlers[]
        = {{CopyButton, &TResultForm::CopyButtonClick}, {CloseButton, &TResultForm::CloseButtonClick},
           {SaveButton, &TResultForm::SaveButtonClick}, {Back, &TResultForm::BackClick},
           {Refresh, &TResultForm::RefreshClick},       {Stop, &TResultForm::StopClick}};
    for (const auto &[action, handler] : handlers) {
        // An error in a click is reported by guarded and does not escape into Qt's event loop.
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    }
    setNavigationEnabled(false);
}

void TResultForm::createPages()
{
    // A page the user picks is shown with previewToo true, so a visible preview follows the
    // choice. The chooser is made before the pages because buildPages takes its bar.
    m_chooser = std::make_unique<SetPageChooser>(this, [this](int index) { showSetPage(index, true); });
    pageChooserBar = m_chooser->bar();
    albumChooser = m_chooser->albums();
    pageChooser = m_chooser->pages();
    resultform::buildPages(*this, pageChooserBar);
    m_fill = new CodeViewFill(Memo1);
    setActivePage(TabSheet1);
}

void TResultForm::setBasePathSource(PathSource source)
{
    m_basePath = std::move(source);
}

void TResultForm::setSaveFileChooser(SaveFileChooser chooser)
{
    m_saving.setSaveFileChooser(std::move(chooser));
}

void TResultForm::setReplaceQuestion(ReplaceQuestion question)
{
    m_saving.setReplaceQuestion(std::move(question));
}

void TResultForm::ShowResult()
{
    dropPageSet();
    // The page's text is shared, not copied: the next page written into
    // outputLines() leaves this one to the view.
    m_fill->start(m_output.text());
    bringToFront();
}

void TResultForm::ShowPageSet(PageSet set)
{
    // A set without pages has no index 0 to show; it becomes an empty single page, and ShowResult
    // lets go of any earlier set.
    if (set.pages.empty()) {
        m_output.clear();
        return ShowResult();
    }
    m_set = std::move(set);
    // Filled from the member, since the parameter has been moved from.
    m_chooser->fill(*m_set);
    Memo1->setReadOnly(true);
    Memo1->setToolTip(msg::setIsReadOnly());
    const size_t pages = m_set->pages.size();
    const size_t albums = m_chooser->albumCount();
    // Each count picks its own wording: 12 pages in 1 album takes the text with a number for the
    // pages and the singular one for the album.
    statusText->setText(msg::setStatus().arg(pages == 1 ? msg::onePage() : msg::pages().arg(pages),
                                             albums == 1 ? msg::oneAlbum() : msg::albums().arg(albums)));
    // As a page generated again, the set does not reload a preview on show.
    showSetPage(0, false);
    QStringList problems;
    for (const PictureProblem &problem : m_set->problems)
        problems.append(problem.message);
    // Passed on even when the list is empty, which clears the problems of an earlier result.
    showPictureProblems(problems);
    bringToFront();
}

void TResultForm::dropPageSet()
{
    // With no set to drop, the status text and the editor's state stay as they are.
    if (!m_set)
        return;
    m_set.reset();
    m_shownPage = 0;
    m_preview.forgetSet();
    m_chooser->clear();
    Memo1->setReadOnly(false);
    Memo1->setToolTip(QString());
    statusText->clear();
}

// Needs a set in m_set and an index from 0 to its page count less one. m_shownPage is set first
// because previewSet reads it. When the preview tab is not the current one nothing is loaded;
// turning to it later loads m_shownPage.
void TResultForm::showSetPage(int index, bool previewToo)
{
    m_shownPage = index;
    m_chooser->showPage(*m_set, index);
    m_fill->start(m_set->pages[size_t(index)].text.text());
    if (previewToo && m_preview.started() && PageControl1->currentWidget() == TabSheet2)
        previewSet();
}

// The preview went to another page of the set by itself: a link, Back.
void TResultForm::followPreview(const QString &path)
{
    const int index = m_preview.setPageAt(path);
    // If the user picks index 5, m_shownPage is 5 before the view reports its new address, so the
    // equal index prevents a second fill. A link to another page does refill the code, with
    // previewToo false because the preview is there already.
    if (index >= 0 && index != m_shownPage)
        showSetPage(index, false);
}

void TResultForm::previewSet()
{
    m_preview.showSet(basePath(), m_shownPage);
}

void TResultForm::bringToFront()
{
    // Clears the minimized state alone, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // A hidden window passes through showEvent to FormShow and opens on the code tab; one already
    // visible gets no show event and keeps its tab.
    show();
    raise();
    activateWindow();
}

bool TResultForm::isPageComplete() const
{
    return !m_fill->isFilling();
}

QString TResultForm::codeText()
{
    // Without this, a copy or save made early would hold only the part of a long page filled in so
    // far. The raw text separates paragraphs with U+2029, which callers must turn into line ends.
    m_fill->finish();
    return Memo1->document()->toRawText();
}

QString TResultForm::editorText()
{
    return pageFileText(codeText());
}

void TResultForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window brought back from the task bar was never hidden.
    if (!event->spontaneous())
        FormShow();
}

void TResultForm::FormShow()
{
    // Centred on the first showing only, so a window the user has moved stays where it was put.
    if (!m_placed) {
        centreOnScreen(this);
        m_placed = true;
    }
    setActivePage(TabSheet1);
    // On "Código" there is nothing for the navigation buttons to act on.
    setNavigationEnabled(false);
}

void TResultForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TResultForm::FormClose()
{
    deletePreviewFile();
}

void TResultForm::deletePreviewFile()
{
    // Only the preview this window wrote, wherever the base directory is now:
    // a file of that name that the user keeps there is not the program's.
    m_preview.deleteWrittenPreview();
}

// The signal tells only the new page, so m_lastPage remembers the one left. From code to preview,
// the buttons are enabled and Preview runs; from preview to code, the load is stopped and the
// buttons are disabled.
void TResultForm::PageControl1Change()
{
    QWidget *const previous = m_lastPage;
    m_lastPage = PageControl1->currentWidget();
    if (previous == TabSheet2 && m_lastPage != TabSheet2)
        TabSheet2Exit();
    if (!m_preview.offered())
        return;
    if (m_lastPage == TabSheet2) {
        setNavigationEnabled(true);
        Preview();
    } else {
        setNavigationEnabled(false);
    }
}

void TResultForm::Preview()
{
    // On failure startBrowser has already removed the tab.
    if (!startBrowser())
        return;
    if (m_set) {
        previewSet();
        setActivePage(TabSheet2);
        return;
    }
    // The page is handed over as a function that reads the editor when called, so the user's edits
    // are included.
    m_preview.showPage(basePath(), [this] { return pageBytes(codeText()); });
    setActivePage(TabSheet2);
}

void TResultForm::TabSheet2Exit()
{
    m_preview.stop();
}

void TResultForm::BackClick()
{
    m_preview.back();
}

void TResultForm::RefreshClick()
{
    m_preview.reload();
}

void TResultForm::StopClick()
{
    m_preview.stop();
}

void TResultForm::showPictureProblems(const QStringList &messages)
{
    m_statusLine->showPictureProblems(messages);
}

void TResultForm::showLinkWarning(const QString &text)
{
    m_statusLine->showLinkWarning(text);
}

void TResultForm::WebBrowser1StatusTextChange(const QString &text)
{
    statusText->setText(text);
}

void TResultForm::CopyButtonClick()
{
    QString text = codeText();
    // The selection only shows the user what was copied; the clipboard gets the text from
    // codeText.
    Memo1->selectAll();
    // The clipboard holds plain text with the line ends of this system.
    text.replace(QChar::ParagraphSeparator, u'\n');
    QGuiApplication::clipboard()->setText(text);
}

void TResultForm::SaveButtonClick()
{
    // A set is written from m_set, a single page from the editor with its edits. The window closes
    // only when the save returns true.
    const bool saved = m_set ? m_saving.savePageSet(this, basePath(), *m_set)
                             : m_saving.savePage(this, basePath(), [this] { return codeText(); });
    if (saved)
        close();
}

void TResultForm::CloseButtonClick()
{
    close();
}

bool TResultForm::startBrowser()
{
    if (m_preview.started())
        return true;
    if (!m_preview.offered())
        return false;
    const bool started = m_preview.start(
        Panel1, [this](const QString &text) { WebBrowser1StatusTextChange(text); },
        [this](const QString &path) { guarded(this, [&] { followPreview(path); }); });
    if (!started)
        dropBrowser();
    return started;
}

void TResultForm::dropBrowser()
{
    m_preview.drop();
    // Removing the current tab changes the page, and the handler must not take that for the user's
    // doing. removeTab leaves the page widget alive, hence the hide below.
    m_settingPage = true;
    const int index = PageControl1->indexOf(TabSheet2);
    if (index >= 0)
        PageControl1->removeTab(index);
    TabSheet2->hide();
    m_settingPage = false;
    m_lastPage = PageControl1->currentWidget();
    setNavigationEnabled(false);
    for (QAction *action : {ToolButton1, Back, Refresh, Stop})
        action->setVisible(false);
}

void TResultForm::setActivePage(QWidget *page)
{
    m_settingPage = true;
    PageControl1->setCurrentWidget(page);
    m_settingPage = false;
    // The handler was skipped, so the page left is recorded here; otherwise the next change would
    // start from a stale one.
    m_lastPage = PageControl1->currentWidget();
}

void TResultForm::setNavigationEnabled(bool enabled)
{
    for (QAction *action : {Back, Stop, Refresh})
        action->setEnabled(enabled);
}

void TResultForm::onFocusChanged(QWidget *old, QWidget *now)
{
    // Leaving the preview for another control of this window stops a load.
    if (old && now && TabSheet2->isAncestorOf(old) && !TabSheet2->isAncestorOf(now) && isAncestorOf(now))
        TabSheet2Exit();
}

QString TResultForm::basePath() const
{
    // A window given no source behaves as if no folder were selected.
    return m_basePath ? m_basePath() : NoSelectedPath.toString();
}

} // namespace galerix
