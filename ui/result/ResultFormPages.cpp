/*
 * Builds the result window's controls and stores pointers to them in the window's members.
 * buildToolBar fills a bar of icon buttons at the left edge; buildPages stacks the chooser bar
 * above two tabs, one with a text editor and one with an empty framed panel. Neither uses what the
 * other makes, and no signal is connected here, so what a button does is decided by the code that
 * uses those members.
 */
#include "ui/result/ResultFormPages.h"

#include "ui/result/TResultForm.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace galerix::resultform {

namespace {

// A font whose letters all take the same width. The platform theme's fixed
// font comes first; where it names none that is really fixed (the offscreen
// platform, a bare desktop) the font database is asked by style hint, and
// then for any family it knows to be fixed pitch.
QFont monospaceFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font really matched, not the one requested, so a fixed font that
    // resolves to a proportional one is noticed here.
    if (QFontInfo(font).fixedPitch())
        return font;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        // Private families, such as the interface fonts macOS keeps for itself, are passed over.
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            font.setFamilies({family});
            break;
        }
    }
    // If no family qualified, this is still the "monospace" request with its style hint.
    return font;
}

// The desktop theme's icon, or its symbolic form (all some themes have), or
// else the style's own picture.
QIcon toolIcon(const QWidget *widget, const char *name, QStyle::StandardPixmap fallback)
{
    const QString plain = QString::fromLatin1(name);
    // For "edit-copy" the names tried are "edit-copy" and then "edit-copy-symbolic"; the first one
    // the theme has wins.
    for (const QString &candidate : {plain, plain + QStringLiteral("-symbolic")}) {
        if (QIcon::hasThemeIcon(candidate))
            return QIcon::fromTheme(candidate);
    }
    return widget->style()->standardIcon(fallback, nullptr, widget);
}

} // namespace

void buildToolBar(TResultForm &form)
{
    form.ToolBar1 = new QToolBar(&form);
    form.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    form.ToolBar1->setMovable(false);
    form.ToolBar1->setFloatable(false);
    form.ToolBar1->setIconSize(QSize(16, 16));
    // The hint is also the action's text, but with this style the button shows its icon alone and
    // the words appear as a tooltip.
    form.ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    form.addToolBar(Qt::LeftToolBarArea, form.ToolBar1);

    // The bar owns the actions it makes, so the window's pointers to them need no delete. The
    // order of the calls below is the order of the buttons.
    auto add = [&form](const char *icon, QStyle::StandardPixmap fallback, const QString &hint) {
        QAction *action = form.ToolBar1->addAction(toolIcon(&form, icon, fallback), hint);
        action->setToolTip(hint);
        return action;
    };
    form.CopyButton = add("edit-copy", QStyle::SP_FileIcon, QStringLiteral("Seleccionar todo y Copiar"));
    form.CloseButton = add("window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar"));
    form.SaveButton = add("document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
    // A separator is a QAction too, which is why it can be kept in a member like the buttons.
    form.ToolButton1 = form.ToolBar1->addSeparator();
    // The three navigation buttons share one hint.
    const QString navigationHint = QStringLiteral("ToolButton2");
    form.Back = add("go-previous", QStyle::SP_ArrowBack, navigationHint);
    form.Refresh = add("view-refresh", QStyle::SP_BrowserReload, navigationHint);
    form.Stop = add("process-stop", QStyle::SP_BrowserStop, navigationHint);
}

void buildPages(TResultForm &form, QWidget *chooserBar)
{
    auto *central = new QWidget(&form);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    // The layout makes `central` the parent of chooserBar, which from then on is deleted along
    // with it.
    centralLayout->addWidget(chooserBar);
    form.PageControl1 = new QTabWidget(central);
    form.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The stretch of 1 gives the tabs the spare height, while the chooser bar keeps the height it
    // asks for.
    centralLayout->addWidget(form.PageControl1, 1);
    form.setCentralWidget(central);

    form.TabSheet1 = new QWidget(form.PageControl1);
    form.Memo1 = new QPlainTextEdit(form.TabSheet1);
    form.Memo1->setObjectName(QStringLiteral("Memo1"));
    form.Memo1->setFont(monospaceFont());
    // One line of code stays one line on screen; a long one is reached with the horizontal scroll
    // bar.
    form.Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    form.Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *codeLayout = new QVBoxLayout(form.TabSheet1);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(form.Memo1);
    form.PageControl1->addTab(form.TabSheet1, QStringLiteral("Código"));

    form.TabSheet2 = new QWidget(form.PageControl1);
    form.Panel1 = new QFrame(form.TabSheet2);
    form.Panel1->setObjectName(QStringLiteral("Panel1"));
    form.Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    form.Panel1->setLineWidth(1);
    // Left empty here. PreviewPane::start adds the view's widget to the layout of the panel it is
    // given, so a panel for it needs a layout beforehand.
    auto *panelLayout = new QVBoxLayout(form.Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewLayout = new QVBoxLayout(form.TabSheet2);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(form.Panel1);
    form.PageControl1->addTab(form.TabSheet2, QStringLiteral("Vista Previa"));
}

} // namespace galerix::resultform
