#include "ui/result/TResultForm.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/volumes/Paths.h"
#include "ui/result/CodeViewFill.h"
#include "ui/result/PageFile.h"
#include "ui/result/SaveDialog.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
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
    pictureProblems = new QLabel(StatusBar1);
    pictureProblems->setObjectName(QStringLiteral("PictureProblems"));
    pictureProblems->setTextFormat(Qt::PlainText);
    pictureProblems->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pictureProblems->hide();
    StatusBar1->addPermanentWidget(pictureProblems, 2);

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
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);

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

void TResultForm::setBasePathSource(PathSource source)
{
    m_basePath = std::move(source);
}

void TResultForm::setSaveFileChooser(SaveFileChooser chooser)
{
    m_chooseSaveFile = chooser ? std::move(chooser) : SaveFileChooser(chooseSaveFile);
}

void TResultForm::ShowResult()
{
    // The page's text is shared, not copied: the next page written into
    // outputLines() leaves this one to the view.
    m_fill->start(m_output.text());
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
    const QString base = basePath();
    const QString path = previewPathIn(base);
    if (!isUsableBase(base))
        throw Error(msg::cannotCreateFile().arg(shownName(path)));
    const WrittenFile written = writeFileReplacing(path, pageFileBytes(codeText()));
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
    const QFileInfo base(basePath());
    const QString startFolder = base.isAbsolute() && base.isDir() ? base.filePath() : QDir::homePath();
    const QString path = m_chooseSaveFile(this, startFolder);
    if (path.isEmpty())
        return;
    saveUserFile(path, pageFileBytes(codeText()));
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
