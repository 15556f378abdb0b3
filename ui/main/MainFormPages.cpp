/*
 * Builds the controls of the main window's left column and of its four tab pages, and stores each
 * in the form's members for TMainForm to use. A page builder makes its controls, puts them in the
 * page's layout and returns a page without a parent, which the form then adds to its tab widget.
 * Object names matter as much as pointers, since TMainForm looks up many controls by name
 * afterwards. buildLeftColumn needs both directory trees to exist already, and orderTabStops comes
 * last, when the buttons and all pages are in the window.
 */
#include "ui/main/MainFormPages.h"

#include "dirtree/DirTree.h"
#include "schemes/SchemeFieldTable.h"
#include "ui/main/SettingControls.h"
#include "ui/main/TMainForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace galerix::mainform {

namespace {

// With scrolls the text is never wrapped and both scroll bars stay in view, so a line of a
// template looks as long as it is. Without it the text wraps to the editor's width and no bar
// takes room, which suits the small editors that share a page.
QPlainTextEdit *makeEditor(const QString &name, bool scrolls, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    // Otherwise Tab would type a tab character and the keyboard could not leave the editor along
    // the order orderTabStops sets.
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
    // The layout must already be installed on its page, since the label and editor get their
    // parent from it.
    QWidget *parent = page->parentWidget();
    label = makeLabel(QString::fromLatin1(labelName), caption, parent);
    edit = makeEditor(QString::fromLatin1(editName), false, parent);
    // With a buddy, an & in the caption becomes a shortcut that moves the focus to the editor;
    // without one QLabel would show the & itself.
    label->setBuddy(edit);
    page->addWidget(label);
    page->addWidget(edit, 1);
}

// The controls Tab can reach in a layout, in the order they are placed.
void collectTabStops(const QLayout *layout, QList<QWidget *> &stops)
{
    // Items are visited in the order they were added, and an inner layout is walked where it
    // stands among them. A stretch or spacer is neither widget nor layout and is passed over. A
    // widget's own children are not looked into.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            // Focus policies are sets of bits, so the Tab bit is tested alone: StrongFocus and
            // WheelFocus include it and pass, while ClickFocus and the NoFocus of labels and
            // bevels do not.
            if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                stops.append(widget);
        } else if (const QLayout *inner = item->layout()) {
            collectTabStops(inner, stops);
        }
    }
}

void buildLinkRows(TMainForm &form, QVBoxLayout *page)
{
    // The links are one line each as given, but may grow: a multi-line
    // editor that wraps, with the header's line breaks.
    const auto addLink = [&](QLabel *&label, const char *labelName, const QString &caption,
                             QPlainTextEdit *&edit, const char *editName, const QString &hint) {
        // Must come before the tooltip, because this call is what sets edit. The references are to
        // the form's own members, so the new controls end up there.
        addLabelledEditor(page, label, labelName, caption, edit, editName);
        edit->setToolTip(hint);
    };
    addLink(form.label24, "Label24", QStringLiteral("Enlace &arriba ($UP)"), form.LinkUp, "LinkUp",
            QStringLiteral("El enlace al álbum que contiene este; $FILE su página, $TITLE su título."));
    addLink(form.label25, "Label25", QStringLiteral("Enlace a la página an&terior ($PREV)"), form.LinkPrev,
            "LinkPrev",
            QStringLiteral("$FILE: la página anterior del mismo álbum; $TITLE: el título del álbum."));
    addLink(form.label26, "Label26", QStringLiteral("Enlace a la página &siguiente ($NEXT)"), form.LinkNext,
            "LinkNext",
            QStringLiteral("$FILE: la página siguiente del mismo álbum; $TITLE: el título del álbum."));
}

} // namespace

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

void buildLeftColumn(TMainForm &form)
{
    // Only the labels are made here; the trees exist already, as the buddies need them. TMainForm
    // places all four in its layout.
    form.Label16 = makeLabel(QStringLiteral("Label16"), QStringLiteral("Directorio base:"), &form);
    form.Label16->setBuddy(form.DirTree1);
    form.Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Directorio para Examinar:"), &form);
    form.Label1->setBuddy(form.DirTree2);

    // The base directory may be any directory; the examined one lists plain
    // directories, hidden and system ones included, and goes below trash folders.
    form.DirTree1->setDirTypes({dtReadOnly, dtHidden, dtSystem, dtArchive, dtNormal, dtAll});
    form.DirTree1->setGoBelowRecycleBin(false);
    form.DirTree2->setDirTypes({dtNormal, dtAll});
    form.DirTree2->setGoBelowRecycleBin(true);
    // What both trees have in common. All of it has to be set before the form calls loaded() on
    // them at the end of its constructor, which is when they read the volumes.
    for (TDirTree *tree : {form.DirTree1, form.DirTree2}) {
        tree->setReadOnStart(true);
        tree->setFastLoad(false);
        tree->setDriveTypes(AllDriveTypes);
        tree->setHideSelection(false);
        tree->setMinimumSize(240, 180);
    }
    form.DirTree1->setInitialDirectory(QStringLiteral("/"));
    // Any start serves for the examined tree: the stored scheme replaces it.
    form.DirTree2->setInitialDirectory(QString());
}

QWidget *buildHeaderPage(TMainForm &form)
{
    // The page has no parent yet: the tab widget takes it over in addTab, and the page's controls
    // go along as its children.
    form.TabSheet1 = new QWidget;
    form.TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    form.Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("Tag de Comienzo:"), form.TabSheet1);
    form.StartBody = makeEditor(QStringLiteral("StartBody"), true, form.TabSheet1);
    form.Label5 = makeLabel(QStringLiteral("Label5"), QStringLiteral("Tag del Final:"), form.TabSheet1);
    form.EndBody = makeEditor(QStringLiteral("EndBody"), true, form.TabSheet1);
    form.Label14 = makeLabel(QStringLiteral("Label14"), QStringLiteral("Variables Permitidas: $TIME, $DATE"),
                             form.TabSheet1);
    form.Label14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form.Label14->setWordWrap(true);
    QFrame *bevel = makeBevel(QStringLiteral("Bevel1"), form.TabSheet1);
    form.Label15 = makeLabel(QStringLiteral("Label15"), QStringLiteral("Esquema: "), form.TabSheet1);
    form.ComboBox1 = new QComboBox(form.TabSheet1);
    form.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The user can only pick from this list, not type into it; items come and go through the
    // form's addItem and removeItem.
    form.ComboBox1->setEditable(false);
    form.ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // The width asked for comes from the 14 characters below rather than from the longest scheme
    // name, so a long name does not widen the window.
    form.ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    form.ComboBox1->setMinimumContentsLength(14);
    form.Label15->setBuddy(form.ComboBox1);
    form.Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("&Nuevo"), form.TabSheet1);
    form.Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("&Eliminar"), form.TabSheet1);

    auto *schemeRow = new QHBoxLayout;
    schemeRow->addWidget(form.ComboBox1, 1);
    schemeRow->addWidget(form.Button3);
    schemeRow->addWidget(form.Button4);

    // The order of adding, not the order of making, decides both the look and the Tab order. Here
    // orderTabStops finds StartBody, EndBody, ComboBox1, Button3 and Button4, the last three
    // through the inner row.
    auto *page = new QVBoxLayout(form.TabSheet1);
    page->addWidget(form.Label4);
    page->addWidget(form.StartBody, 1);
    page->addWidget(form.Label5);
    page->addWidget(form.EndBody, 1);
    page->addWidget(form.Label14);
    page->addWidget(bevel);
    page->addWidget(form.Label15);
    page->addLayout(schemeRow);
    return form.TabSheet1;
}

QWidget *buildGroupPage(TMainForm &form)
{
    form.TabSheet2 = new QWidget;
    form.TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // Made before the controls, unlike on the header page, because addLabelledEditor asks the
    // layout for its page.
    auto *page = new QVBoxLayout(form.TabSheet2);
    addLabelledEditor(page, form.Label6, "Label6", QStringLiteral("Tag Inicio de Grupo 1"), form.StartGroup1,
                      "StartGroup1");
    addLabelledEditor(page, form.Label3, "Label3", QStringLiteral("Tag Final de Grupo 1"), form.EndGroup1,
                      "EndGroup1");
    addLabelledEditor(page, form.Label8, "Label8", QStringLiteral("Tag entre Thumbnails"),
                      form.MiddleThumbnail, "MiddleThumbnail");
    addLabelledEditor(page, form.Label13, "Label13", QStringLiteral("Tag Inicio de Grupo 2"),
                      form.StartGroup2, "StartGroup2");
    addLabelledEditor(page, form.Label7, "Label7", QStringLiteral("Tag Final de Grupo 2"), form.EndGroup2,
                      "EndGroup2");

    // The group size sits under its label, beneath the templates, as it always has.
    const SettingControl group = makeSettingControl(*findSchemeField(u"Group"), form.TabSheet2);
    form.Label2 = group.label;
    // The cast holds only while the Group row is of the Number kind, for which makeSettingControl
    // makes a QSpinBox. A change of kind in the field table has to be matched here.
    form.GroupCant = static_cast<QSpinBox *>(group.control);
    form.GroupCant->setValue(0); // until a scheme loads, as the window of old
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(form.GroupCant);
    // The stretch takes the rest of the row, so the spin box keeps its natural width at the left.
    groupRow->addStretch(1);
    page->addWidget(form.Label2);
    page->addLayout(groupRow);
    auto *grid = new QGridLayout;
    // Makes the controls as well as placing them. They are not stored in members here:
    // TMainForm::findSettingControls finds them later by object name.
    placeSettings(grid, SettingTab::Thumbnails, form.TabSheet2);
    grid->setColumnStretch(1, 1);
    page->addLayout(grid);
    return form.TabSheet2;
}

QWidget *buildDefinitionPage(TMainForm &form)
{
    form.TabSheet3 = new QWidget;
    form.TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    form.Label9
        = makeLabel(QStringLiteral("Label9"), QStringLiteral("String de Definición Pares"), form.TabSheet3);
    // Definitions keep their long lines unwrapped, so these editors are made with scroll bars
    // instead of through addLabelledEditor.
    form.DefTextPairs = makeEditor(QStringLiteral("DefTextPairs"), true, form.TabSheet3);
    form.Label9->setBuddy(form.DefTextPairs);
    form.Label12
        = makeLabel(QStringLiteral("Label12"), QStringLiteral("String de Definición Nones"), form.TabSheet3);
    form.DefTextNones = makeEditor(QStringLiteral("DefTextNones"), true, form.TabSheet3);
    form.Label12->setBuddy(form.DefTextNones);
    form.label27 = makeLabel(QStringLiteral("Label27"), QStringLiteral("String de Definición Álbumes"),
                             form.TabSheet3);
    form.DefTextAlbum = makeEditor(QStringLiteral("DefTextAlbum"), true, form.TabSheet3);
    form.DefTextAlbum->setToolTip(
        QStringLiteral("La entrada de cada subcarpeta que es un álbum (pestaña Galería)."));
    form.label27->setBuddy(form.DefTextAlbum);
    form.Label10
        = makeLabel(QStringLiteral("Label10"),
                    QStringLiteral("Corresponde a un string con el texto a poner en el thumbnail "
                                   "Las claves válidas son $FILE, $NAME, $SIZE, $DATE, $TIME, "
                                   "$NUMB, $KSIZE, $WIDTH, $HEIGHT, $TAKEN, $THUMB, $TWIDTH, "
                                   "$THEIGHT, $CAPTION, $ALT, $KIND. En los álbumes: $FILE, $NAME, "
                                   "$TITLE, $CAPTION, $ALT, $THUMB, $TWIDTH, $THEIGHT, $COUNT, $KIND, "
                                   "$NUMB. Con álbumes o páginas, la cabecera y el pie admiten además "
                                   "$TITLE, $CAPTION, $PAGE, $LASTPAGE, $UP, $PREV y $NEXT."),
                    form.TabSheet3);
    // Three editors share what the other pages leave: their size hints
    // would make the fixed window taller than any other page needs.
    for (QPlainTextEdit *edit : {form.DefTextPairs, form.DefTextNones, form.DefTextAlbum}) {
        // Ignored makes the layout disregard the height hint, and the minimum set next is then the
        // only height each editor insists on.
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        // One text line above the smallest usable size: with a hint of 70 and a line spacing of
        // 16, each editor asks for 86 pixels and the three together for 258.
        edit->setMinimumHeight(edit->minimumSizeHint().height() + edit->fontMetrics().lineSpacing());
    }
    form.Label10->setWordWrap(true);
    // Its long list wraps to the width the other pages give, rather than widening the window.
    form.Label10->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    form.Label10->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *page = new QVBoxLayout(form.TabSheet3);
    page->addWidget(form.Label9);
    page->addWidget(form.DefTextPairs, 1);
    page->addWidget(form.Label12);
    page->addWidget(form.DefTextNones, 1);
    page->addWidget(form.label27);
    page->addWidget(form.DefTextAlbum, 1);
    page->addWidget(form.Label10);
    return form.TabSheet3;
}

QWidget *buildGalleryPage(TMainForm &form)
{
    form.TabSheet4 = new QWidget;
    form.TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    auto *grid = new QGridLayout;
    // Each setting goes to the grid row its field's line gives. The separator below takes the row
    // just before AlbumDepth, across both columns: if that line is 6, it lies in row 5. The row
    // has to stay free of other settings on this tab.
    placeSettings(grid, SettingTab::Gallery, form.TabSheet4);
    // Above the albums' settings, apart from the page's own.
    grid->addWidget(makeBevel(QStringLiteral("Bevel2"), form.TabSheet4),
                    findSchemeField(u"AlbumDepth")->line - 1, 0, 1, 2);
    // Spare width goes to the controls, and the label column stays as narrow as its captions
    // allow.
    grid->setColumnStretch(1, 1);

    auto *page = new QVBoxLayout(form.TabSheet4);
    page->addLayout(grid);
    // The layout is already installed on TabSheet4, as addLabelledEditor requires. The three link
    // editors have a stretch of 1 and the grid has none, so the editors share the spare height
    // below it.
    buildLinkRows(form, page);
    return form.TabSheet4;
}

// Each call puts its second widget right after its first, so the calls form a chain and their
// order matters. The widgets must all be in one window by now, which for the pages means after
// addTab.
void orderTabStops(TMainForm &form)
{
    QWidget::setTabOrder(form.DirTree1, form.Button1);
    QWidget::setTabOrder(form.Button1, form.PageControl1);
    QWidget::setTabOrder(form.PageControl1, form.Button2);
    QWidget::setTabOrder(form.Button2, form.DirTree2);
    // Within a page, Tab follows the controls as they are placed, top to
    // bottom; the thumbnail page does not show its fields in store order.
    for (const QWidget *page : {form.TabSheet1, form.TabSheet2, form.TabSheet3, form.TabSheet4}) {
        QList<QWidget *> stops;
        collectTabStops(page->layout(), stops);
        // Links neighbours only: stops A, B, C give A to B, then B to C. Starting at 1 with a
        // signed index, a page with one stop or none makes no call.
        for (qsizetype i = 1; i < stops.size(); ++i)
            QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

} // namespace galerix::mainform
