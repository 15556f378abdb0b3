/*
 * Runs the main window together with its result window and name dialog over a fake home folder and
 * a store file. The fixture's start() builds them; a test then fills editors and tree paths, calls
 * the click handlers, and reads back the page, the store and the captured errors and messages.
 * Pages are made on a pool thread behind a progress dialog, so tests wait for that dialog to go
 * before judging the outcome, and often replace the picture work with a function that blocks,
 * fails or answers at once. A restart is imitated by resetting form, result and registry, in that
 * order, and calling start() again.
 */
#include "ui/main/TMainForm.h"

#include "app/OpenStore.h"
#include "dirtree/DirTree.h"
#include "generator/PageGenerator.h"
#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMessages.h"
#include "schemes/SchemeStore.h"
#include "tests/shared/FakeVolumes.h"
#include "tests/shared/ReadOnlyFolder.h"
#include "tests/shared/ScopedEnv.h"
#include "ui/dlg/TGetStringDlg.h"
#include "ui/result/TResultForm.h"
#include "ui/support/ErrorReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace galerix::test {
namespace {

// The made page breaks its lines this way, although the editors hold bare line feeds.
constexpr auto CrLf = "\r\n";

// Picture work that holds on until it is cancelled, as a large folder would,
// then finishes the picture at hand and ends as `end` says.
struct BlockingWork
{
    // Counted on entry, so a test can wait until the work has really begun before it cancels. It
    // is not set back between runs: a test that runs the work twice compares with the count taken
    // before the click. Atomic, like the flags below, because the worker writes it while the
    // test's thread reads it.
    std::atomic_int calls{0};
    // Tells a real cancel from the time limit, which ends the waiting loop as well.
    std::atomic_bool sawCancel{false};
    // Set after the closing pause and just before `end` runs, so whoever finds it false came back
    // before the work was over.
    std::atomic_bool ended{false};

    // The function returned captures `this`, so the object must outlive every run of it. An `end`
    // that throws decides how the run finishes; one that returns gives an empty result with no
    // facts at all.
    TMainForm::PictureWork work(std::function<void()> end = [] { throw Cancelled(); })
    {
        return [this, end](const PictureWorkRequest &request,
                           const std::vector<const FileRecord *> &) -> PictureWorkResult {
            ++calls;
            // Keeps a lost cancel from hanging the whole test program: after 30 seconds the loop
            // gives up and sawCancel stays false, which the test then reports.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!request.cancelled() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawCancel = request.cancelled();
            // Makes winding down take noticeable time. Without it, a window that failed to wait
            // for its work could still find `ended` true by luck.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ended = true;
            end();
            return {};
        };
    }
};

// The application's font for one test; the one before it comes back after.
class ScopedApplicationFont
{
public:
    ScopedApplicationFont() = default;
    // A copy would set the font back a second time, at the end of its own life.
    ScopedApplicationFont(const ScopedApplicationFont &) = delete;
    ScopedApplicationFont &operator=(const ScopedApplicationFont &) = delete;
    ~ScopedApplicationFont() { QApplication::setFont(m_before); }

    // The font of before in that size; 0: the font of before.
    void setPixelSize(int pixels)
    {
        // Starts from the saved font, not from the current one, so sizes set one after another do
        // not build on each other and 0 really brings the first font back.
        QFont font = m_before;
        if (pixels > 0)
            font.setPixelSize(pixels);
        QApplication::setFont(font);
    }

private:
    // Read when the object is made, so the object has to exist before the test changes the font.
    const QFont m_before = QApplication::font();
};

// The program's windows as start-up makes them, over a fake machine whose home
// holds no pictures folder, and a store of their own.
class MainFormTest : public ::testing::Test
{
protected:
    // Members are set up in the order of their declaration: `fake` first, since both environment
    // variables point into folders it makes, and the two lists before the presenters that append
    // to them. With the presenters in place, errors and messages are collected for the test and
    // open no box that would wait for a user.
    MainFormTest()
        : home("HOME", fake.home().toUtf8())
        , config("XDG_CONFIG_HOME", fake.dir(QStringLiteral("config")).toUtf8())
        , presenters([this](QWidget *, const QString &text) { errors.append(text); },
                     [this](QWidget *, const QString &text) { messages.append(text); })
    {
        // Fixes how numbers and dates are written, so the expected texts do not depend on the
        // machine's language.
        QLocale::setDefault(QLocale::c());
    }

    // Opens the store as start-up does, unless the test brings its own.
    void start(std::unique_ptr<Registry> store = nullptr)
    {
        registry = store ? std::move(store) : std::make_unique<Registry>(Registry::defaultDatabasePath());
        // The form works on this registry by reference. Whoever replaces the registry must destroy
        // the form first.
        form = std::make_unique<TMainForm>(*registry, generator, fake.sources());
        // Called before the result window and the name dialog are attached. What goes wrong while
        // the stored scheme is loaded is already in `errors` when start() returns.
        form->FormCreate();
        result = std::make_unique<TResultForm>(HtmlViewFactory{});
        // Looks at `form` when it is called, not now, so it must not be called between
        // form.reset() and the next start().
        result->setBasePathSource([this] { return form->selectedPath(SchemeTree::Base); });
        form->setResultForm(result.get());
        dialog = std::make_unique<TGetStringDlg>();
        form->setNameDialog(dialog.get());
    }

    // The name dialog answers with name, or is cancelled when name is empty.
    void answerNameDialog(const QString &name)
    {
        // The name is captured by value because the runner stays in the dialog after this function
        // returns, and answers each later "&Nuevo" until another one is set.
        dialog->setModalRunner([name](TGetStringDlg &dlg) {
            dlg.setText(name);
            return name.isEmpty() ? int(TGetStringDlg::Cancel) : int(TGetStringDlg::Ok);
        });
    }

    QString stored(QStringView scheme, QStringView section, QStringView name)
    {
        return registry->readString(layout::schemeKey(scheme) + u'\\' + section.toString(), name,
                                    QStringLiteral("<none>"));
    }

    // A base directory web/ with the pictures in web/Fotos/.
    void makeGallery()
    {
        // The closing slash matters: selectedPath() gives directories with one, so tests can
        // compare the two directly.
        base = fake.dir(QStringLiteral("home/web")) + u'/';
        examined = fake.dir(QStringLiteral("home/web/Fotos")) + u'/';
        // The files are no real pictures. That is enough for templates that ask only for names,
        // links and sizes, and for tests that put their own picture work in place.
        fake.file(QStringLiteral("home/web/Fotos/b.gif"), "12345");
        fake.file(QStringLiteral("home/web/Fotos/a.jpg"));
        // The upper-case ending shows that picture types are matched in any letter case.
        fake.file(QStringLiteral("home/web/Fotos/c.GIF"));
        // Must never reach a page or a count: the gallery has three pictures, not four.
        fake.file(QStringLiteral("home/web/Fotos/notes.txt"));
    }

    // The progress dialog of the picture work, once it has shown itself; nullptr if it never does.
    QProgressDialog *shownProgress()
    {
        // Looks the dialog up anew on each call, because every run has a dialog of its own and a
        // pointer kept from an earlier one would dangle. It exists before it is visible, so both
        // are asked for.
        const auto shown = [this]() -> QProgressDialog * {
            auto *progress = form->findChild<QProgressDialog *>(QStringLiteral("PictureProgress"));
            return progress && progress->isVisible() ? progress : nullptr;
        };
        // The wait handles events, so the dialog is looked up once more afterwards; it may have
        // gone in between, and the caller then gets nullptr.
        return QTest::qWaitFor([&] { return shown() != nullptr; }, 20000) ? shown() : nullptr;
    }

    // Whether the picture work of a click has ended; its dialog goes with it.
    bool pictureWorkEnds()
    {
        // The wait runs the event loop, through which the end of the work reaches the window. It
        // succeeds at once when there is no dialog, so it also serves after a click that was
        // refused and started nothing. After 20 seconds it gives false.
        return QTest::qWaitFor(
            [this] { return !form->findChild<QProgressDialog *>(QStringLiteral("PictureProgress")); }, 20000);
    }

    // "&Generar", and the end of what it started: the page is made off the window's thread.
    void generate()
    {
        form->Button1Click();
        // A failed ASSERT leaves only this function; the calling test goes on to its own checks.
        ASSERT_TRUE(pictureWorkEnds());
    }

    // Templates that want thumbnails, so "&Generar" reads the pictures.
    void setThumbnailTemplates()
    {
        // Call makeGallery() and start() first: the paths come from `base` and `examined`, which
        // are empty until then, and the editors belong to the form.
        setSimpleTemplates();
        // Replaces only the definition for the first, third, fifth picture and so on. The second
        // one keeps "N:$NAME" and a size, so the page of three pictures holds two image tags.
        form->DefTextPairs->setPlainText(QStringLiteral("<img src=\"$THUMB\" width=\"$TWIDTH\">"));
        form->selectPath(SchemeTree::Base, base);
        form->selectPath(SchemeTree::Examined, examined);
    }

    // Templates that need nothing read from inside the pictures. "P:" and "N:" show on the page
    // which of the two definitions a picture was written with.
    void setSimpleTemplates()
    {
        form->StartBody->setPlainText(QStringLiteral("<body>"));
        form->EndBody->setPlainText(QStringLiteral("</body>"));
        form->MiddleThumbnail->setPlainText(QStringLiteral("<hr>"));
        form->DefTextPairs->setPlainText(QStringLiteral("P:$FILE"));
        form->DefTextNones->setPlainText(QStringLiteral("N:$NAME\n$SIZE"));
        // Differs from the 1 the box starts with, so finding 0 in the store proves that it was
        // saved.
        form->GroupCant->setValue(0);
    }

    FakeVolumes fake{false};
    ScopedEnv home;
    ScopedEnv config;
    QStringList errors;
    QStringList messages;
    ScopedPresenters presenters;
    // One generator serves each form that start() builds, so it is declared before the form and
    // outlives it.
    PageGenerator generator;
    BlockingWork blocking; // outlives the window, which waits for its work
    // Destroyed in reverse order: dialog, result window, form, and the registry last, since the
    // form works on it.
    std::unique_ptr<Registry> registry;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TResultForm> result;
    std::unique_ptr<TGetStringDlg> dialog;
    QString base;
    QString examined;
};

// An empty store must give a usable window without an error and without writing any setting.
TEST_F(MainFormTest, StartsWithTheDefaultsOnAnEmptyStore)
{
    start();
    form->show();

    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    for (QPlainTextEdit *edit : {form->StartBody, form->EndBody, form->StartGroup1, form->EndGroup1,
                                 form->StartGroup2, form->EndGroup2, form->MiddleThumbnail})
        EXPECT_TRUE(edit->toPlainText().isEmpty()) << qPrintable(edit->objectName());
    EXPECT_EQ(form->GroupCant->value(), 1);
    const QString definition = layout::DefaultDefinition.toString();
    EXPECT_EQ(form->DefTextPairs->toPlainText(), definition);
    EXPECT_EQ(form->DefTextNones->toPlainText(), definition);
    // No pictures folder in the fake home: both trees start at home.
    EXPECT_EQ(form->selectedPath(SchemeTree::Base), fake.home() + u'/');
    EXPECT_EQ(form->selectedPath(SchemeTree::Examined), fake.home() + u'/');
    EXPECT_EQ(form->ComboBox1->count(), 0);
    // No item chosen stands for the default scheme, which is not in the list.
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_FALSE(result->isVisible());

    // Only the root and an empty list key until the first generation.
    EXPECT_TRUE(registry->keyExists(layout::listKey()));
    EXPECT_TRUE(registry->values(layout::listKey()).isEmpty());
    EXPECT_FALSE(registry->keyExists(layout::schemeKey(u"") + QStringLiteral("\\Tags")));
}

TEST_F(MainFormTest, ControlsCarryTheirCaptionsAndLimits)
{
    start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Galerix"));
    EXPECT_EQ(form->Button1->text(), QStringLiteral("&Generar"));
    EXPECT_EQ(form->Button2->text(), QStringLiteral("&Cerrar"));
    EXPECT_EQ(form->Button3->text(), QStringLiteral("&Nuevo"));
    EXPECT_EQ(form->Button4->text(), QStringLiteral("&Eliminar"));
    EXPECT_EQ(form->PageControl1->count(), 4);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Cabecera y Pie"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("Tags para Thumbnails"));
    EXPECT_EQ(form->PageControl1->tabText(2), QStringLiteral("Definición de Tag"));
    EXPECT_EQ(form->PageControl1->tabText(3), QStringLiteral("Galería"));
    EXPECT_FALSE(form->ComboBox1->isEditable());
    EXPECT_EQ(form->GroupCant->minimum(), 0);
    EXPECT_EQ(form->GroupCant->maximum(), 100);
    // With wrapping on, one step up from 100 would land on 0.
    EXPECT_FALSE(form->GroupCant->wrapping());
    EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed size

    // The arrows stop at the bounds.
    form->GroupCant->setValue(100);
    form->GroupCant->stepUp();
    EXPECT_EQ(form->GroupCant->value(), 100);
    form->GroupCant->setValue(0);
    form->GroupCant->stepDown();
    EXPECT_EQ(form->GroupCant->value(), 0);
}

// Walks the whole table, so a field added there without a matching control fails here under its
// own name.
TEST_F(MainFormTest, EveryFieldHasAControlOfItsKind)
{
    start();
    for (const SchemeField &field : SchemeFieldTable) {
        SCOPED_TRACE(field.name.toString().toStdString());
        QWidget *control = form->fieldControl(field);
        ASSERT_NE(control, nullptr);
        // The row names its control, and other code and tests find controls by that name.
        EXPECT_EQ(control->objectName(), field.control);
        EXPECT_TRUE(form->isAncestorOf(control));
        // There is no default branch: a new kind of field passes this part unchecked until it gets
        // a case.
        switch (field.kind) {
        case FieldKind::Template:
        case FieldKind::Definition: EXPECT_NE(qobject_cast<QPlainTextEdit *>(control), nullptr); break;
        case FieldKind::Line: EXPECT_NE(qobject_cast<QLineEdit *>(control), nullptr); break;
        case FieldKind::Number: EXPECT_NE(qobject_cast<QSpinBox *>(control), nullptr); break;
        // Asking for the type would not be enough here, since swapped trees would still pass; the
        // control must be the very tree the row stands for.
        case FieldKind::Directory:
            EXPECT_EQ(control, field.tree == SchemeTree::Base ? form->DirTree1 : form->DirTree2);
            break;
        case FieldKind::Choice: EXPECT_NE(qobject_cast<QComboBox *>(control), nullptr); break;
        case FieldKind::Flag: EXPECT_NE(qobject_cast<QCheckBox *>(control), nullptr); break;
        }
    }
}

// A setting's row is all the window needs: its control, label, tooltip,
// range or items, and its place on its tab come from the row.
TEST_F(MainFormTest, EverySettingsControlIsMadeFromItsRow)
{
    start();
    // The pages that take controls from rows. A row on any other tab finds no page below and fails
    // there, until its page is added here.
    const QMap<SettingTab, QWidget *> tabs{{SettingTab::Thumbnails, form->TabSheet2},
                                           {SettingTab::Gallery, form->TabSheet4}};
    for (const SchemeField &field : SchemeFieldTable) {
        // These kinds are left out; the others must match their row in label, hint and, where they
        // have them, range or items.
        if (field.kind == FieldKind::Template || field.kind == FieldKind::Definition
            || field.kind == FieldKind::Directory)
            continue;
        SCOPED_TRACE(field.name.toString().toStdString());
        QWidget *control = form->fieldControl(field);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->toolTip(), field.hint);
        QWidget *label = control;
        // A check box carries its label itself. The other kinds have a separate label, which must
        // name the control as its buddy or Alt with its letter would lead nowhere.
        if (field.kind == FieldKind::Flag) {
            EXPECT_EQ(qobject_cast<QCheckBox *>(control)->text(), field.label);
        } else {
            auto *caption = form->findChild<QLabel *>(field.labelName.toString());
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->text(), field.label);
            EXPECT_EQ(caption->buddy(), control);
            label = caption;
        }
        // The special text is what a spin box shows in place of its minimum, as "todas" for a
        // PageSize of 0.
        if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            EXPECT_EQ(spin->minimum(), field.minimum);
            EXPECT_EQ(spin->maximum(), field.maximum);
            EXPECT_EQ(spin->specialValueText(), field.minimumText);
        }
        if (auto *list = qobject_cast<QComboBox *>(control)) {
            // Has to stop the test on a mismatch, because the loop below indexes the row's words
            // and captions by the list's own count.
            ASSERT_EQ(std::size_t(list->count()), field.words.size());
            for (int i = 0; i < list->count(); ++i) {
                EXPECT_EQ(list->itemText(i), field.captions[i]);
                // The caption is what the user reads and the word is what the store holds; the
                // item keeps the word as its data.
                EXPECT_EQ(list->itemData(i).toString(), field.words[i]);
            }
        }
        // Such a row has no place on a tab, so only the checks above apply to it.
        if (field.tab == SettingTab::None)
            continue;
        // On its tab's grid, at its line: the label on the left, the control on the right.
        QWidget *page = tabs.value(field.tab);
        ASSERT_TRUE(page && page->isAncestorOf(control));
        const auto *grid = page->findChild<QGridLayout *>();
        ASSERT_NE(grid, nullptr);
        const auto placeOf = [&](QWidget *widget) {
            int row = -1, column = -1, rows = 0, columns = 0;
            // A widget that is not on the grid gives index -1 and keeps the place (-1, -1), which
            // matches no row and column expected below.
            const int index = grid->indexOf(widget);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair(row, column);
        };
        EXPECT_EQ(placeOf(control), std::pair(field.line, 1));
        // For a check box label and control are one widget, already checked in column 1.
        if (label != control) {
            EXPECT_EQ(placeOf(label), std::pair(field.line, 0));
        }
    }
}

// Sends every field once around: control, store under the name "Fotos", other values in the
// controls, and back from the store. A field forgotten on either way shows up by name.
TEST_F(MainFormTest, EveryFieldComesBackFromTheStore)
{
    makeGallery();
    start();
    // For every field a value it does not hold at start.
    const auto sample = [this](const SchemeField &field) {
        const QString name = field.name.toString();
        switch (field.kind) {
        case FieldKind::Template:
        // Holds CR LF and an empty line, since the editors work with bare line feeds and the
        // breaks must come back as they were.
        case FieldKind::Definition: return QStringLiteral("uno %1\r\n\r\ndos").arg(name);
        case FieldKind::Line: return QStringLiteral("línea %1").arg(name);
        case FieldKind::Number:
            return QString::number(qobject_cast<QSpinBox *>(form->fieldControl(field))->maximum());
        case FieldKind::Choice:
        case FieldKind::Flag: return field.words.back().toString();
        // Leaves the switch for the return below, which picks the directory by the field's tree.
        case FieldKind::Directory: break;
        }
        return field.tree == SchemeTree::Base ? base : examined;
    };
    for (const SchemeField &field : SchemeFieldTable)
        form->setValue(field, sample(field));

    // The form is the store's other side: saving reads the controls through it, and loading writes
    // them.
    SchemeStore store(*registry, *form);
    store.SaveTagsInFolder(QStringLiteral("Fotos"));
    // The default scheme has nothing stored, so loading it puts the defaults back into the
    // controls. Without this step the last loop would find the samples still standing there and
    // prove nothing.
    store.LoadTagsFromFolder(QString());
    for (const SchemeField &field : SchemeFieldTable) {
        SCOPED_TRACE(field.name.toString().toStdString());
        EXPECT_EQ(stored(u"Fotos", field.section, field.name), sample(field));
        // Confirms that the sample is really gone from the control before it is loaded again.
        EXPECT_NE(form->value(field), sample(field));
    }
    store.LoadTagsFromFolder(QStringLiteral("Fotos"));
    for (const SchemeField &field : SchemeFieldTable)
        EXPECT_EQ(form->value(field), sample(field)) << qPrintable(field.name.toString());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// Every control Tab can reach, in the order of the window's focus chain: the
// base tree and "&Generar", the tabs, each page's controls from top to
// bottom, then "&Cerrar" and the examined tree.
TEST_F(MainFormTest, TabGoesThroughTheControlsInTheirOrder)
{
    start();
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it is back at the form.
    for (QWidget *w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain()) {
        // A widget with a focus proxy hands its focus on and is left out. One without a name
        // appears under its class name, so a stray widget can be told from the failure text.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
            chain.append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName());
    }
    // The tab bar and its two scroll buttons are made by Qt and carry Qt's own names, so this list
    // also follows the inside of QTabWidget.
    EXPECT_EQ(chain.join(u' '),
              QStringLiteral("DirTree1 Button1 qt_tabwidget_tabbar ScrollLeftButton ScrollRightButton "
                             "StartBody EndBody ComboBox1 Button3 Button4 "
                             "StartGroup1 EndGroup1 MiddleThumbnail StartGroup2 EndGroup2 GroupCant "
                             "ThumbSize ThumbFolder PictureTypes "
                             "DefTextPairs DefTextNones DefTextAlbum "
                             "Order Reverse CaptionSources AlbumDepth PageSize LinkUp LinkPrev LinkNext "
                             "Button2 DirTree2"));
}

// The plain run from end to end: the click stores the scheme, and the page appears once the work
// is over.
TEST_F(MainFormTest, GenerateStoresTheSchemeAndShowsThePage)
{
    makeGallery();
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);

    generate();

    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // The gif pass comes first and gives b.gif and c.GIF, then the jpg pass gives a.jpg. The
    // definitions take turns, P, N, P, with the middle template between pictures; c.GIF is an
    // empty file, hence "0". The empty last entry makes the page end with a line break.
    const QString expected = QStringList{QStringLiteral("<!-- Generado por Galerix -->"),
                                         QStringLiteral("<body>"),
                                         QStringLiteral("P:Fotos/b.gif"),
                                         QStringLiteral("<hr>"),
                                         QStringLiteral("N:c.GIF"),
                                         QStringLiteral("0"),
                                         QStringLiteral("<hr>"),
                                         QStringLiteral("P:Fotos/a.jpg"),
                                         QStringLiteral("</body>"),
                                         QString()}
                                 .join(QLatin1String(CrLf));
    EXPECT_EQ(result->editorText(), expected);
    EXPECT_TRUE(result->isVisible());

    // The scheme reached the store, line breaks as CR LF, paths as selected.
    EXPECT_EQ(stored(u"", u"Tags", u"StartBody"), QStringLiteral("<body>"));
    EXPECT_EQ(stored(u"", u"Tags", u"Group"), QStringLiteral("0"));
    EXPECT_EQ(stored(u"", u"DefText", u"DefTextNones"), QStringLiteral("N:$NAME\r\n$SIZE"));
    EXPECT_EQ(stored(u"", u"Options", u"StartPath"), base);
    EXPECT_EQ(stored(u"", u"Options", u"StartPath2"), examined);

    // The same inputs give the same page.
    generate();
    EXPECT_EQ(result->editorText(), expected);
}

// Checks the three thumbnail settings at their defaults, then changed, and then with one value
// that is refused.
TEST_F(MainFormTest, ThumbnailSettingsAreStoredWithTheScheme)
{
    makeGallery();
    start();
    EXPECT_EQ(form->ThumbSize->value(), 200);
    EXPECT_EQ(form->ThumbSize->minimum(), 16);
    EXPECT_EQ(form->ThumbSize->maximum(), 2000);
    EXPECT_EQ(form->ThumbFolder->text(), QStringLiteral("miniaturas"));
    EXPECT_EQ(form->PictureTypes->text(), QStringLiteral("gif jpg"));
    EXPECT_EQ(form->ThumbSize->parentWidget(), form->TabSheet2);

    setSimpleTemplates();
    // Both definitions are made alike so that the order of the names is all that can differ.
    form->DefTextPairs->setPlainText(QStringLiteral("$NAME"));
    form->DefTextNones->setPlainText(QStringLiteral("$NAME"));
    form->ThumbSize->setValue(320);
    form->ThumbFolder->setText(QStringLiteral("img/mini"));
    form->PictureTypes->setText(QStringLiteral("jpg gif"));
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    generate();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(stored(u"", u"Tags", u"ThumbSize"), QStringLiteral("320"));
    EXPECT_EQ(stored(u"", u"Tags", u"ThumbFolder"), QStringLiteral("img/mini"));
    EXPECT_EQ(stored(u"", u"Tags", u"PictureTypes"), QStringLiteral("jpg gif"));
    // The passes in the order typed: the jpg pass first.
    EXPECT_TRUE(result->editorText().contains(QStringLiteral("<body>\r\na.jpg\r\n<hr>\r\nb.gif")))
        << qPrintable(result->editorText());

    // An unknown type is told, and the page is not shown again.
    result->hide();
    form->PictureTypes->setText(QStringLiteral("jpg bmp"));
    generate();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("«bmp»"))) << qPrintable(errors.front());
    EXPECT_FALSE(result->isVisible());
}

// A refused value must hold back the whole scheme, the good edits of the same click included, and
// bring its own tab forward.
TEST_F(MainFormTest, ARefusedSettingIsNeverStoredAndItsControlIsAtHand)
{
    makeGallery();
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    // Puts a good scheme into the store, against which the refused clicks are compared.
    generate();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    result->hide();

    struct Case
    {
        QLineEdit *control;
        QString value, told;
    };
    // The single blank is told as it stands, "« »": it is neither trimmed away nor replaced by the
    // default folder.
    for (const Case &bad : {Case{form->ThumbFolder, QStringLiteral("../fuera"), QStringLiteral("«../fuera»")},
                            Case{form->ThumbFolder, QStringLiteral(" "), QStringLiteral("« »")},
                            Case{form->PictureTypes, QStringLiteral("jpg bmp"), QStringLiteral("«bmp»")}}) {
        SCOPED_TRACE(bad.value.toStdString());
        errors.clear();
        // Leaves the tab of the bad control, so finding that tab in front later shows that the
        // window itself brought it there.
        form->PageControl1->setCurrentIndex(0);
        // A valid edit made along with the bad one. It must not reach the store either.
        form->DefTextPairs->setPlainText(QStringLiteral("changed:$NAME"));
        bad.control->setText(bad.value);
        generate();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(bad.told)) << qPrintable(errors.front());
        EXPECT_FALSE(result->isVisible());
        // Nothing of this click reached the store, so the next start and the command line find the
        // scheme as it was.
        EXPECT_EQ(stored(u"", u"Tags", u"ThumbFolder"), QStringLiteral("miniaturas"));
        EXPECT_EQ(stored(u"", u"Tags", u"PictureTypes"), QStringLiteral("gif jpg"));
        EXPECT_EQ(stored(u"", u"DefText", u"DefTextPairs"), QStringLiteral("P:$FILE"));
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
        // Puts the good value back, so that each round has one wrong setting only.
        bad.control->setText(bad.control == form->ThumbFolder ? QStringLiteral("miniaturas")
                                                              : QStringLiteral("gif jpg"));
    }

    errors.clear();
    // Now that all is in order, the edit held back three times is stored at last.
    generate();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(stored(u"", u"DefText", u"DefTextPairs"), QStringLiteral("changed:$NAME"));
}

TEST_F(MainFormTest, OfTwoRefusedSettingsTheOneThePageRunRefusesFirstIsTold)
{
    makeGallery();
    start();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    form->ThumbFolder->setText(QStringLiteral("../fuera"));
    form->PictureTypes->setText(QStringLiteral("jpg bmp"));
    // The refusal comes within the click, before any work starts, so there is nothing to wait for.
    form->Button1Click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("«bmp»"))) << qPrintable(errors.front());
    // focusWidget() gives the child that last took the focus within the form, so this works on a
    // window that is not shown.
    EXPECT_EQ(form->focusWidget(), form->PictureTypes);
}

// Covers the tab's controls, their defaults, and their way through the store into a window made
// afterwards.
TEST_F(MainFormTest, TheGalleryTabHoldsTheGallerysSettings)
{
    makeGallery();
    start();
    EXPECT_EQ(form->PageControl1->widget(3), form->TabSheet4);
    EXPECT_EQ(form->TabSheet4->objectName(), QStringLiteral("TabSheet4"));
    for (QWidget *control :
         std::initializer_list<QWidget *>{form->Order, form->Reverse, form->CaptionSources})
        EXPECT_TRUE(form->TabSheet4->isAncestorOf(control)) << qPrintable(control->objectName());
    EXPECT_EQ(form->label20->buddy(), form->Order);
    EXPECT_EQ(form->label21->buddy(), form->CaptionSources);
    EXPECT_FALSE(form->Order->isEditable());
    QStringList captions, words;
    for (int i = 0; i < form->Order->count(); ++i) {
        captions.append(form->Order->itemText(i));
        words.append(form->Order->itemData(i).toString());
    }
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("Por tipos (como siempre)"), QStringLiteral("Por nombre"),
                           QStringLiteral("Por fecha de toma"), QStringLiteral("Por última modificación")}));
    EXPECT_EQ(words,
              QStringList({QStringLiteral("types"), QStringLiteral("name"), QStringLiteral("taken"),
                           QStringLiteral("changed")}));

    // An empty store gives the page of old.
    EXPECT_EQ(form->Order->currentIndex(), 0);
    EXPECT_FALSE(form->Reverse->isChecked());
    // The third state is kept for stored values the box does not know; the user must not reach it
    // by clicking.
    EXPECT_FALSE(form->Reverse->isTristate());
    EXPECT_EQ(form->CaptionSources->text(), QStringLiteral("txt xmp iptc exif"));

    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    // The third item, whose word in the store is "taken".
    form->Order->setCurrentIndex(2);
    form->Reverse->click();
    form->CaptionSources->setText(QStringLiteral("exif txt"));
    // The scheme is stored within the click itself, before the page is made on the other thread,
    // so the store can be read right away.
    form->Button1Click();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(stored(u"", u"Tags", u"Order"), QStringLiteral("taken"));
    EXPECT_EQ(stored(u"", u"Tags", u"Reverse"), QStringLiteral("1"));
    EXPECT_EQ(stored(u"", u"Tags", u"CaptionSources"), QStringLiteral("exif txt"));

    // The form goes first: its end stops the run begun above and waits for it, and it still works
    // on the registry, which therefore goes last.
    form.reset();
    result.reset();
    registry.reset();
    start();
    EXPECT_EQ(form->Order->currentText(), QStringLiteral("Por fecha de toma"));
    EXPECT_TRUE(form->Reverse->isChecked());
    EXPECT_EQ(form->CaptionSources->text(), QStringLiteral("exif txt"));
}

// Albums and pages: the two numbers and the links on the gallery's tab, the
// album's entry beside the other definitions; a stored scheme comes into
// them and goes back to the store as it was.
TEST_F(MainFormTest, AlbumSettingsComeFromTheSchemeAndGoBack)
{
    start();
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // An empty store: the page of old.
    EXPECT_EQ(form->AlbumDepth->value(), 0);
    EXPECT_EQ(form->PageSize->value(), 0);
    // The box holds 0 and shows its special text for it.
    EXPECT_EQ(form->PageSize->text(), QStringLiteral("todas"));
    EXPECT_EQ(form->LinkUp->toPlainText(), DefaultLinkUp.toString());
    EXPECT_EQ(form->LinkPrev->toPlainText(), DefaultLinkPrev.toString());
    EXPECT_EQ(form->LinkNext->toPlainText(), DefaultLinkNext.toString());
    EXPECT_EQ(form->DefTextAlbum->toPlainText(), DefaultAlbumDefinition.toString());
    EXPECT_EQ(form->AlbumDepth->minimum(), 0);
    EXPECT_EQ(form->AlbumDepth->maximum(), 32);
    EXPECT_EQ(form->PageSize->minimum(), 0);
    EXPECT_EQ(form->PageSize->maximum(), 100000);
    for (QWidget *control : std::initializer_list<QWidget *>{form->AlbumDepth, form->PageSize, form->LinkUp,
                                                             form->LinkPrev, form->LinkNext})
        EXPECT_TRUE(form->TabSheet4->isAncestorOf(control)) << qPrintable(control->objectName());
    EXPECT_TRUE(form->TabSheet3->isAncestorOf(form->DefTextAlbum));
    EXPECT_EQ(form->label22->buddy(), form->AlbumDepth);
    EXPECT_EQ(form->label23->buddy(), form->PageSize);
    EXPECT_EQ(form->label24->buddy(), form->LinkUp);
    EXPECT_EQ(form->label25->buddy(), form->LinkPrev);
    EXPECT_EQ(form->label26->buddy(), form->LinkNext);
    EXPECT_EQ(form->label27->buddy(), form->DefTextAlbum);
    // These keys have to be explained to the user in this label.
    for (const char *key : {"$COUNT", "$TITLE", "$PAGE", "$LASTPAGE", "$UP", "$PREV", "$NEXT"})
        EXPECT_TRUE(form->Label10->text().contains(QLatin1StringView(key))) << key;

    // Each row is followed through its three forms. LinkUp is stored with a bare line feed and
    // comes back with CR LF; DefTextAlbum has CR LF in the store and a line feed on screen. The
    // empty LinkPrev is a value of its own and must not turn into the default link.
    const struct
    {
        const char *section;
        const char *name;
        const char *stored;
        const char *shown; // by the control, as the user reads it
        const char *saved; // what going back gives, the stored value brought into range
    } cases[] = {
        {"Tags", "AlbumDepth", "2", "2", "2"},
        {"Tags", "PageSize", "60", "60", "60"},
        {"Tags", "LinkUp", "<a href=\"$FILE\" rel=\"up\">\n$TITLE</a>",
         "<a href=\"$FILE\" rel=\"up\">\n$TITLE</a>", "<a href=\"$FILE\" rel=\"up\">\r\n$TITLE</a>"},
        {"Tags", "LinkPrev", "", "", ""},
        {"Tags", "LinkNext", "<a href=\"$FILE\" rel=\"next\">Siguiente »</a>",
         "<a href=\"$FILE\" rel=\"next\">Siguiente »</a>", "<a href=\"$FILE\" rel=\"next\">Siguiente »</a>"},
        {"DefText", "DefTextAlbum", "<li>$TITLE\r\n($COUNT fotos)</li>", "<li>$TITLE\n($COUNT fotos)</li>",
         "<li>$TITLE\r\n($COUNT fotos)</li>"},
    };
    // Reads the spin box's text, not its number, because the special text counts too. Anything
    // else is taken to be a plain text editor, so a case of another kind needs its own branch
    // here.
    const auto shown = [this](const SchemeField &field) {
        QWidget *control = form->fieldControl(field);
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            return spin->text();
        return qobject_cast<QPlainTextEdit *>(control)->toPlainText();
    };
    // Written straight into the scheme's key, as if it had been there before the window.
    for (const auto &c : cases)
        registry->writeString(layout::schemeKey(u"Fotos") + u'\\' + QLatin1StringView(c.section),
                              QString::fromLatin1(c.name), QString::fromUtf8(c.stored));
    SchemeStore store(*registry, *form);
    store.LoadTagsFromFolder(QStringLiteral("Fotos"));
    // Saves into the default scheme. The values are read there below, so they cannot be the ones
    // written by hand under "Fotos".
    store.SaveTags();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Used without a check, so every name in the cases must be one of the table's.
        const SchemeField &field = *findSchemeField(QString::fromLatin1(c.name));
        EXPECT_EQ(shown(field), QString::fromUtf8(c.shown));
        EXPECT_EQ(stored(u"", field.section, field.name), QString::fromUtf8(c.saved));
    }
    // What the page run is given: the numbers as numbers, and the text with CR LF whatever the
    // editor holds.
    const TemplateSet templates = form->templates();
    EXPECT_EQ(templates.AlbumDepth, 2);
    EXPECT_EQ(templates.PageSize, 60);
    EXPECT_EQ(templates.DefTextAlbum, QStringLiteral("<li>$TITLE\r\n($COUNT fotos)</li>"));

    // Out of range or no number: the nearest bound, or the page of old.
    registry->writeString(layout::schemeKey(u"Fotos") + QStringLiteral("\\Tags"), u"AlbumDepth",
                          QStringLiteral("40"));
    registry->writeString(layout::schemeKey(u"Fotos") + QStringLiteral("\\Tags"), u"PageSize",
                          QStringLiteral("muchas"));
    // 40 lies above the maximum of 32 and is brought down to it; "muchas" is no number and gives
    // 0, shown as "todas". The controls held 2 and 60 before, so both results come from this load.
    store.LoadTagsFromFolder(QStringLiteral("Fotos"));
    EXPECT_EQ(form->AlbumDepth->value(), 32);
    EXPECT_EQ(form->PageSize->text(), QStringLiteral("todas"));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// Stored values the page run refuses (written by hand, or by a later
// version) are shown as stored and told at "&Generar", one at a time with
// their control at hand, and nothing is stored until they are put right.
TEST_F(MainFormTest, RefusedGallerySettingsAreShownAsStoredAndTold)
{
    makeGallery();
    {
        // Lives in a block of its own, so this connection to the store is closed before start()
        // opens the same file.
        Registry store(Registry::defaultDatabasePath());
        const QString tags = layout::schemeKey(u"") + QStringLiteral("\\Tags");
        store.writeString(tags, u"Order", QStringLiteral("fecha"));
        store.writeString(tags, u"Reverse", QStringLiteral("yes"));
        store.writeString(tags, u"CaptionSources", QStringLiteral("foto"));
    }
    start();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // The unknown word becomes an extra item, so the user sees what is stored and no known order
    // is chosen silently.
    EXPECT_EQ(form->Order->currentText(), QStringLiteral("«fecha» (desconocido)"));
    // The third state stands for a stored word that is neither of the flag's two.
    EXPECT_EQ(form->Reverse->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->CaptionSources->text(), QStringLiteral("foto"));
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);

    // One refused click: a single error naming the value, the right tab and control at hand, and
    // no page. The store must still hold "fecha" and no definition, even after the order has been
    // put right on screen, since nothing is written while any setting is wrong.
    const auto refused = [this](const QString &told, QWidget *control) {
        errors.clear();
        form->PageControl1->setCurrentIndex(0);
        generate();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(told)) << qPrintable(errors.front());
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet4);
        EXPECT_EQ(form->focusWidget(), control);
        EXPECT_FALSE(result->isVisible());
        EXPECT_EQ(stored(u"", u"Tags", u"Order"), QStringLiteral("fecha"));
        EXPECT_EQ(stored(u"", u"DefText", u"DefTextPairs"), QStringLiteral("<none>"));
    };
    // The three wrong values are told in a fixed order: order, reverse, caption sources. Each is
    // put right before the next click, or the same one would be told again.
    refused(QStringLiteral("«fecha»"), form->Order);
    form->Order->setCurrentIndex(1);
    refused(QStringLiteral("«yes»"), form->Reverse);
    form->Reverse->click(); // from the third state to checked, and two states from then on
    EXPECT_EQ(form->Reverse->checkState(), Qt::Checked);
    EXPECT_FALSE(form->Reverse->isTristate());
    refused(QStringLiteral("«foto»"), form->CaptionSources);
    // "none" is an accepted entry here, unlike "foto".
    form->CaptionSources->setText(QStringLiteral("none"));

    errors.clear();
    generate();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(stored(u"", u"Tags", u"Order"), QStringLiteral("name"));
    EXPECT_EQ(stored(u"", u"Tags", u"Reverse"), QStringLiteral("1"));
    EXPECT_EQ(stored(u"", u"Tags", u"CaptionSources"), QStringLiteral("none"));

    // A known word loaded after an unknown one leaves no unknown item behind.
    form->ComboBox1Change();
    EXPECT_EQ(form->Order->count(), 4);
}

// Alt with a letter reaches one control only, and a label's letter reaches
// the control it names.
TEST_F(MainFormTest, EveryMnemonicOfTheWindowIsItsOwn)
{
    start();
    // Maps each letter to whatever uses it, so a clash can name both owners.
    QMap<QChar, QString> seen;
    const auto take = [&seen](const QString &text, const QString &owner) {
        // Finds every "&" that has a character after it and moves on by two, so the pair "&&", a
        // written ampersand, is skipped as one. In "a&&b&C" the marks at 1 and 2 are passed over
        // and the one at 4 gives "c".
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] == u'&')
                continue;
            // Alt with a letter makes no difference between cases, so "&N" and "&n" would clash.
            const QChar key = text[i + 1].toLower();
            EXPECT_FALSE(seen.contains(key)) << qPrintable(owner) << " and " << qPrintable(seen.value(key));
            seen.insert(key, owner);
        }
    };
    // Labels on all tabs count, also on those not in front, so a letter may not be used again on
    // another tab.
    for (const QLabel *label : form->findChildren<QLabel *>()) {
        take(label->text(), label->objectName());
        if (label->text().contains(u'&')) {
            // A label cannot take the focus itself; without a buddy its letter would do nothing.
            EXPECT_NE(label->buddy(), nullptr) << qPrintable(label->objectName());
        }
    }
    for (const QAbstractButton *button : form->findChildren<QAbstractButton *>())
        take(button->text(), button->objectName());
    for (int i = 0; i < form->PageControl1->count(); ++i)
        take(form->PageControl1->tabText(i), form->PageControl1->tabText(i));
    // Makes sure that the scan found letters at all; an empty map would pass every check above.
    EXPECT_TRUE(seen.contains(u'o') && seen.contains(u'i') && seen.contains(u'f'));
}

// The window cannot be resized: its size must show every page's tab, whatever
// the font.
TEST_F(MainFormTest, EveryTabStaysInSightInALargeFont)
{
    ScopedApplicationFont font;
    // Set before start(), so that the window works out its one size with this font.
    font.setPixelSize(40);

    start();
    form->show();
    // Geometry is only worth reading once the window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QTabBar *bar = form->PageControl1->tabBar();
    ASSERT_EQ(bar->count(), 4);
    EXPECT_GE(bar->tabRect(3).right(), 300); // the font took
    // The bar's geometry is in the coordinates of the tab widget, so it can be held against that
    // widget's width.
    EXPECT_LE(bar->geometry().right(), form->PageControl1->width());
    // When there is no room for all tabs, Qt scrolls the bar, and the rectangle of a hidden tab
    // lies outside the bar's own.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << qPrintable(bar->tabText(i));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

// Every label and control of every page lies whole within its page at the
// window's one size, a wrapped label with all its lines, in the usual font
// and in a large one.
TEST_F(MainFormTest, EveryControlOfEveryPageStaysInSight)
{
    ScopedApplicationFont font;
    for (const int pixels : {0, 40}) {
        SCOPED_TRACE(pixels);
        font.setPixelSize(pixels);
        // The window is built anew for each font, because its size is fixed when it is made.
        form.reset();
        result.reset();
        registry.reset();
        start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        for (int i = 0; i < form->PageControl1->count(); ++i) {
            // Each page is brought to the front and its pending events handled before measuring,
            // so that its layout has been applied.
            form->PageControl1->setCurrentIndex(i);
            QWidget *page = form->PageControl1->widget(i);
            QApplication::processEvents();
            // Direct children only: their geometry is given in the page's coordinates, that of
            // deeper widgets is not.
            for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                SCOPED_TRACE(control->objectName().toStdString());
                const QSize needed = control->minimumSizeHint();
                // The height of a wrapped label depends on the width it got, so its least height
                // must be asked for that width. The other widgets have one fixed hint.
                const int height = control->hasHeightForWidth() ? control->heightForWidth(control->width())
                                                                : needed.height();
                EXPECT_TRUE(page->rect().contains(control->geometry()));
                EXPECT_GE(control->width(), needed.width());
                EXPECT_GE(control->height(), height);
            }
        }
    }
}

// First a run that is cancelled while it works, then one that finishes with a problem to tell,
// both in the same window.
TEST_F(MainFormTest, PictureWorkRunsBesideAProgressDialogThatCanCancel)
{
    makeGallery();
    start();
    setThumbnailTemplates();

    // The click returns at once; the window goes on while the work waits to be cancelled.
    form->setPictureWork(blocking.work());
    form->Button1Click();
    // Busy until the work has counted the pictures, which it tells through the event loop.
    auto *starting = form->findChild<QProgressDialog *>(QStringLiteral("PictureProgress"));
    // No event has been handled since the click, so the dialog must have been made by the click
    // itself.
    ASSERT_NE(starting, nullptr);
    EXPECT_EQ(starting->labelText(), QStringLiteral("Buscando las imágenes…"));
    QProgressDialog *progress = shownProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Galerix"));
    EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
    // The total is 3, because notes.txt is no picture.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return progress->labelText() == QStringLiteral("Haciendo las miniaturas: 0 de 3"); }, 20000))
        << qPrintable(progress->labelText());
    auto *cancelButton = progress->findChild<QPushButton *>();
    ASSERT_NE(cancelButton, nullptr);
    EXPECT_EQ(cancelButton->text(), QStringLiteral("&Cancelar"));
    // The dialog changes its text and loses its button within this click. It goes only when the
    // end of the work arrives through the event loop, so the pointer is still good for the checks
    // below.
    cancelButton->click();
    EXPECT_TRUE(progress->isVisible()); // until the work has wound down
    EXPECT_EQ(progress->labelText(),
              QStringLiteral("Cancelando… Las miniaturas ya terminadas se conservan."));
    // Without a button, a second cancel cannot be asked for.
    EXPECT_EQ(progress->findChild<QPushButton *>(), nullptr);
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_TRUE(blocking.sawCancel);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_FALSE(result->isVisible()); // cancelled: no page

    // A worker that finishes: the page shows, its problems on the status line.
    form->setPictureWork([](const PictureWorkRequest &, const std::vector<const FileRecord *> &files) {
        PictureWorkResult done;
        // One entry for each file, in the same order: facts[i] belongs to files[i].
        done.facts.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The first picture, b.gif, has no thumbnail. Its link and width are filled in all the
            // same, and the page must ignore them: it links the picture itself and leaves the
            // width empty. The third, a.jpg, shows its thumbnail with width 90.
            done.facts[i].hasThumb = i != 0;
            done.facts[i].thumbLink = "miniaturas/Fotos/" + files[i]->Name + ".jpg";
            done.facts[i].thumbWidth = 90;
        }
        // A picture that could not be read does not stop the page; its text goes to the result
        // window.
        done.problems.push_back({files[0]->Name, QStringLiteral("No se pudo leer la imagen «b.gif».")});
        return done;
    });
    form->Button1Click();
    ASSERT_TRUE(pictureWorkEnds());
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(result->isVisible());
    EXPECT_TRUE(result->editorText().contains(QStringLiteral("<img src=\"Fotos/b.gif\" width=\"\">")))
        << qPrintable(result->editorText());
    EXPECT_TRUE(result->editorText().contains(
        QStringLiteral("<img src=\"miniaturas/Fotos/a.jpg.jpg\" width=\"90\">")));
    EXPECT_TRUE(result->pictureProblems->isVisible());
    EXPECT_EQ(result->pictureProblems->text(), QStringLiteral("No se pudo leer la imagen «b.gif»."));
}

// Albums and pages: every album's pictures under the one dialog, then the
// whole set in the result window, first page first.
TEST_F(MainFormTest, GenerateMakesTheWholeSetUnderOneProgress)
{
    makeGallery();
    fake.dir(QStringLiteral("home/web/Fotos/viaje"));
    fake.file(QStringLiteral("home/web/Fotos/viaje/x.jpg"));
    fake.file(QStringLiteral("home/web/Fotos/viaje/y.jpg"));
    start();
    setThumbnailTemplates();
    // One level below the examined directory, which takes in viaje/.
    form->findChild<QSpinBox *>(QStringLiteral("AlbumDepth"))->setValue(1);
    form->findChild<QSpinBox *>(QStringLiteral("PageSize"))->setValue(2);

    // Filled on the work's thread and read after pictureWorkEnds(), when nothing adds to it any
    // more.
    QList<qsizetype> batches;
    form->setPictureWork(
        [&](const PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
            batches.append(qsizetype(files.size()));
            // The callback may be empty, so it is tested before it is called.
            if (request.progress)
                request.progress(qsizetype(files.size()), qsizetype(files.size()));
            PictureWorkResult done;
            done.facts.resize(files.size());
            return done;
        });
    form->Button1Click();
    ASSERT_TRUE(pictureWorkEnds());
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // The deepest album first, then the examined directory's pictures.
    EXPECT_EQ(batches, (QList<qsizetype>{2, 3}));
    ASSERT_TRUE(result->isVisible());
    ASSERT_TRUE(result->showsPageSet());
    EXPECT_EQ(result->shownSetPage(), 0);
    // Fotos: the album and three pictures, two a page; viaje: one page.
    EXPECT_TRUE(result->pageChooserBar->isVisible());
    EXPECT_EQ(result->albumChooser->count(), 2);
    // One album and three pictures make four entries, at two a page two pages; the two pictures of
    // viaje/ fill one more. That is where the status line's 3 pages, 2 albums and 3 + 2 = 5
    // pictures come from.
    EXPECT_EQ(result->pageChooser->maximum(), 2);
    EXPECT_TRUE(result->editorText().contains(QStringLiteral("viaje/index.html")))
        << qPrintable(result->editorText());
    // The status line tells what the set holds.
    EXPECT_EQ(
        result->statusText->text(),
        QStringLiteral("Conjunto de 3 páginas en 2 álbumes, con 5 fotos; el código es de solo lectura."));

    // A scheme without albums or pages is back to the single page.
    form->findChild<QSpinBox *>(QStringLiteral("AlbumDepth"))->setValue(0);
    form->findChild<QSpinBox *>(QStringLiteral("PageSize"))->setValue(0);
    form->Button1Click();
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_FALSE(result->showsPageSet());
    EXPECT_FALSE(result->pageChooserBar->isVisible());
}

// "&Generar" hands the whole run to the work's thread, the walk of the
// albums included: the window answers at once, the dialog is there from the
// first moment, and "&Cancelar" stops the walk with nothing made.
TEST_F(MainFormTest, TheAlbumWalkRunsBesideTheDialogAndCancelStopsIt)
{
    makeGallery();
    for (int i = 0; i < 2000; ++i) {
        const QString folder = QStringLiteral("home/web/Fotos/a%1").arg(i);
        fake.dir(folder);
        fake.file(folder + QStringLiteral("/x.jpg"));
    }
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    form->findChild<QSpinBox *>(QStringLiteral("AlbumDepth"))->setValue(1);
    auto *statusLine = form->findChild<QLabel *>(QStringLiteral("StatusLine"));
    ASSERT_NE(statusLine, nullptr);

    form->Button1Click();
    auto *progress = form->findChild<QProgressDialog *>(QStringLiteral("PictureProgress"));
    // Found without any event handled since the click: the dialog does not wait for the walk.
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(result->isVisible());
    // Before the walk of two thousand folders can be through.
    progress->findChild<QPushButton *>()->click();
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_FALSE(result->isVisible());
    // The templates want no thumbnails, so the text speaks of pages only.
    EXPECT_EQ(statusLine->text(), QStringLiteral("Cancelado: no se ha hecho ninguna página."));

    // Let be, the same run makes its set.
    generate();
    EXPECT_TRUE(result->showsPageSet());
}

// Cancelled before Qt's pool has a thread for it, the job never runs: that
// is a cancel like any other, not an empty page.
TEST_F(MainFormTest, ACancelBeforeTheWorkStartsMakesNothing)
{
    makeGallery();
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    auto *statusLine = form->findChild<QLabel *>(QStringLiteral("StatusLine"));
    ASSERT_NE(statusLine, nullptr);

    // Every thread of the pool is given a task that blocks, so the job of the next click has to
    // stay in the queue.
    QThreadPool &pool = *QThreadPool::globalInstance();
    QSemaphore release;
    std::atomic_int busy = 0;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            ++busy;
            release.acquire();
        });
    // The click must wait for this. As long as one thread is free, the job could start and the
    // test would show an ordinary cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy == threads; }, 20000));

    form->Button1Click();
    auto *progress = form->findChild<QProgressDialog *>(QStringLiteral("PictureProgress"));
    ASSERT_NE(progress, nullptr);
    progress->findChild<QPushButton *>()->click();
    // Only after the cancel, so that the job is already cancelled when a thread becomes free for
    // it.
    release.release(threads);
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_FALSE(result->isVisible());
    EXPECT_EQ(statusLine->text(), QStringLiteral("Cancelado: no se ha hecho ninguna página."));
}

// Cancelled from the dialog's button or by closing the dialog, the run
// leaves the page shown before as it was and tells nothing.
TEST_F(MainFormTest, CancellingLeavesThePreviousPageAndTellsNothing)
{
    makeGallery();
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    generate(); // no picture keys: the page comes at once
    ASSERT_TRUE(result->isVisible());
    // The page and its lines are kept to compare with after each cancelled run.
    const QString page = result->editorText();
    const QString lines = result->outputLines().text();
    ASSERT_TRUE(page.contains(QStringLiteral("P:Fotos/b.gif"))) << qPrintable(page);

    // These templates would give another page, so a result slipping through from a cancelled run
    // would be seen.
    setThumbnailTemplates();
    form->setPictureWork(blocking.work());
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "closed");
        // Set back in each round, or the cancel of the first would pass for that of the second.
        blocking.sawCancel = false;
        const int begun = blocking.calls;
        form->Button1Click();
        QProgressDialog *progress = shownProgress();
        ASSERT_NE(progress, nullptr);
        // A cancel that came before the work had begun would stop the job without a call, and
        // sawCancel would stay false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.calls > begun; }, 20000));
        if (byButton)
            progress->findChild<QPushButton *>()->click();
        else
            progress->close();
        ASSERT_TRUE(pictureWorkEnds());
        EXPECT_TRUE(blocking.sawCancel);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        // A cancel is the user's own wish: neither an error nor a message may come of it.
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
        EXPECT_TRUE(result->isVisible());
        EXPECT_EQ(result->editorText(), page);
        EXPECT_EQ(result->outputLines().text(), lines);
    }
}

// Picture links that climb out of the page's folder are told on the result
// window's status line; the next page that keeps them below takes it away.
TEST_F(MainFormTest, LinksThatLeaveThePageFolderAreToldOnTheStatusLine)
{
    makeGallery();
    // A sibling of Fotos/, so the links have to go up one step first: ../Fotos/b.gif.
    const QString site = fake.dir(QStringLiteral("home/web/sitio")) + u'/';
    start();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, site);
    form->selectPath(SchemeTree::Examined, examined);
    generate();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    ASSERT_TRUE(result->editorText().contains(QStringLiteral("P:../Fotos/b.gif")))
        << qPrintable(result->editorText());
    // isHidden() asks for the label's own state, whatever the state of the windows around it.
    EXPECT_FALSE(result->linkWarning->isHidden());
    EXPECT_EQ(
        result->linkWarning->text(),
        QStringLiteral("Las imágenes se enlazan fuera de la carpeta de la página («../Fotos/»): la página "
                       "funciona en este disco, pero no si se copia solo su carpeta a un servidor web."));

    // From web/ the same pictures are Fotos/b.gif and so on, below the page's folder.
    form->selectPath(SchemeTree::Base, base);
    generate();
    EXPECT_TRUE(result->linkWarning->isHidden());
    EXPECT_EQ(result->linkWarning->text(), QString());
}

// After "&Cancelar" the status line says what stayed: the thumbnails made
// (those of the albums read before the stop too) and that no page was made.
TEST_F(MainFormTest, CancellingTellsWhatWasKeptOnTheStatusLine)
{
    makeGallery();
    fake.dir(QStringLiteral("home/web/Fotos/viaje"));
    fake.file(QStringLiteral("home/web/Fotos/viaje/x.jpg"));
    start();
    auto *statusLine = form->findChild<QLabel *>(QStringLiteral("StatusLine"));
    ASSERT_NE(statusLine, nullptr);
    struct Case
    {
        const char *name;
        bool thumbnails;
        int albumDepth;
        qsizetype madeBefore; // by the album read before the stop
        // Carried to the window by the exception that ends the work.
        qsizetype madeAtStop;
        QString said;
    };
    // The number told is the sum of both counts: in "albums" the finished album made 2 and the
    // stopped batch 1, which gives 3. One alone needs the singular text, and "facts" does not
    // mention thumbnails, since none were asked for.
    const Case cases[] = {
        {"none", true, 0, 0, 0,
         QStringLiteral("Cancelado: no se ha hecho ninguna miniatura ni ninguna página.")},
        {"one", true, 0, 0, 1,
         QStringLiteral(
             "Cancelado: se ha hecho 1 miniatura, que se conserva; no se ha hecho ninguna página.")},
        {"albums", true, 1, 2, 1,
         QStringLiteral(
             "Cancelado: se han hecho 3 miniaturas, que se conservan; no se ha hecho ninguna página.")},
        {"facts", false, 0, 0, 0, QStringLiteral("Cancelado: no se ha hecho ninguna página.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setThumbnailTemplates();
        // $WIDTH still needs the pictures read, so the work runs, but it asks for no thumbnail.
        if (!c.thumbnails)
            form->DefTextPairs->setPlainText(QStringLiteral("$WIDTH"));
        form->findChild<QSpinBox *>(QStringLiteral("AlbumDepth"))->setValue(c.albumDepth);
        // New for each case, so its count starts at 0 and the wait below sees this run only.
        BlockingWork stopping;
        const TMainForm::PictureWork blocked = stopping.work([&c] { throw Cancelled(c.madeAtStop); });
        int calls = 0;
        form->setPictureWork(
            [&](const PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
                // With albums the first batch is viaje/, which finishes and reports its
                // thumbnails; the second one blocks until the cancel. At depth 0 there is a single
                // batch, and it blocks at once.
                if (++calls > 1 || c.albumDepth == 0)
                    return blocked(request, files);
                PictureWorkResult done;
                done.facts.resize(files.size());
                done.thumbnailsMade = c.madeBefore;
                return done;
            });
        form->Button1Click();
        EXPECT_EQ(statusLine->text(), QString()); // the last run's word goes at the click
        QProgressDialog *progress = shownProgress();
        ASSERT_NE(progress, nullptr);
        // The stop comes while the pictures are read, after any album read before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopping.calls > 0; }, 20000));
        progress->findChild<QPushButton *>()->click();
        ASSERT_TRUE(pictureWorkEnds());
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        EXPECT_EQ(statusLine->text(), c.said);
        EXPECT_FALSE(statusLine->isHidden());
    }
}

// Whether or not the user had cancelled, an error of the work (a thumbnail
// folder that cannot be used) is told once, by the standard report, and no
// page is shown; the next click works again.
TEST_F(MainFormTest, AnErrorOfThePictureWorkIsReportedOnce)
{
    makeGallery();
    start();
    setThumbnailTemplates();
    const QString refused = QStringLiteral("La carpeta de miniaturas «miniaturas» no se puede usar.");
    for (const bool cancelledFirst : {false, true}) {
        SCOPED_TRACE(cancelledFirst ? "cancelled first" : "not cancelled");
        errors.clear();
        if (cancelledFirst) {
            // The work sees the cancel and still ends with an error of its own, which must win
            // over the cancel.
            form->setPictureWork(blocking.work([refused] { throw Error(refused); }));
        } else {
            form->setPictureWork([refused](const PictureWorkRequest &,
                                           const std::vector<const FileRecord *> &) -> PictureWorkResult {
                throw Error(refused);
            });
        }
        // The same blocking work may have run before, so the wait below looks for a rise in its
        // count.
        const int begun = blocking.calls;
        form->Button1Click();
        if (cancelledFirst) {
            QProgressDialog *progress = shownProgress();
            ASSERT_NE(progress, nullptr);
            // Cancelled while the pictures are read, so that the work's own end is what is told.
            ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.calls > begun; }, 20000));
            progress->findChild<QPushButton *>()->click();
        }
        ASSERT_TRUE(pictureWorkEnds());
        // Exactly one entry: the error is neither swallowed by the cancel nor told a second time.
        EXPECT_EQ(errors, QStringList{refused});
        EXPECT_FALSE(result->isVisible());
    }

    errors.clear();
    form->setPictureWork([](const PictureWorkRequest &, const std::vector<const FileRecord *> &files) {
        PictureWorkResult done;
        done.facts.resize(files.size());
        return done;
    });
    form->Button1Click();
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(result->isVisible());
    // Facts without a thumbnail: the link falls back to the picture, and the width stays empty.
    EXPECT_TRUE(result->editorText().contains(QStringLiteral("<img src=\"Fotos/a.jpg\" width=\"\">")))
        << qPrintable(result->editorText());
}

// The work reads the listing the window keeps: closing or destroying the
// window cancels the work and returns only once it has ended, and no page
// comes after.
TEST_F(MainFormTest, ClosingOrDestroyingTheWindowMidWorkCancelsAndWaits)
{
    makeGallery();
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "closed");
        // In the first round there is nothing to reset yet, which does no harm.
        form.reset();
        result.reset();
        registry.reset();
        start();
        form->show();
        setThumbnailTemplates();
        blocking.sawCancel = false;
        blocking.ended = false;
        const int begun = blocking.calls;
        form->setPictureWork(blocking.work());
        form->Button1Click();
        // Only work that is under way can show that the window waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.calls > begun; }, 20000));

        // Both ways return after the work is over, so the flags are read next without any waiting.
        if (destroyed)
            form.reset();
        else
            form->close();
        EXPECT_TRUE(blocking.ended);
        EXPECT_TRUE(blocking.sawCancel);
        QTest::qWait(100); // whatever the work's end left queued
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        // The result window lives on without the form, and nothing may have been put into it.
        EXPECT_FALSE(result->isVisible());
        EXPECT_TRUE(result->outputLines().isEmpty());
    }
}

// The dialog is modal, but a click may come first (Enter pressed twice):
// while the pictures are read, "&Generar" neither stores nor starts anything.
TEST_F(MainFormTest, ASecondGenerateDuringTheWorkStartsNothing)
{
    makeGallery();
    start();
    setThumbnailTemplates();
    // The text the first click stores, kept for the check below.
    const QString definition = form->DefTextPairs->toPlainText();
    form->setPictureWork(blocking.work());
    form->Button1Click();
    // Changed between the two clicks: had the second one stored anything, this text would be in
    // the store.
    form->DefTextPairs->setPlainText(QStringLiteral("otra $NAME"));
    form->Button1Click();

    QProgressDialog *progress = shownProgress();
    ASSERT_NE(progress, nullptr);
    // A second run would have brought a second dialog under the same name.
    EXPECT_EQ(form->findChildren<QProgressDialog *>().size(), 1);
    // The work reaches the pictures once its folder is listed, on its own thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.calls > 0; }, 20000));
    EXPECT_EQ(blocking.calls, 1);
    EXPECT_EQ(stored(u"", u"DefText", u"DefTextPairs"), definition);

    progress->findChild<QPushButton *>()->click();
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_EQ(blocking.calls, 1);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// What one click stored is what the next start shows, in the editors as well as in the trees.
TEST_F(MainFormTest, SchemeComesBackAtTheNextStart)
{
    makeGallery();
    start();
    setSimpleTemplates();
    form->GroupCant->setValue(7);
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    // Nothing to wait for: the scheme is stored by the click, and destroying the form ends the run
    // it began.
    form->Button1Click();

    form.reset();
    result.reset();
    registry.reset();
    start();

    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(form->StartBody->toPlainText(), QStringLiteral("<body>"));
    // The text lies in the store with CR LF and comes back into the editor with line feeds.
    EXPECT_EQ(form->DefTextNones->toPlainText(), QStringLiteral("N:$NAME\n$SIZE"));
    EXPECT_EQ(form->GroupCant->value(), 7);
    EXPECT_EQ(form->selectedPath(SchemeTree::Base), base);
    EXPECT_EQ(form->selectedPath(SchemeTree::Examined), examined);
}

TEST_F(MainFormTest, GenerateWithoutADirectoryAsksForOneAndGeneratesNothing)
{
    makeGallery();
    start();
    form->selectPath(SchemeTree::Base, base);
    form->DirTree2->clearSelection();
    // With neither a selected nor a current item the tree has no directory to give, and
    // selectedPath() answers "?".
    form->DirTree2->setCurrentItem(nullptr);
    ASSERT_EQ(form->selectedPath(SchemeTree::Examined), QStringLiteral("?"));

    form->Button1Click();

    // Told as a message, not as an error: the user only has something left to choose.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Directorio para Examinar"))) << qPrintable(messages[0]);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(result->isVisible());
    EXPECT_TRUE(result->editorText().isEmpty());
    // The scheme is stored all the same.
    EXPECT_EQ(stored(u"", u"Options", u"StartPath2"), QStringLiteral("?"));
}

// Follows two schemes through their life: named, chosen, generated, switched, refused as a
// duplicate, and deleted.
TEST_F(MainFormTest, NewSwitchAndDeleteSchemes)
{
    makeGallery();
    start();
    answerNameDialog(QStringLiteral("Fotos"));
    form->Button3Click();
    ASSERT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), QStringLiteral("Fotos"));
    // A new scheme is only listed. The editors still belong to the scheme they held before.
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    // The names in the list are stored under numbers, and the first one gets "1".
    EXPECT_EQ(registry->readString(layout::listKey(), u"1", QString()), QStringLiteral("Fotos"));

    // Generating with "Fotos" chosen stores it beside the default scheme.
    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox1Change();
    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    form->Button1Click();
    EXPECT_EQ(stored(u"Fotos", u"Tags", u"StartBody"), QStringLiteral("<body>"));

    // A scheme chosen from the list replaces the editors without saving them.
    answerNameDialog(QStringLiteral("Vacío"));
    form->Button3Click();
    form->StartBody->setPlainText(QStringLiteral("sin guardar"));
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Change();
    // "Vacío" has nothing stored, so its template comes up empty, and the unsaved text is gone.
    EXPECT_TRUE(form->StartBody->toPlainText().isEmpty());
    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox1Change();
    EXPECT_EQ(form->StartBody->toPlainText(), QStringLiteral("<body>"));

    // An existing name, in any letter case, is refused and not listed twice.
    answerNameDialog(QStringLiteral("FOTOS"));
    form->Button3Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Esquema ya existente.")});
    EXPECT_EQ(form->ComboBox1->count(), 2);

    // "Fotos" is still the chosen one: the refused name left the choice alone.
    form->Button4Click();
    EXPECT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_FALSE(registry->keyExists(layout::schemeKey(u"Fotos")));
    // The entry goes with the scheme's own key. A leftover entry would list a scheme that no
    // longer exists.
    EXPECT_FALSE(registry->valueExists(layout::listKey(), u"1"));
    // Deleting a named scheme leaves the default one as the last generation stored it.
    EXPECT_EQ(stored(u"", u"Tags", u"StartBody"), QStringLiteral("<body>"));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

TEST_F(MainFormTest, PastedNamesNeitherEndInHalfACharacterNorHoldLineBreaks)
{
    const QString emoji = QString::fromUcs4(U"\U0001F4F7");
    start();
    // Makes a dialog answer from keys and a paste, so that the edit's own limits apply. The texts
    // are captured by value, because the runner is called after this lambda has returned.
    auto pasteIntoDialog = [this](const QString &typed, const QString &pasted) {
        dialog->setModalRunner([typed, pasted](TGetStringDlg &dlg) {
            dlg.Edit1->clear();
            QTest::keyClicks(dlg.Edit1, typed);
            dlg.Edit1->insert(pasted);
            return int(TGetStringDlg::Ok);
        });
    };

    // 126 letters and the emoji make the 127 characters allowed, so the "zz" behind it is cut off.
    pasteIntoDialog(QString(126, u'x'), emoji + QStringLiteral("zz"));
    form->Button3Click();
    const QString name = QString(126, u'x') + emoji;
    ASSERT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), name);
    form->ComboBox1->setCurrentIndex(0);
    // Deleting must find the scheme under the very name that was cut, emoji included.
    form->Button4Click();
    EXPECT_EQ(form->ComboBox1->count(), 0);

    pasteIntoDialog(QStringLiteral("Fotos"), QStringLiteral("\nViejas"));
    form->Button3Click();
    // A line break in a name is refused and told; the name is not shortened to "Fotos".
    EXPECT_EQ(messages, QStringList{msg::schemeNameControl()});
    EXPECT_EQ(form->ComboBox1->count(), 0);

    // Nothing of either comes back at the next start.
    form.reset();
    result.reset();
    registry.reset();
    start();
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_TRUE(registry->values(layout::listKey()).isEmpty());
    // The long name was made of "x", so a key left over from it would be caught by this filter.
    EXPECT_TRUE(registry->subkeys(layout::schemeKey(u"")).filter(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

TEST_F(MainFormTest, CancelledNameDialogChangesNothing)
{
    start();
    // With an empty name the runner answers Cancel.
    answerNameDialog(QString());
    form->Button3Click();
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_TRUE(registry->values(layout::listKey()).isEmpty());
}

TEST_F(MainFormTest, EnterGeneratesExceptInAMultiLineEditor)
{
    makeGallery();
    start();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    form->show();

    form->StartBody->setPlainText(QStringLiteral("a"));
    form->StartBody->moveCursor(QTextCursor::End);
    // The editor takes the key for itself, so it never gets as far as the default button.
    QTest::keyClick(form->StartBody, Qt::Key_Return);
    // Nothing was started, so this passes at once; had the key generated, it would wait for that
    // run and the check below would see the page.
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_EQ(form->StartBody->toPlainText(), QStringLiteral("a\n"));
    EXPECT_FALSE(result->isVisible());

    // The spin box sits on this tab, which has to be in front for the box to be visible.
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    QTest::keyClick(form->GroupCant, Qt::Key_Return);
    ASSERT_TRUE(pictureWorkEnds());
    EXPECT_TRUE(result->isVisible());
    // The editor holds "a" and a line break, the page adds the break that ends the template, hence
    // two breaks after the "a".
    EXPECT_TRUE(
        result->editorText().startsWith(QStringLiteral("<!-- Generado por Galerix -->\r\na\r\n\r\n")));
}

TEST_F(MainFormTest, AStartUpErrorIsReportedAndTheSchemesAreListed)
{
    {
        Registry store(Registry::defaultDatabasePath());
        // Gives "Group" a type the scheme cannot read, so loading the default scheme fails at
        // start-up.
        store.setValue(layout::schemeKey(u"") + QStringLiteral("\\Tags"), u"Group", 4, QByteArray(4, '\0'));
        store.writeString(layout::listKey(), u"1", QStringLiteral("Fotos"));
        store.createKey(layout::schemeKey(u"Fotos"));
    }
    start();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid data type for 'Group'")}); // no "." after a quote
    // The list is filled although the load before it failed; otherwise one bad value would hide
    // all the schemes.
    ASSERT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), QStringLiteral("Fotos"));
}

TEST_F(MainFormTest, AStoreThatCannotBeOpenedIsToldOnceAndTheWindowsWorkWithoutIt)
{
    makeGallery();
    const QString storePath = Registry::defaultDatabasePath();
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    // Not the content of a store, and of a known length and byte, so that any change to the file
    // can be seen later.
    const QByteArray foreign(3000, 'z');
    {
        QFile file(storePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }

    // openStore() tells the error itself and still gives back a store that the windows can be
    // built on.
    start(openStore(storePath));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(
        errors[0].startsWith(QStringLiteral("El almacén de configuración %1 está dañado").arg(storePath)))
        << qPrintable(errors[0]);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("plantillas predeterminadas")));
    EXPECT_EQ(form->DefTextPairs->toPlainText(), layout::DefaultDefinition.toString());

    setSimpleTemplates();
    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    generate();
    // Twice on purpose: that the scheme cannot be saved is told at the first click only, so one
    // message is expected for two runs.
    generate();

    EXPECT_EQ(errors.size(), 1) << qPrintable(errors.join(u'\n'));
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("El esquema no se pudo guardar")))
        << qPrintable(messages[0]);
    EXPECT_TRUE(result->isVisible());
    EXPECT_TRUE(result->editorText().contains(QStringLiteral("P:Fotos/b.gif")));

    QFile file(storePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged file stays as it was, byte for byte, and the listing below shows that no other
    // file was put beside it.
    EXPECT_EQ(file.readAll(), foreign);
    EXPECT_EQ(QDir(QFileInfo(storePath).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("registry.db")});
}

TEST_F(MainFormTest, AStoreInAReadOnlyFolderLoadsItsSchemesAndRefusesWritesNamingTheFolder)
{
    makeGallery();
    {
        // Filled while the folder can still be written to, and closed before it is locked.
        Registry store(Registry::defaultDatabasePath());
        store.writeString(layout::schemeKey(u"") + QStringLiteral("\\Tags"), u"StartBody",
                          QStringLiteral("<guardado>"));
        store.writeString(layout::listKey(), u"1", QStringLiteral("Fotos"));
        store.createKey(layout::schemeKey(u"Fotos"));
    }
    const QString folder = QFileInfo(Registry::defaultDatabasePath()).absolutePath();
    // Kept to the end of the test, since the folder has to stay read-only through all the clicks
    // below.
    ReadOnlyFolder readOnly(folder);
    // Where the folder cannot be made read-only the checks would mean nothing, so the test is
    // skipped with the helper's reason.
    if (!readOnly.ready())
        GTEST_SKIP() << readOnly.skipped().toStdString();

    start(openStore(Registry::defaultDatabasePath()));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(form->StartBody->toPlainText(), QStringLiteral("<guardado>"));
    ASSERT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), QStringLiteral("Fotos"));

    form->selectPath(SchemeTree::Base, base);
    form->selectPath(SchemeTree::Examined, examined);
    generate();
    // Generating goes on without storing: one message that names the folder, and the page all the
    // same.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("la carpeta %1 es de solo lectura").arg(folder)))
        << qPrintable(messages[0]);
    EXPECT_TRUE(result->isVisible());

    answerNameDialog(QStringLiteral("Nuevo"));
    form->Button3Click();
    // Making a scheme is nothing but writing, so here the refusal is an error and the list stays
    // as it was.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("la carpeta %1 es de solo lectura").arg(folder)))
        << qPrintable(errors[0]);
    EXPECT_EQ(form->ComboBox1->count(), 1);
}

// A new user's store comes with the ready scheme "Galería", beside the
// default scheme, which keeps its defaults.
TEST_F(MainFormTest, ANewUserFindsTheGallerySchemeListed)
{
    const QString storePath = Registry::defaultDatabasePath();
    // The ready scheme comes only with a store that openStore() makes itself, so no file may exist
    // yet.
    ASSERT_FALSE(QFileInfo::exists(storePath));
    start(openStore(storePath));
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(form->ComboBox1->count(), 1);
    EXPECT_EQ(form->ComboBox1->itemText(0), QStringLiteral("Galería"));
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->DefTextPairs->toPlainText(), layout::DefaultDefinition.toString());
    EXPECT_EQ(form->Order->currentIndex(), 0);
    // The default scheme is shown from the built-in values; none of them has been written.
    EXPECT_EQ(stored(u"", u"Tags", u"StartBody"), QStringLiteral("<none>"));

    // It loads whole, and "&Generar" would take every setting of it.
    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox1Change();
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(form->Order->count(), 4);
    // Runs each field's own check on the loaded values, so a ready scheme that "&Generar" would
    // refuse fails here.
    for (const SchemeField *field : checkedSchemeFields())
        EXPECT_NO_THROW(field->check(form->value(*field))) << qPrintable(field->name.toString());

    // The store exists from then on: a scheme the user deleted stays deleted.
    form->Button4Click();
    for (int restart = 0; restart < 2; ++restart) {
        form.reset();
        result.reset();
        registry.reset();
        // Goes through openStore() again, as that is what adds the ready scheme; a plain start()
        // would not show whether it comes back.
        start(openStore(storePath));
        EXPECT_EQ(form->ComboBox1->count(), 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// An existing file counts as the user's own store, even when it is empty.
TEST_F(MainFormTest, AnExistingStoreGetsNoGalleryScheme)
{
    const QString storePath = Registry::defaultDatabasePath();
    {
        Registry store(storePath); // made by another copy of the program, or an empty one left behind
    }
    ASSERT_TRUE(QFileInfo::exists(storePath));
    start(openStore(storePath));
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_FALSE(registry->keyExists(layout::schemeKey(u"Galería")));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

TEST_F(MainFormTest, ClosingTheMainWindowEndsTheProgramWithoutStoring)
{
    start();
    form->show();
    form->StartBody->setPlainText(QStringLiteral("sin guardar"));
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    // Queued, so that the click comes while the event loop below is running. Closing the window
    // before exec() would not end a loop that had yet to start.
    QTimer::singleShot(0, form.get(), [this] { form->Button2Click(); });
    // Returns only when closing the window has ended the program's loop.
    QCoreApplication::exec();
    EXPECT_FALSE(form->isVisible());
    // Only "&Generar" stores the scheme; the text typed above is dropped with the window.
    EXPECT_EQ(stored(u"", u"Tags", u"StartBody"), QStringLiteral("<none>"));
    (void)quit;
}

} // namespace
} // namespace galerix::test
