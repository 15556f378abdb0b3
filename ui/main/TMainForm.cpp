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
        return count == 1 ? one : many.arg(count);
    };
    return QStringLiteral("Conjunto de %1 en %2, con %3; el código es de solo lectura.")
        .arg(counted(qsizetype(set.pages.size()), QStringLiteral("1 página"), QStringLiteral("%1 páginas")),
             counted(set.albums, QStringLiteral("1 álbum"), QStringLiteral("%1 álbumes")),
             counted(set.pictures, QStringLiteral("1 foto"), QStringLiteral("%1 fotos")));
}

// Editors hold lines; the rest of the program speaks CR LF.
QString toEditorText(QString text)
{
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
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

QPlainTextEdit *makeEditor(const QString &name, bool scrolls, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    if (scrolls) {
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return edit;
}

QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QFrame *makeBevel(const QString &name, QWidget *parent)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

// A label above its editor, which takes its share of the page's height.
void addLabelledEditor(QVBoxLayout *page, QLabel *&label, const char *labelName, const QString &caption,
                       QPlainTextEdit *&edit, const char *editName)
{
    QWidget *parent = page->parentWidget();
    label = makeLabel(QString::fromLatin1(labelName), caption, parent);
    edit = makeEditor(QString::fromLatin1(editName), false, parent);
    label->setBuddy(edit);
    page->addWidget(label);
    page->addWidget(edit, 1);
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The controls Tab can reach in a layout, in the order they are placed.
void collectTabStops(const QLayout *layout, QList<QWidget *> &stops)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                stops.append(widget);
        } else if (const QLayout *inner = item->layout()) {
            collectTabStops(inner, stops);
        }
    }
}

template<class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

} // namespace

TMainForm::TMainForm(Registry &registry, PageGenerator &generator, const VolumeSources &volumes,
                     QWidget *parent)
    : QWidget(parent)
    , m_generator(generator)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Galerix"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose);

    DirTree1 = new TDirTree(volumes, this);
    DirTree1->setObjectName(QStringLiteral("DirTree1"));
    DirTree2 = new TDirTree(volumes, this);
    DirTree2->setObjectName(QStringLiteral("DirTree2"));
    buildLeftColumn();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildHeaderPage(), QStringLiteral("Cabecera y Pie"));
    PageControl1->addTab(buildGroupPage(), QStringLiteral("Tags para Thumbnails"));
    PageControl1->addTab(buildDefinitionPage(), QStringLiteral("Definición de Tag"));
    PageControl1->addTab(buildGalleryPage(), QStringLiteral("Galería"));
    // Every page's tab stays in sight, in any font.
    PageControl1->setUsesScrollButtons(false);

    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("&Generar"), this);
    Button1->setDefault(true);
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("&Cerrar"), this);

    auto *left = new QVBoxLayout;
    left->addWidget(Label16);
    left->addWidget(DirTree1, 1);
    left->addWidget(Label1);
    left->addWidget(DirTree2, 1);

    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("StatusLine"));
    statusLine->setTextFormat(Qt::PlainText);
    // A long message is cut rather than widening the window, whose size is fixed.
    statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLine, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0, 2, 1);
    grid->addWidget(PageControl1, 0, 1);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    findSettingControls();
    findFieldControls();
    m_schemes = std::make_unique<SchemeManager>(registry, *this, *this, *this);
    connectHandlers();
    m_generateRun = std::make_unique<GenerateRun>(
        this, generator,
        GenerateRun::Handlers{[this](OutputLines page) { showPage(std::move(page)); },
                              [this](PageSet pages) { showPageSet(std::move(pages)); },
                              [this](const QString &status) { statusLine->setText(status); }});
    orderTabStops();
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
    m_generateRun->stop();
}

void TMainForm::buildLeftColumn()
{
    Label16 = makeLabel(QStringLiteral("Label16"), QStringLiteral("Directorio base:"), this);
    Label16->setBuddy(DirTree1);
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Directorio para Examinar:"), this);
    Label1->setBuddy(DirTree2);

    // The base directory may be any directory; the examined one lists plain
    // directories, hidden and system ones included, and goes below trash folders.
    DirTree1->setDirTypes({dtReadOnly, dtHidden, dtSystem, dtArchive, dtNormal, dtAll});
    DirTree1->setGoBelowRecycleBin(false);
    DirTree2->setDirTypes({dtNormal, dtAll});
    DirTree2->setGoBelowRecycleBin(true);
    for (TDirTree *tree : {DirTree1, DirTree2}) {
        tree->setReadOnStart(true);
        tree->setFastLoad(false);
        tree->setDriveTypes(AllDriveTypes);
        tree->setHideSelection(false);
        tree->setMinimumSize(240, 180);
    }
    DirTree1->setInitialDirectory(QStringLiteral("/"));
    // Any start serves for the examined tree: the stored scheme replaces it.
    DirTree2->setInitialDirectory(QString());
}

QWidget *TMainForm::buildHeaderPage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("Tag de Comienzo:"), TabSheet1);
    StartBody = makeEditor(QStringLiteral("StartBody"), true, TabSheet1);
    Label5 = makeLabel(QStringLiteral("Label5"), QStringLiteral("Tag del Final:"), TabSheet1);
    EndBody = makeEditor(QStringLiteral("EndBody"), true, TabSheet1);
    Label14 = makeLabel(QStringLiteral("Label14"), QStringLiteral("Variables Permitidas: $TIME, $DATE"),
                        TabSheet1);
    Label14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label14->setWordWrap(true);
    QFrame *bevel = makeBevel(QStringLiteral("Bevel1"), TabSheet1);
    Label15 = makeLabel(QStringLiteral("Label15"), QStringLiteral("Esquema: "), TabSheet1);
    ComboBox1 = new QComboBox(TabSheet1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(14);
    Label15->setBuddy(ComboBox1);
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("&Nuevo"), TabSheet1);
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("&Eliminar"), TabSheet1);

    auto *schemeRow = new QHBoxLayout;
    schemeRow->addWidget(ComboBox1, 1);
    schemeRow->addWidget(Button3);
    schemeRow->addWidget(Button4);

    auto *page = new QVBoxLayout(TabSheet1);
    page->addWidget(Label4);
    page->addWidget(StartBody, 1);
    page->addWidget(Label5);
    page->addWidget(EndBody, 1);
    page->addWidget(Label14);
    page->addWidget(bevel);
    page->addWidget(Label15);
    page->addLayout(schemeRow);
    return TabSheet1;
}

QWidget *TMainForm::buildGroupPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *page = new QVBoxLayout(TabSheet2);
    addLabelledEditor(page, Label6, "Label6", QStringLiteral("Tag Inicio de Grupo 1"), StartGroup1,
                      "StartGroup1");
    addLabelledEditor(page, Label3, "Label3", QStringLiteral("Tag Final de Grupo 1"), EndGroup1, "EndGroup1");
    addLabelledEditor(page, Label8, "Label8", QStringLiteral("Tag entre Thumbnails"), MiddleThumbnail,
                      "MiddleThumbnail");
    addLabelledEditor(page, Label13, "Label13", QStringLiteral("Tag Inicio de Grupo 2"), StartGroup2,
                      "StartGroup2");
    addLabelledEditor(page, Label7, "Label7", QStringLiteral("Tag Final de Grupo 2"), EndGroup2, "EndGroup2");

    // The group size sits under its label, beneath the templates, as it always has.
    const SettingControl group = makeSettingControl(*findSchemeField(u"Group"), TabSheet2);
    Label2 = group.label;
    GroupCant = static_cast<QSpinBox *>(group.control);
    GroupCant->setValue(0); // until a scheme loads, as the window of old
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(GroupCant);
    groupRow->addStretch(1);
    page->addWidget(Label2);
    page->addLayout(groupRow);
    auto *grid = new QGridLayout;
    placeSettings(grid, SettingTab::Thumbnails, TabSheet2);
    grid->setColumnStretch(1, 1);
    page->addLayout(grid);
    return TabSheet2;
}

QWidget *TMainForm::buildDefinitionPage()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    Label9 = makeLabel(QStringLiteral("Label9"), QStringLiteral("String de Definición Pares"), TabSheet3);
    DefTextPairs = makeEditor(QStringLiteral("DefTextPairs"), true, TabSheet3);
    Label9->setBuddy(DefTextPairs);
    Label12 = makeLabel(QStringLiteral("Label12"), QStringLiteral("String de Definición Nones"), TabSheet3);
    DefTextNones = makeEditor(QStringLiteral("DefTextNones"), true, TabSheet3);
    Label12->setBuddy(DefTextNones);
    label27 = makeLabel(QStringLiteral("Label27"), QStringLiteral("String de Definición Álbumes"), TabSheet3);
    DefTextAlbum = makeEditor(QStringLiteral("DefTextAlbum"), true, TabSheet3);
    DefTextAlbum->setToolTip(
        QStringLiteral("La entrada de cada subcarpeta que es un álbum (pestaña Galería)."));
    label27->setBuddy(DefTextAlbum);
    Label10 = makeLabel(QStringLiteral("Label10"),
                        QStringLiteral("Corresponde a un string con el texto a poner en el thumbnail "
                                       "Las claves válidas son $FILE, $NAME, $SIZE, $DATE, $TIME, "
                                       "$NUMB, $KSIZE, $WIDTH, $HEIGHT, $TAKEN, $THUMB, $TWIDTH, "
                                       "$THEIGHT, $CAPTION, $ALT, $KIND. En los álbumes: $FILE, $NAME, "
                                       "$TITLE, $CAPTION, $ALT, $THUMB, $TWIDTH, $THEIGHT, $COUNT, $KIND, "
                                       "$NUMB. Con álbumes o páginas, la cabecera y el pie admiten además "
                                       "$TITLE, $CAPTION, $PAGE, $LASTPAGE, $UP, $PREV y $NEXT."),
                        TabSheet3);
    // Three editors share what the other pages leave: their size hints
    // would make the fixed window taller than any other page needs.
    for (QPlainTextEdit *edit : {DefTextPairs, DefTextNones, DefTextAlbum}) {
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        edit->setMinimumHeight(edit->minimumSizeHint().height() + edit->fontMetrics().lineSpacing());
    }
    Label10->setWordWrap(true);
    // Its long list wraps to the width the other pages give, rather than widening the window.
    Label10->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label10->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *page = new QVBoxLayout(TabSheet3);
    page->addWidget(Label9);
    page->addWidget(DefTextPairs, 1);
    page->addWidget(Label12);
    page->addWidget(DefTextNones, 1);
    page->addWidget(label27);
    page->addWidget(DefTextAlbum, 1);
    page->addWidget(Label10);
    return TabSheet3;
}

QWidget *TMainForm::buildGalleryPage()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    auto *grid = new QGridLayout;
    placeSettings(grid, SettingTab::Gallery, TabSheet4);
    // Above the albums' settings, apart from the page's own.
    grid->addWidget(makeBevel(QStringLiteral("Bevel2"), TabSheet4), findSchemeField(u"AlbumDepth")->line - 1,
                    0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *page = new QVBoxLayout(TabSheet4);
    page->addLayout(grid);
    buildLinkRows(page);
    return TabSheet4;
}

void TMainForm::buildLinkRows(QVBoxLayout *page)
{
    // The links are one line each as given, but may grow: a multi-line
    // editor that wraps, with the header's line breaks.
    const auto addLink = [&](QLabel *&label, const char *labelName, const QString &caption,
                             QPlainTextEdit *&edit, const char *editName, const QString &hint) {
        addLabelledEditor(page, label, labelName, caption, edit, editName);
        edit->setToolTip(hint);
    };
    addLink(label24, "Label24", QStringLiteral("Enlace &arriba ($UP)"), LinkUp, "LinkUp",
            QStringLiteral("El enlace al álbum que contiene este; $FILE su página, $TITLE su título."));
    addLink(label25, "Label25", QStringLiteral("Enlace a la página an&terior ($PREV)"), LinkPrev, "LinkPrev",
            QStringLiteral("$FILE: la página anterior del mismo álbum; $TITLE: el título del álbum."));
    addLink(label26, "Label26", QStringLiteral("Enlace a la página &siguiente ($NEXT)"), LinkNext, "LinkNext",
            QStringLiteral("$FILE: la página siguiente del mismo álbum; $TITLE: el título del álbum."));
}

void TMainForm::connectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // Only a pick by the user loads a scheme, never a change made by the program.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    for (TDirTree *tree : {DirTree1, DirTree2})
        tree->onError
            = [this](std::exception_ptr error) { guarded(this, [&] { std::rethrow_exception(error); }); };
}

void TMainForm::orderTabStops()
{
    QWidget::setTabOrder(DirTree1, Button1);
    QWidget::setTabOrder(Button1, PageControl1);
    QWidget::setTabOrder(PageControl1, Button2);
    QWidget::setTabOrder(Button2, DirTree2);
    // Within a page, Tab follows the controls as they are placed, top to
    // bottom; the thumbnail page does not show its fields in store order.
    for (const QWidget *page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4}) {
        QList<QWidget *> stops;
        collectTabStops(page->layout(), stops);
        for (qsizetype i = 1; i < stops.size(); ++i)
            QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

// The settings' controls are made from their rows; the members keep the
// names the window has always had.
void TMainForm::findSettingControls()
{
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
    guarded(this, [this] { m_schemes->LoadTags(); });
}

void TMainForm::FormShow()
{
    PageControl1->setCurrentWidget(TabSheet1);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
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
        checkSettings();
        m_schemes->saveBeforeGenerate();
        const QString examined = DirTree2->SelectedPath();
        const QString base = DirTree1->SelectedPath();
        if (!checkSelected(base, Label16) || !checkSelected(examined, Label1))
            return;
        if (!m_resultForm)
            return;
        m_generateRun->start(templates(), base, examined);
    });
}

void TMainForm::showPage(OutputLines page)
{
    m_resultForm->outputLines() = std::move(page);
    m_resultForm->ShowResult();
    reportPictureProblems(m_generator.problems(), m_generator.linksLeaveBase());
}

void TMainForm::showPageSet(PageSet pages)
{
    // The result window counts pages and albums; the pictures are the run's to tell.
    const QString status = setStatus(pages);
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
    m_resultForm->showPictureProblems(messages);
    m_resultForm->showLinkWarning(
        linksLeaveBase ? msg::linksLeaveBase().arg(m_generator.state().RelativePrefix) : QString());
}

// A stored setting the page run refuses would refuse every later run of the
// scheme, the command line's too: it is told, with its control at hand,
// before anything is stored.
void TMainForm::checkSettings()
{
    static const std::vector<const SchemeField *> checked = checkedSchemeFields();
    for (const SchemeField *field : checked) {
        try {
            field->check(value(*field));
        } catch (const Error &) {
            showFieldControl(*field);
            throw;
        }
    }
}

void TMainForm::showFieldControl(const SchemeField &field)
{
    QWidget *control = fieldControl(field);
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (PageControl1->widget(i)->isAncestorOf(control))
            PageControl1->setCurrentIndex(i);
    }
    control->setFocus();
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
    QString caption = treeLabel->text();
    caption.remove(u':');
    showMessage(chooseDirectoryMessage().arg(caption.trimmed()));
    return false;
}

void TMainForm::Button2Click()
{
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
    return std::visit([](auto *control) -> QWidget * { return control; }, *found);
}

QString TMainForm::value(const SchemeField &field) const
{
    Q_ASSERT(m_fieldControls.contains(field.name));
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
    ComboBox1->setCurrentIndex(selected);
}

void TMainForm::removeItem(int index)
{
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
    if (!m_nameDialog || m_nameDialog->showModal() != TGetStringDlg::Ok)
        return std::nullopt;
    return m_nameDialog->text();
}

void TMainForm::showMessage(const QString &text)
{
    galerix::showMessage(this, text);
}

} // namespace galerix
