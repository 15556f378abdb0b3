/*
 * Puts the main window together and connects it to the scheme manager and to the page generation.
 * A map from scheme field names to controls lets value and setValue read and write any field as
 * text, whatever control shows it. Generating goes from Button1Click through the checks and the
 * storing of the scheme to GenerateRun, whose handlers come back to showPage, showPageSet or the
 * status line. The user's actions that can fail run inside guarded, so an exception ends that
 * action only. The run keeps a pointer to the window and must be stopped before the window goes.
 */
#include "ui/main/TMainForm.h"

#include "dirtree/DirTree.h"
#include "generator/GeneratePage.h"
#include "generator/PageGenerator.h"
#include "generator/PageLinkMessages.h"
#include "generator/PageSetRun.h"
#include "generator/TemplateSet.h"
#include "platform/base/Error.h"
#include "platform/volumes/Paths.h"
#include "schemes/SchemeManager.h"
#include "schemes/SchemeStore.h"
#include "ui/dlg/TGetStringDlg.h"
#include "ui/main/GenerateRun.h"
#include "ui/main/MainFormPages.h"
#include "ui/main/SettingControls.h"
#include "ui/result/TResultForm.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace galerix {

namespace {

// %1 is the caption of the tree concerned.
QString chooseDirectoryMessage()
{
    return QStringLiteral("Elija un directorio en el árbol «%1» y vuelva a pulsar Generar.");
}

// The status line of a set: how much it holds.
QString setStatus(const PageSet &set)
{
    const auto counted = [](qsizetype count, const QString &one, const QString &many) {
        // Only exactly 1 takes the singular, so nothing at all reads as «0 fotos».
        return count == 1 ? one : many.arg(count);
    };
    // The counted texts are complete before they go into the sentence: 3 pages, 1 album and 40
    // pictures give «Conjunto de 3 páginas en 1 álbum, con 40 fotos».
    return QStringLiteral("Conjunto de %1 en %2, con %3; el código es de solo lectura.")
        .arg(counted(qsizetype(set.pages.size()), QStringLiteral("1 página"), QStringLiteral("%1 páginas")),
             counted(set.albums, QStringLiteral("1 álbum"), QStringLiteral("%1 álbumes")),
             counted(set.pictures, QStringLiteral("1 foto"), QStringLiteral("%1 fotos")));
}

// Editors hold lines; the rest of the program speaks CR LF.
QString toEditorText(QString text)
{
    // Pairs go first. If lone CRs were replaced before them, each CR LF would turn into two line
    // breaks. As it is, "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString fromEditorText(const QPlainTextEdit *edit)
{
    // The raw text keeps what the user typed (no-break spaces included);
    // paragraph and line separators are the editor's own line breaks.
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    // Comes last, when every kind of break is already a single LF, so each becomes exactly one CR
    // LF. A text stored with lone CR or LF breaks therefore comes back from the editor with CR LF.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// Joins several lambdas into one visitor, from which std::visit picks by the control's pointer
// type. A new control type in the variant does not compile until each such visitor has a lambda
// that accepts it.
template<class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

} // namespace

// The steps depend on one another: the trees come before their labels, the pages before the search
// for their controls, the controls before the scheme manager that works on them, and everything
// visible before the size is fixed.
TMainForm::TMainForm(Registry &registry, PageGenerator &generator, const VolumeSources &volumes,
                     QWidget *parent)
    : QWidget(parent)
    , m_generator(generator)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Galerix"));
    // CustomizeWindowHint drops the default decorations, leaving those named here: title, system
    // menu and close button, with none to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Qt sets this by default only for windows of the plain Window type, and this one has the
    // Dialog type.
    setAttribute(Qt::WA_QuitOnClose);

    DirTree1 = new TDirTree(volumes, this);
    DirTree1->setObjectName(QStringLiteral("DirTree1"));
    DirTree2 = new TDirTree(volumes, this);
    DirTree2->setObjectName(QStringLiteral("DirTree2"));
    mainform::buildLeftColumn(*this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // addTab takes over the page and so brings its controls under this window, where findChild can
    // reach them.
    PageControl1->addTab(mainform::buildHeaderPage(*this), QStringLiteral("Cabecera y Pie"));
    PageControl1->addTab(mainform::buildGroupPage(*this), QStringLiteral("Tags para Thumbnails"));
    PageControl1->addTab(mainform::buildDefinitionPage(*this), QStringLiteral("Definición de Tag"));
    PageControl1->addTab(mainform::buildGalleryPage(*this), QStringLiteral("Galería"));
    // Every page's tab stays in sight, in any font.
    PageControl1->setUsesScrollButtons(false);

    Button1 = mainform::makeButton(QStringLiteral("Button1"), QStringLiteral("&Generar"), this);
    // Only marks the button as the default one. This is a QWidget and not a QDialog, so Enter
    // itself is handled in keyPressEvent.
    Button1->setDefault(true);
    Button2 = mainform::makeButton(QStringLiteral("Button2"), QStringLiteral("&Cerrar"), this);

    auto *left = new QVBoxLayout;
    left->addWidget(Label16);
    left->addWidget(DirTree1, 1);
    left->addWidget(Label1);
    left->addWidget(DirTree2, 1);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("StatusLine"));
    // Messages are shown literally, even when a text contains something that looks like markup.
    statusLine->setTextFormat(Qt::PlainText);
    // A long message is cut rather than widening the window, whose size is fixed.
    statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLine, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *grid = new QGridLayout(this);
    // The left column spans both rows, while the tabs and the buttons share the right one.
    grid->addLayout(left, 0, 0, 2, 1);
    grid->addWidget(PageControl1, 0, 1);
    grid->addLayout(buttons, 1, 1);
    // The columns share the width two to three: of 1000 pixels, 400 go to the trees and 600 to the
    // tabs, unless a minimum size needs more.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    findSettingControls();
    findFieldControls();
    // The window is passed three times because it plays three parts for the manager, which works
    // on it through the functions at the end of this file. The field map is filled first so that
    // those functions find their controls.
    m_schemes = std::make_unique<SchemeManager>(registry, *this, *this, *this);
    // Ahead of loaded() below, so that an error while a tree reads its volumes already has an
    // onError to go to.
    connectHandlers();
    m_generateRun = std::make_unique<GenerateRun>(
        this, generator,
        GenerateRun::Handlers{[this](OutputLines page) { showPage(std::move(page)); },
                              [this](PageSet pages) { showPageSet(std::move(pages)); },
                              [this](const QString &status) { statusLine->setText(status); }});
    mainform::orderTabStops(*this);
    // Taken once the layout is complete; later texts have to fit the size found here.
    setFixedSize(sizeHint());

    // Both trees have their settings: read the volumes and select the start directories.
    DirTree1->loaded();
    DirTree2->loaded();
}

void TMainForm::setPictureWork(PictureWork work)
{
    m_generateRun->setPictureWork(std::move(work));
}

TMainForm::~TMainForm()
{
    // Waits for the work to stop while all members still exist. The run's handlers refer to this
    // window, so none may come after this point.
    m_generateRun->stop();
}

void TMainForm::connectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // Only a pick by the user loads a scheme, never a change made by the program.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // A tree hands over its error as an exception pointer. Rethrowing it inside guarded treats it
    // just like an exception thrown by a button's handler.
    for (TDirTree *tree : {DirTree1, DirTree2})
        tree->onError
            = [this](std::exception_ptr error) { guarded(this, [&] { std::rethrow_exception(error); }); };
}

// The settings' controls are made from their rows; the members keep the
// names the window has always had.
void TMainForm::findSettingControls()
{
    // T follows from the member's type, so both the name and the class have to match. The names
    // are those the field table gave to makeSettingControl; one changed there must be changed here
    // too.
    const auto child = [this]<class T>(T *&member, const char *name) {
        member = findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(member);
    };
    child(label17, "Label17");
    child(ThumbSize, "ThumbSize");
    child(label18, "Label18");
    child(ThumbFolder, "ThumbFolder");
    child(label19, "Label19");
    child(PictureTypes, "PictureTypes");
    child(label20, "Label20");
    child(Order, "Order");
    // No label goes with this one: it is a Flag, whose check box carries its own text.
    child(Reverse, "Reverse");
    child(label21, "Label21");
    child(CaptionSources, "CaptionSources");
    child(label22, "Label22");
    child(AlbumDepth, "AlbumDepth");
    child(label23, "Label23");
    child(PageSize, "PageSize");
}

void TMainForm::findFieldControls()
{
    // A row without its control, or with one of another kind, stays out:
    // the window's tests go over every row.
    for (const SchemeField &field : SchemeFieldTable) {
        // Needs the pages to be in the window already. If nothing has the name, control is null,
        // every cast below gives null as well, and the field gets no entry.
        auto *control = findChild<QWidget *>(field.control.toString());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(control))
            m_fieldControls.insert(field.name, edit);
        else if (auto *line = qobject_cast<QLineEdit *>(control))
            m_fieldControls.insert(field.name, line);
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            m_fieldControls.insert(field.name, spin);
        else if (auto *dirTree = qobject_cast<TDirTree *>(control))
            m_fieldControls.insert(field.name, dirTree);
        else if (auto *list = qobject_cast<QComboBox *>(control))
            m_fieldControls.insert(field.name, list);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            m_fieldControls.insert(field.name, box);
    }
}

void TMainForm::FormCreate()
{
    // Separate from the constructor, which leaves the stored schemes unread.
    guarded(this, [this] { m_schemes->LoadTags(); });
}

void TMainForm::FormShow()
{
    PageControl1->setCurrentWidget(TabSheet1);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // The tab the user was on then stays in front.
    if (event->spontaneous())
        return;
    // Centred on the first show only. A later show by the program leaves the window where the user
    // put it, but still goes back to the first tab.
    if (!m_placed) {
        m_placed = true;
        centreOnScreen(this);
    }
    FormShow();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program at once, whatever else is open.
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        m_generateRun->stop(); // no page is shown after the window has gone
        QCoreApplication::quit();
    }
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the window only when the focused control left them: the
    // multi-line editors keep Enter for their line breaks.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button of this window gets the click, otherwise «Generar» does: Enter on
        // «Cerrar» closes the window, Enter in a line edit starts a run.
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        (focused && isAncestorOf(focused) ? focused : Button1)->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::Button1Click()
{
    guarded(this, [this] {
        // One page at a time: a click that slips past the progress dialog
        // neither stores the scheme nor starts another run.
        if (m_generateRun->isRunning())
            return;
        statusLine->clear();
        // Throws at the first setting refused, which skips the storing and the run below.
        checkSettings();
        // Comes before the check of the directories, so the scheme is stored even when the run is
        // then refused for want of a selection.
        m_schemes->saveBeforeGenerate();
        const QString examined = DirTree2->SelectedPath();
        const QString base = DirTree1->SelectedPath();
        // The base tree is asked first and the second check is skipped if it fails, so at most one
        // message appears.
        if (!checkSelected(base, Label16) || !checkSelected(examined, Label1))
            return;
        if (!m_resultForm)
            return;
        // The run receives the templates as values collected here, on the window's thread, because
        // the work itself must not touch the controls.
        m_generateRun->start(templates(), base, examined);
    });
}

void TMainForm::showPage(OutputLines page)
{
    // m_resultForm needs no check here or in showPageSet, since Button1Click starts no run without
    // it.
    m_resultForm->outputLines() = std::move(page);
    m_resultForm->ShowResult();
    // For a single page the problems are read from the generator; a set brings its own along.
    reportPictureProblems(m_generator.problems(), m_generator.linksLeaveBase());
}

void TMainForm::showPageSet(PageSet pages)
{
    // The result window counts pages and albums; the pictures are the run's to tell.
    const QString status = setStatus(pages);
    // Copied, like the flag and the status text, before pages is moved into the result window,
    // after which it must not be read.
    const std::vector<PictureProblem> problems = pages.problems;
    const bool linksLeaveBase = pages.linksLeaveBase;
    m_resultForm->ShowPageSet(std::move(pages));
    if (m_resultForm->showsPageSet())
        m_resultForm->statusText->setText(status);
    reportPictureProblems(problems, linksLeaveBase);
}

void TMainForm::reportPictureProblems(const std::vector<PictureProblem> &problems, bool linksLeaveBase)
{
    QStringList messages;
    for (const PictureProblem &problem : problems)
        messages.append(problem.message);
    // Both calls are made after every result, with an empty list or text when there is nothing to
    // tell.
    m_resultForm->showPictureProblems(messages);
    m_resultForm->showLinkWarning(
        linksLeaveBase ? msg::linksLeaveBase().arg(m_generator.state().RelativePrefix) : QString());
}

// A stored setting the page run refuses would refuse every later run of the
// scheme, the command line's too: it is told, with its control at hand,
// before anything is stored.
void TMainForm::checkSettings()
{
    // Collected on the first call and kept for the later ones.
    static const std::vector<const SchemeField *> checked = checkedSchemeFields();
    for (const SchemeField *field : checked) {
        try {
            field->check(value(*field));
        } catch (const Error &) {
            // The control is brought up before the error is passed on, so it is already in view
            // when guarded in Button1Click gets the exception.
            showFieldControl(*field);
            throw;
        }
    }
}

void TMainForm::showFieldControl(const SchemeField &field)
{
    QWidget *control = fieldControl(field);
    // Turns to the tab that holds the control, at any depth, before giving it the focus. A tree
    // lies on no tab, so for a tree the current tab stays.
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (PageControl1->widget(i)->isAncestorOf(control))
            PageControl1->setCurrentIndex(i);
    }
    control->setFocus();
    // Texts and numbers are selected whole, so that typing replaces the refused value; the other
    // kinds have nothing to select.
    std::visit(Overloaded{[](QPlainTextEdit *edit) { edit->selectAll(); },
                          [](QLineEdit *line) { line->selectAll(); },
                          [](QSpinBox *spin) { spin->selectAll(); }, [](TDirTree *) {}, [](QComboBox *) {},
                          [](QCheckBox *) {}},
               m_fieldControls.value(field.name));
}

bool TMainForm::checkSelected(const QString &path, const QLabel *treeLabel)
{
    if (path != NoSelectedPath)
        return true;
    // The message quotes the tree's label without its colon: "Directorio base:" appears as
    // «Directorio base».
    QString caption = treeLabel->text();
    caption.remove(u':');
    showMessage(chooseDirectoryMessage().arg(caption.trimmed()));
    return false;
}

void TMainForm::Button2Click()
{
    // Goes through closeEvent, so the button also stops a run and quits the program.
    close();
}

void TMainForm::Button3Click()
{
    guarded(this, [this] { m_schemes->Button3Click(); });
}

void TMainForm::Button4Click()
{
    guarded(this, [this] { m_schemes->Button4Click(); });
}

void TMainForm::ComboBox1Change()
{
    guarded(this, [this] { m_schemes->ComboBox1Change(); });
}

TemplateSet TMainForm::templates() const
{
    return currentTemplates(*this);
}

QWidget *TMainForm::fieldControl(const SchemeField &field) const
{
    const auto found = m_fieldControls.constFind(field.name);
    if (found == m_fieldControls.constEnd())
        return nullptr;
    // The stated return type turns every kind of pointer into a QWidget pointer, as std::visit
    // needs one result type for all.
    return std::visit([](auto *control) -> QWidget * { return control; }, *found);
}

QString TMainForm::value(const SchemeField &field) const
{
    Q_ASSERT(m_fieldControls.contains(field.name));
    // Gives the form in which a value is stored, not what is on the screen: a list gives its
    // item's word rather than the caption, a spin box its number even when it shows a special
    // text, and a check box one of its two words or the unknown text it holds.
    return std::visit(Overloaded{[](const QPlainTextEdit *edit) { return fromEditorText(edit); },
                                 [](const QLineEdit *line) { return line->text(); },
                                 [](const QSpinBox *spin) { return QString::number(spin->value()); },
                                 [](const TDirTree *dirTree) { return dirTree->SelectedPath(); },
                                 [](const QComboBox *list) { return list->currentData().toString(); },
                                 [&](const QCheckBox *box) { return flagValue(box, field); }},
                      m_fieldControls.value(field.name));
}

void TMainForm::setValue(const SchemeField &field, const QString &text)
{
    Q_ASSERT(m_fieldControls.contains(field.name));
    // The reverse of value. Text that is no number becomes 0 in a spin box, which then keeps to
    // its range: with a minimum of 1 it shows 1. Unknown words are kept by selectWord and setFlag,
    // so value returns them unchanged.
    std::visit(Overloaded{[&](QPlainTextEdit *edit) { edit->setPlainText(toEditorText(text)); },
                          [&](QLineEdit *line) { line->setText(text); },
                          [&](QSpinBox *spin) { spin->setValue(text.toInt()); },
                          [&](TDirTree *dirTree) { dirTree->SelectPath(text); },
                          [&](QComboBox *list) { selectWord(list, text); },
                          [&](QCheckBox *box) { setFlag(box, field, text); }},
               m_fieldControls.value(field.name));
}

TDirTree *TMainForm::tree(SchemeTree which) const
{
    // Any value other than Base means the examined tree.
    return which == SchemeTree::Base ? DirTree1 : DirTree2;
}

QString TMainForm::selectedPath(SchemeTree which) const
{
    return tree(which)->SelectedPath();
}

void TMainForm::selectPath(SchemeTree which, const QString &path)
{
    tree(which)->SelectPath(path);
}

int TMainForm::count() const
{
    return ComboBox1->count();
}

QString TMainForm::itemText(int index) const
{
    return ComboBox1->itemText(index);
}

void TMainForm::addItem(const QString &text)
{
    // A new item never takes the selection, not even in an empty list.
    const int selected = ComboBox1->currentIndex();
    ComboBox1->addItem(text);
    // Qt selects the first item added to an empty list. There selected is -1, and setting it again
    // leaves the list without a selection.
    ComboBox1->setCurrentIndex(selected);
}

void TMainForm::removeItem(int index)
{
    // If this was the selected item, Qt moves the selection to another. That does not emit
    // activated, so no scheme is loaded by it; the same holds for setCurrentIndex.
    ComboBox1->removeItem(index);
}

int TMainForm::currentIndex() const
{
    return ComboBox1->currentIndex();
}

void TMainForm::setCurrentIndex(int index)
{
    ComboBox1->setCurrentIndex(index);
}

std::optional<QString> TMainForm::askSchemeName()
{
    // Without a dialog, or when it ends in anything but Ok, there is no name, which the caller can
    // tell from a text that was confirmed.
    if (!m_nameDialog || m_nameDialog->showModal() != TGetStringDlg::Ok)
        return std::nullopt;
    return m_nameDialog->text();
}

void TMainForm::showMessage(const QString &text)
{
    // The qualifier is needed: this member hides the free function of the same name, which takes
    // the parent window as well.
    galerix::showMessage(this, text);
}

} // namespace galerix
