#include "ui/result/TResultForm.h"

#include "generator/PageBytes.h"
#include "generator/PageSetRun.h"
#include "generator/PageSetSave.h"
#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/volumes/Paths.h"
#include "ui/result/CodeViewFill.h"
#include "ui/result/PageFile.h"
#include "ui/result/ResultMessages.h"
#include "ui/result/SaveDialog.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace galerix {

namespace {

// The desktop theme's icon, or its symbolic form (all some themes have), or
// else the style's own picture.
QIcon toolIcon(const QWidget *widget, const char *name, QStyle::StandardPixmap fallback)
{
    const QString plain = QString::fromLatin1(name);
    for (const QString &candidate : {plain, plain + QStringLiteral("-symbolic")}) {
        if (QIcon::hasThemeIcon(candidate))
            return QIcon::fromTheme(candidate);
    }
    return widget->style()->standardIcon(fallback, nullptr, widget);
}

// A base directory the preview file can be put into: a "/" path. Anything
// else ("?" when no directory is selected) would name a file relative to
// wherever the program happens to run.
bool isUsableBase(const QString &base)
{
    return QFileInfo(base).isAbsolute();
}

QString withTrailingSlash(const QString &directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

QString previewPathIn(const QString &base)
{
    if (!isUsableBase(base))
        return base + previewFileName();
    return withTrailingSlash(base) + previewFileName();
}

// A font whose letters all take the same width. The platform theme's fixed
// font comes first; where it names none that is really fixed (the offscreen
// platform, a bare desktop) the font database is asked by style hint, and
// then for any family it knows to be fixed pitch.
QFont monospaceFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            font.setFamilies({family});
            break;
        }
    }
    return font;
}

// The folder part of a page's path below the first page's.
QByteArray folderOf(const QByteArray &path)
{
    return path.first(std::max<qsizetype>(path.lastIndexOf('/'), 0));
}

// An album's entry in the chooser: its title and its folder.
QString albumEntryText(const SetPage &page)
{
    const QString title = shownName(page.title);
    if (page.place.album == 0)
        return title.isEmpty() ? msg::firstAlbumEntryUntitled() : msg::firstAlbumEntry().arg(title);
    const QString folder = shownName(folderOf(page.place.path));
    return title.isEmpty() ? folder : msg::albumEntry().arg(title, folder);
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

TResultForm::TResultForm(HtmlViewFactory viewFactory, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_viewFactory(std::move(viewFactory))
    , m_chooseSaveFile(chooseSaveFile)
    , m_askToReplace(askToReplace)
{
    FormCreate();
}

TResultForm::~TResultForm()
{
    // The pages and the focus still change while the base class takes the
    // widgets down; none of that may reach this window's handlers any more.
    disconnect(PageControl1, nullptr, this, nullptr);
    if (QCoreApplication::instance())
        disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
    // The view goes first, while the panel that holds its widget still exists.
    m_view.reset();
    deleteWrittenFile(m_writtenPreview);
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
    statusText = new QLabel(StatusBar1);
    statusText->setTextFormat(Qt::PlainText);
    // A long address is cut at the window's edge rather than widening it.
    statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusText, 1);
    pictureProblems = addStatusNote(QStringLiteral("PictureProblems"));
    linkWarning = addStatusNote(QStringLiteral("LinkWarning"));

    m_hasBrowser = bool(m_viewFactory);
    if (!m_hasBrowser)
        dropBrowser();

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_settingPage)
            return;
        guarded(this, [this] { PageControl1Change(); });
    });
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TResultForm::onFocusChanged);
}

// A note of the status line beside the view's own text, hidden until it has something to say.
QLabel *TResultForm::addStatusNote(const QString &name)
{
    auto *note = new QLabel(StatusBar1);
    note->setObjectName(name);
    note->setTextFormat(Qt::PlainText);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    note->hide();
    StatusBar1->addPermanentWidget(note, 2);
    return note;
}

void TResultForm::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::LeftToolBarArea, ToolBar1);

    auto add = [this](const char *icon, QStyle::StandardPixmap fallback, const QString &hint, auto handler) {
        QAction *action = ToolBar1->addAction(toolIcon(this, icon, fallback), hint);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
        return action;
    };
    CopyButton = add("edit-copy", QStyle::SP_FileIcon, QStringLiteral("Seleccionar todo y Copiar"),
                     &TResultForm::CopyButtonClick);
    CloseButton = add("window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar"),
                      &TResultForm::CloseButtonClick);
    SaveButton = add("document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"),
                     &TResultForm::SaveButtonClick);
    ToolButton1 = ToolBar1->addSeparator();
    // The three navigation buttons share one hint.
    const QString navigationHint = QStringLiteral("ToolButton2");
    Back = add("go-previous", QStyle::SP_ArrowBack, navigationHint, &TResultForm::BackClick);
    Refresh = add("view-refresh", QStyle::SP_BrowserReload, navigationHint, &TResultForm::RefreshClick);
    Stop = add("process-stop", QStyle::SP_BrowserStop, navigationHint, &TResultForm::StopClick);
    setNavigationEnabled(false);
}

void TResultForm::createPages()
{
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(createPageChooser());
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    centralLayout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    TabSheet1 = new QWidget(PageControl1);
    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(monospaceFont());
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *codeLayout = new QVBoxLayout(TabSheet1);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(Memo1);
    m_fill = new CodeViewFill(Memo1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Código"));

    TabSheet2 = new QWidget(PageControl1);
    Panel1 = new QFrame(TabSheet2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewLayout = new QVBoxLayout(TabSheet2);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(Panel1);
    PageControl1->addTab(TabSheet2, QStringLiteral("Vista Previa"));

    setActivePage(TabSheet1);
}

QWidget *TResultForm::createPageChooser()
{
    pageChooserBar = new QWidget(this);
    pageChooserBar->setObjectName(QStringLiteral("PageChooserBar"));
    auto *label = new QLabel(msg::albumLabel(), pageChooserBar);
    albumChooser = new QComboBox(pageChooserBar);
    albumChooser->setObjectName(QStringLiteral("AlbumChooser"));
    // A long title is cut rather than widening the window.
    albumChooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    albumChooser->setMinimumContentsLength(16);
    albumChooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(albumChooser);
    pageChooser = new QSpinBox(pageChooserBar);
    pageChooser->setObjectName(QStringLiteral("PageChooser"));
    pageChooser->setPrefix(msg::pagePrefix());
    pageChooser->setToolTip(msg::pageChooserHint());
    // A number typed in is taken whole, not digit by digit.
    pageChooser->setKeyboardTracking(false);
    auto *layout = new QHBoxLayout(pageChooserBar);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(label);
    layout->addWidget(albumChooser, 1);
    layout->addWidget(pageChooser);
    connect(albumChooser, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int entry) {
        if (!m_choosing)
            guarded(this, [&] { albumChosen(entry); });
    });
    connect(pageChooser, qOverload<int>(&QSpinBox::valueChanged), this, [this](int number) {
        if (!m_choosing)
            guarded(this, [&] { pageChosen(number); });
    });
    pageChooserBar->hide();
    return pageChooserBar;
}

void TResultForm::setBasePathSource(PathSource source)
{
    m_basePath = std::move(source);
}

void TResultForm::setSaveFileChooser(SaveFileChooser chooser)
{
    m_chooseSaveFile = chooser ? std::move(chooser) : SaveFileChooser(chooseSaveFile);
}

void TResultForm::setReplaceQuestion(ReplaceQuestion question)
{
    m_askToReplace = question ? std::move(question) : ReplaceQuestion(askToReplace);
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
    if (set.pages.empty()) {
        m_output.clear();
        return ShowResult();
    }
    m_set = std::move(set);
    fillPageChooser();
    Memo1->setReadOnly(true);
    Memo1->setToolTip(msg::setIsReadOnly());
    const size_t pages = m_set->pages.size();
    const size_t albums = m_albumStarts.size();
    statusText->setText(msg::setStatus().arg(pages == 1 ? msg::onePage() : msg::pages().arg(pages),
                                             albums == 1 ? msg::oneAlbum() : msg::albums().arg(albums)));
    // As a page generated again, the set does not reload a preview on show.
    showSetPage(0, false);
    QStringList problems;
    for (const PictureProblem &problem : m_set->problems)
        problems.append(problem.message);
    showPictureProblems(problems);
    bringToFront();
}

void TResultForm::dropPageSet()
{
    if (!m_set)
        return;
    m_set.reset();
    m_shownPage = 0;
    m_previewFolder.clear();
    m_choosing = true;
    albumChooser->clear();
    m_choosing = false;
    m_albumStarts.clear();
    pageChooserBar->hide();
    Memo1->setReadOnly(false);
    Memo1->setToolTip(QString());
    statusText->clear();
}

void TResultForm::fillPageChooser()
{
    m_choosing = true;
    albumChooser->clear();
    m_albumStarts.clear();
    const std::vector<SetPage> &pages = m_set->pages;
    std::vector<int> startOf; // by album
    for (size_t index = 0; index < pages.size(); ++index) {
        if (index > 0 && pages[index].place.album == pages[index - 1].place.album)
            continue;
        m_albumStarts.push_back(int(index));
        const size_t album = size_t(std::max(pages[index].place.album, 0));
        startOf.resize(std::max(startOf.size(), album + 1), -1);
        startOf[album] = int(index);
    }
    // The albums as the pages' entries lead through them, not as their pages lie.
    std::vector<int> ordered;
    for (const int album : m_set->albumOrder) {
        if (album >= 0 && size_t(album) < startOf.size() && startOf[size_t(album)] >= 0)
            ordered.push_back(startOf[size_t(album)]);
    }
    if (ordered.size() == m_albumStarts.size())
        m_albumStarts = std::move(ordered);
    for (const int start : m_albumStarts)
        albumChooser->addItem(albumEntryText(pages[size_t(start)]));
    m_choosing = false;
    pageChooserBar->setVisible(pages.size() > 1);
}

void TResultForm::showSetPage(int index, bool previewToo)
{
    m_shownPage = index;
    const SetPage &page = m_set->pages[size_t(index)];
    m_choosing = true;
    const auto entry = std::find_if(m_albumStarts.begin(), m_albumStarts.end(), [&](int start) {
        return m_set->pages[size_t(start)].place.album == page.place.album;
    });
    albumChooser->setCurrentIndex(int(entry - m_albumStarts.begin()));
    pageChooser->setRange(1, page.place.pages);
    pageChooser->setSuffix(msg::pageSuffix().arg(page.place.pages));
    pageChooser->setValue(page.place.page);
    pageChooser->setEnabled(page.place.pages > 1);
    m_choosing = false;
    m_fill->start(page.text.text());
    if (previewToo && m_view && PageControl1->currentWidget() == TabSheet2)
        previewSet();
}

void TResultForm::albumChosen(int entry)
{
    if (m_set && entry >= 0 && size_t(entry) < m_albumStarts.size())
        showSetPage(m_albumStarts[size_t(entry)], true);
}

void TResultForm::pageChosen(int number)
{
    const int entry = albumChooser->currentIndex();
    if (!m_set || entry < 0 || size_t(entry) >= m_albumStarts.size())
        return;
    const int index = m_albumStarts[size_t(entry)] + number - 1;
    if (index >= 0 && size_t(index) < m_set->pages.size())
        showSetPage(index, true);
}

int TResultForm::setPageAt(const QString &path) const
{
    if (!m_set || m_previewFolder.isEmpty() || !path.startsWith(m_previewFolder))
        return -1;
    const QByteArray relative = QFile::encodeName(path.sliced(m_previewFolder.size()));
    const std::vector<SetPage> &pages = m_set->pages;
    const auto found = std::find_if(pages.begin(), pages.end(),
                                    [&](const SetPage &page) { return page.place.path == relative; });
    return found == pages.end() ? -1 : int(found - pages.begin());
}

// The preview went to another page of the set by itself: a link, Back.
void TResultForm::followPreview(const QString &path)
{
    const int index = setPageAt(path);
    if (index >= 0 && index != m_shownPage)
        showSetPage(index, false);
}

std::optional<QByteArray> TResultForm::previewedPage(const QString &path) const
{
    const int index = setPageAt(path);
    if (index < 0)
        return std::nullopt;
    return pageBytes(m_set->pages[size_t(index)].text.text());
}

// The set from memory, where its first page will lie: nothing is written.
void TResultForm::previewSet()
{
    const QString base = basePath();
    if (!isUsableBase(base))
        throw Error(msg::setPreviewNeedsBase());
    m_previewFolder = withTrailingSlash(base);
    const QString path = m_previewFolder + QFile::decodeName(m_set->pages[size_t(m_shownPage)].place.path);
    swallowing([&] { m_view->showPages([this](const QString &page) { return previewedPage(page); }, path); });
}

void TResultForm::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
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
    deleteWrittenFile(m_writtenPreview);
    m_writtenPreview = {};
}

void TResultForm::PageControl1Change()
{
    QWidget *const previous = m_lastPage;
    m_lastPage = PageControl1->currentWidget();
    if (previous == TabSheet2 && m_lastPage != TabSheet2)
        TabSheet2Exit();
    if (!m_hasBrowser)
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
    if (!startBrowser())
        return;
    if (m_set) {
        previewSet();
        setActivePage(TabSheet2);
        return;
    }
    const QString base = basePath();
    const QString path = previewPathIn(base);
    if (!isUsableBase(base))
        throw Error(msg::cannotCreateFile().arg(shownName(path)));
    const WrittenFile written = writeFileReplacing(path, pageBytes(codeText()));
    if (m_writtenPreview.path != path)
        deleteWrittenFile(m_writtenPreview);
    m_writtenPreview = written;
    swallowing([&] { m_view->navigate(QUrl::fromLocalFile(path)); });
    setActivePage(TabSheet2);
}

void TResultForm::TabSheet2Exit()
{
    if (m_view)
        swallowing([&] { m_view->stop(); });
}

void TResultForm::BackClick()
{
    if (m_view)
        swallowing([&] { m_view->back(); });
}

void TResultForm::RefreshClick()
{
    if (m_view)
        swallowing([&] { m_view->reload(); });
}

void TResultForm::StopClick()
{
    if (m_view)
        swallowing([&] { m_view->stop(); });
}

void TResultForm::showPictureProblems(const QStringList &messages)
{
    if (messages.isEmpty()) {
        pictureProblems->clear();
        pictureProblems->setToolTip(QString());
        pictureProblems->hide();
        return;
    }
    // One line a problem, whatever a picture's name holds: a name that
    // reached the message with its line breaks would split it.
    const QString first = shownName(messages.front());
    pictureProblems->setText(
        messages.size() == 1
            ? first
            : QStringLiteral("%1 imágenes con problemas. %2").arg(messages.size()).arg(first));
    // A tooltip of thousands of lines would not fit any screen.
    constexpr qsizetype MaxListed = 40;
    QStringList listed;
    for (const QString &message : messages.mid(0, MaxListed))
        listed.append(shownName(message));
    if (messages.size() > MaxListed)
        listed.append(QStringLiteral("… y %1 más.").arg(messages.size() - MaxListed));
    pictureProblems->setToolTip(listed.join(u'\n'));
    pictureProblems->show();
}

void TResultForm::showLinkWarning(const QString &text)
{
    const QString shown = shownName(text);
    linkWarning->setText(shown);
    // The whole sentence when the status line cuts it.
    linkWarning->setToolTip(shown);
    linkWarning->setVisible(!text.isEmpty());
}

void TResultForm::WebBrowser1StatusTextChange(const QString &text)
{
    statusText->setText(text);
}

void TResultForm::CopyButtonClick()
{
    QString text = codeText();
    Memo1->selectAll();
    // The clipboard holds plain text with the line ends of this system.
    text.replace(QChar::ParagraphSeparator, u'\n');
    QGuiApplication::clipboard()->setText(text);
}

void TResultForm::SaveButtonClick()
{
    if (m_set)
        return savePageSet();
    const QString path = m_chooseSaveFile(this, saveFolder(), true);
    if (path.isEmpty())
        return;
    saveUserFile(path, pageBytes(codeText()));
    close();
}

QString TResultForm::saveFolder() const
{
    const QFileInfo base(basePath());
    return base.isAbsolute() && base.isDir() ? base.filePath() : QDir::homePath();
}

// The whole set where the user puts its first page, under the name chosen;
// one question for every file it replaces.
void TResultForm::savePageSet()
{
    const QString path = m_chooseSaveFile(
        this, withTrailingSlash(saveFolder()) + QFile::decodeName(m_set->firstName), false);
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    const QByteArray firstName = QFile::encodeName(chosen.fileName());
    std::optional<PageSet> renamed;
    if (firstName != m_set->firstName) {
        renamed = *m_set;
        renamePageSet(*renamed, firstName);
    }
    const PageSet &set = renamed ? *renamed : *m_set;
    PageSetTarget target{QFile::encodeName(chosen.absolutePath()), set.firstName, {}, set.thumbFolder};
    for (const SetPage &page : set.pages)
        target.paths.push_back(page.place.path);
    const auto mayReplace = [&](const std::vector<QByteArray> &replaced) {
        return m_askToReplace(this, replaceQuestionText(chosen.absolutePath(), replaced));
    };
    const bool saved = saveWholePageSet(target, mayReplace, [&](const PageSetWrite &write) {
        for (size_t index = 0; index < set.pages.size(); ++index)
            write(int(index), set.pages[index].text.text());
    });
    if (saved)
        close();
}

void TResultForm::CloseButtonClick()
{
    close();
}

bool TResultForm::startBrowser()
{
    if (m_view)
        return true;
    if (!m_hasBrowser)
        return false;
    std::unique_ptr<HtmlView> view;
    swallowing([&] { view = m_viewFactory(Panel1); });
    if (!view || !view->widget()) {
        dropBrowser();
        return false;
    }
    Panel1->layout()->addWidget(view->widget());
    view->widget()->show();
    view->setStatusTextHandler([this](const QString &text) { WebBrowser1StatusTextChange(text); });
    view->setPageHandler([this](const QString &path) { guarded(this, [&] { followPreview(path); }); });
    m_view = std::move(view);
    return true;
}

void TResultForm::dropBrowser()
{
    m_hasBrowser = false;
    m_view.reset();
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
    return m_basePath ? m_basePath() : NoSelectedPath.toString();
}

} // namespace galerix
