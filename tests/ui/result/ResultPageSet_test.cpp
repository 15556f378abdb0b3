// The result window with a set of pages: choosing a page, the preview from
// memory, and saving the whole set.
#include "ResultFormFixture.h"
#include "generator/PageBytes.h"
#include "generator/PageSetFiles.h"
#include "tests/shared/FailingWrites.h"
#include "ui/result/PageFile.h"
#include "ui/result/SaveDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace galerix::testing;

SetPage setPage(int album, int page, int pages, const QByteArray &path, const QString &title)
{
    SetPage result;
    result.place = {album, page, pages, path};
    result.title = title;
    // Every page tells itself apart, with what the code view must keep as it is.
    result.text.add(QStringLiteral("<!-- Generado por Galerix -->"));
    // The no-break space is there because QTextDocument::toPlainText would turn it into a plain
    // space, while toRawText keeps it. For the second page of "Fotos" the line begins
    // "index-2.html 2 de 2".
    result.text.add(QStringLiteral("<p>%1 %2 de %3: Niño\u00a0año</p>")
                        .arg(QString::fromUtf8(path))
                        .arg(page)
                        .arg(pages));
    return result;
}

// The first page's album ("Fotos") of two pages, "2024" of one and
// "2024/viaje" of two, with a picture that could not be read.
PageSet fivePages()
{
    PageSet set;
    set.firstName = "index.html";
    // The tests rely on these positions: album 0 holds pages 0 and 1, album 1 holds page 2, and
    // album 2 holds pages 3 and 4.
    set.pages = {setPage(0, 1, 2, "index.html", QStringLiteral("Fotos")),
                 setPage(0, 2, 2, "index-2.html", QStringLiteral("Fotos")),
                 setPage(1, 1, 1, "2024/index.html", QStringLiteral("Año 2024")),
                 setPage(2, 1, 2, "2024/viaje/index.html", QStringLiteral("Viaje")),
                 setPage(2, 2, 2, "2024/viaje/index-2.html", QStringLiteral("Viaje"))};
    set.problems = {{"2024/rota.jpg", QStringLiteral("No se pudo leer la imagen «2024/rota.jpg».")}};
    return set;
}

// Every entry below a folder, with a file's bytes.
QMap<QString, QByteArray> filesIn(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden takes in names that begin with a dot, and System takes in links whose target does not
    // exist, which would otherwise go unlisted. A comparison of two such maps then notices these
    // entries too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // isFile follows links, so a folder and a dangling link both get the marker. A folder that
        // appears or vanishes thus changes the map as a file does.
        files.insert(path, it.fileInfo().isFile() ? readFile(path) : QByteArray("<not a file>"));
    }
    return files;
}

// Each line, the last one included, ends with a carriage return and a line feed, which is why some
// callers drop two characters or convert the line ends.
QString codeOf(const SetPage &page)
{
    return page.text.text();
}

class ResultFormSet : public ResultForm
{
protected:
    void SetUp() override
    {
        ResultForm::SetUp();
        set = fivePages();
    }

    // Tests that change the set afterwards call this again, so that the form is given the new text
    // before it saves.
    void showSet() { form->ShowPageSet(set); }
    QString shownCode() { return form->editorText(); }
    QString pageChooserText() const { return form->pageChooser->text(); }

    PageSet set;
};

TEST_F(ResultFormSet, ShowsTheFirstPageReadOnlyWithAChooserOfEveryAlbumAndPage)
{
    showSet();

    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->showsPageSet());
    EXPECT_EQ(shownCode(), codeOf(set.pages[0]));
    EXPECT_TRUE(form->Memo1->isReadOnly());
    EXPECT_FALSE(form->Memo1->toolTip().isEmpty());
    // The counts come from fivePages: five pages whose album numbers are 0, 1 and 2.
    EXPECT_EQ(form->statusText->text(),
              QStringLiteral("Conjunto de 5 páginas en 3 álbumes; el código es de solo lectura."));
    EXPECT_TRUE(form->pageChooserBar->isVisible());
    QStringList albums;
    for (int i = 0; i < form->albumChooser->count(); ++i)
        albums << form->albumChooser->itemText(i);
    // The first album is marked as the cover. The others carry their folder in parentheses, which
    // is the page path without its file name: "2024/viaje/index.html" gives "Viaje (2024/viaje)".
    EXPECT_THAT(albums,
                ElementsAre(QStringLiteral("Portada: Fotos"), QStringLiteral("Año 2024 (2024)"),
                            QStringLiteral("Viaje (2024/viaje)")));
    EXPECT_EQ(form->albumChooser->objectName(), QStringLiteral("AlbumChooser"));
    EXPECT_EQ(form->pageChooser->objectName(), QStringLiteral("PageChooser"));
    EXPECT_EQ(pageChooserText(), QStringLiteral("Página 1 de 2"));
    EXPECT_EQ(form->pictureProblems->text(), QStringLiteral("No se pudo leer la imagen «2024/rota.jpg»."));
}

// The chooser lists the albums as the set leads through them, which need
// not be the order their pages lie in; choosing still finds each page.
TEST_F(ResultFormSet, TheAlbumChooserFollowsTheSetsOrder)
{
    // Holds album numbers in display order, so row 1 of the chooser is now album 2 and row 2 is
    // album 1.
    set.albumOrder = {0, 2, 1};
    showSet();
    QStringList albums;
    for (int i = 0; i < form->albumChooser->count(); ++i)
        albums << form->albumChooser->itemText(i);
    EXPECT_THAT(albums,
                ElementsAre(QStringLiteral("Portada: Fotos"), QStringLiteral("Viaje (2024/viaje)"),
                            QStringLiteral("Año 2024 (2024)")));

    // Row 1 leads to album 2, whose first page lies at position 3. Taking the row for the album
    // number would give page 2 instead.
    form->albumChooser->setCurrentIndex(1);
    EXPECT_EQ(form->shownSetPage(), 3);
    // The page number counts within the chosen album: the second page of album 2 is position 4,
    // and the album row must stay at 1.
    form->pageChooser->setValue(2);
    EXPECT_EQ(form->shownSetPage(), 4);
    EXPECT_EQ(form->albumChooser->currentIndex(), 1);
    // Row 2 is album 1 with its single page at position 2, so the page number must fall back from
    // 2 to 1.
    form->albumChooser->setCurrentIndex(2);
    EXPECT_EQ(form->shownSetPage(), 2);
    EXPECT_EQ(pageChooserText(), QStringLiteral("Página 1 de 1"));
    form->albumChooser->setCurrentIndex(0);
    EXPECT_EQ(form->shownSetPage(), 0);
}

// The choices run on one window and each starts where the one before it ended: "its second page"
// means the trip's only because the trip's album was chosen just before. Reordering the table
// changes the expected pages.
TEST_F(ResultFormSet, ChoosingAnAlbumOrAPageShowsItsCodeAndCopyTakesIt)
{
    showSet();
    const struct
    {
        const char *what;
        std::function<void()> choose;
        int page; // shown after
        const char *chooser;
    } choices[] = {
        {"the album of the trip", [&] { form->albumChooser->setCurrentIndex(2); }, 3, "Página 1 de 2"},
        {"its second page", [&] { form->pageChooser->setValue(2); }, 4, "Página 2 de 2"},
        {"an album of one page", [&] { form->albumChooser->setCurrentIndex(1); }, 2, "Página 1 de 1"},
        {"the first album again", [&] { form->albumChooser->setCurrentIndex(0); }, 0, "Página 1 de 2"},
        {"its second page by the keyboard",
         [&] {
             // The Up key steps the spin box from 1 to 2, since choosing the first album again has
             // put it back on that album's first page.
             form->pageChooser->setFocus();
             QTest::keyClick(form->pageChooser, Qt::Key_Up);
         },
         1, "Página 2 de 2"},
    };
    for (const auto &c : choices) {
        SCOPED_TRACE(c.what);
        c.choose();
        EXPECT_EQ(form->shownSetPage(), c.page);
        EXPECT_EQ(shownCode(), codeOf(set.pages[size_t(c.page)]));
        EXPECT_EQ(pageChooserText(), QString::fromUtf8(c.chooser));
        // An album of one page leaves nothing to step to, so its page number is shown but
        // disabled. Here that is so for "2024" alone.
        EXPECT_EQ(form->pageChooser->isEnabled(), set.pages[size_t(c.page)].place.pages > 1);
        form->CopyButton->trigger();
        // The copied text has plain line feeds where the code has carriage return and line feed,
        // so the expected text is converted before the comparison.
        EXPECT_EQ(
            QGuiApplication::clipboard()->text(),
            QString(codeOf(set.pages[size_t(c.page)])).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    EXPECT_THAT(log->pagesShown, IsEmpty()); // on "Código" the preview is left alone
    EXPECT_THAT(errors, IsEmpty());
}

// Covers both ways of having no chooser. A set of one page is still a set and stays read-only,
// whereas a single page shown after a set must undo each trace of it: the chooser, the read-only
// state, the tool tip and the status text.
TEST_F(ResultFormSet, ASetOfOnePageHasNoChooserAndASinglePageLetsTheSetGo)
{
    PageSet one;
    one.firstName = "index.html";
    one.pages = {setPage(0, 1, 1, "index.html", QStringLiteral("Fotos"))};
    form->ShowPageSet(one);
    EXPECT_FALSE(form->pageChooserBar->isVisible());
    EXPECT_TRUE(form->Memo1->isReadOnly());

    showSet();
    generate(QStringLiteral("<p>una página</p>"));

    EXPECT_FALSE(form->showsPageSet());
    EXPECT_FALSE(form->pageChooserBar->isVisible());
    EXPECT_FALSE(form->Memo1->isReadOnly());
    EXPECT_TRUE(form->Memo1->toolTip().isEmpty());
    EXPECT_TRUE(form->statusText->text().isEmpty());
    chosenFile = dir.filePath(QStringLiteral("suelta.html"));
    form->SaveButton->trigger();
    // The line end comes from adding the page to the output lines, which closes each line they are
    // given.
    EXPECT_EQ(readFile(chosenFile), QByteArray("<p>una página</p>\r\n"));
    // Had the form still held the set, its five pages would have been written here as well.
    EXPECT_THAT(test::namesIn(dir.path()), ElementsAre(QStringLiteral("suelta.html")));
}

TEST_F(ResultFormSet, ThePreviewShowsTheSetFromMemoryWhereItsFirstPageWillLie)
{
    showSet();
    form->albumChooser->setCurrentIndex(1);
    turnTo(form->TabSheet2);

    // The view is given the full path where the page will lie, although no file exists there yet.
    // Relative links and pictures in the page can then be resolved against that place.
    ASSERT_THAT(log->pagesShown, ElementsAre(base() + QStringLiteral("2024/index.html")));
    ASSERT_TRUE(log->pages);
    // The form hands the view a lookup from path to bytes. It answers for each page of the set and
    // not just the one on show, so that links between pages work without files.
    EXPECT_EQ(log->pages(base() + QStringLiteral("2024/viaje/index-2.html")),
              pageBytes(set.pages[4].text.text()));
    EXPECT_EQ(log->pages(base() + QStringLiteral("index.html")), pageBytes(set.pages[0].text.text()));
    // Anything else is the disk's to give.
    EXPECT_EQ(log->pages(base() + QStringLiteral("2024/foto.jpg")), std::nullopt);
    // The file name matches a page of the set but the folder does not: the whole path is compared.
    EXPECT_EQ(log->pages(QStringLiteral("/elsewhere/index.html")), std::nullopt);
    EXPECT_THAT(log->navigations, IsEmpty());
    EXPECT_THAT(test::namesIn(dir.path()), IsEmpty()); // no preview file, no folder
    EXPECT_TRUE(navigationEnabled());

    // A page chosen while on the preview shows there too.
    form->pageChooser->setValue(1);
    form->albumChooser->setCurrentIndex(2);
    EXPECT_EQ(log->pagesShown.last(), base() + QStringLiteral("2024/viaje/index.html"));
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultFormSet, TheChooserAndTheCodeFollowThePreviewToAnotherPageOfTheSet)
{
    showSet();
    turnTo(form->TabSheet2);
    // The handler is what the form gave the view for reporting the page it has moved to. Calling
    // it plays the part of the browser.
    ASSERT_TRUE(log->pageHandler);
    // Taken after the preview's first load and compared at the end. If a reported page were loaded
    // again, the count would grow.
    const qsizetype shown = log->pagesShown.size();

    log->pageHandler(base() + QStringLiteral("2024/viaje/index-2.html")); // a link followed
    EXPECT_EQ(form->shownSetPage(), 4);
    EXPECT_EQ(form->albumChooser->currentIndex(), 2);
    EXPECT_EQ(pageChooserText(), QStringLiteral("Página 2 de 2"));
    EXPECT_EQ(shownCode(), codeOf(set.pages[4]));

    log->pageHandler(base() + QStringLiteral("index.html")); // and Back
    EXPECT_EQ(form->shownSetPage(), 0);
    EXPECT_EQ(shownCode(), codeOf(set.pages[0]));
    // Pages outside the set leave the window as it is.
    log->pageHandler(base() + QStringLiteral("otra.html"));
    EXPECT_EQ(form->shownSetPage(), 0);
    // Following the view is no new load of it.
    EXPECT_EQ(log->pagesShown.size(), shown);
}

TEST_F(ResultFormSet, APreviewOfASetWithoutABaseDirectoryIsReported)
{
    // Set after SetUp and still effective, because the form's base path source reads this field
    // each time it is called. This value is treated as no base directory chosen.
    selectedPath = QStringLiteral("?");
    showSet();
    turnTo(form->TabSheet2);
    EXPECT_THAT(errors,
                ElementsAre(QStringLiteral(
                    "Elija la carpeta base para ver la vista previa del conjunto de páginas.")));
    EXPECT_THAT(log->pagesShown, IsEmpty());
}

TEST_F(ResultFormSet, SaveWritesEveryPageAsASinglePagesSaveWouldAndCloses)
{
    showSet();
    form->albumChooser->setCurrentIndex(2); // the page shown is not what is saved first
    chosenFile = dir.filePath(QStringLiteral("index.html"));

    form->SaveButton->trigger();

    // The dialog starts from the set's first page in the base directory, even though the trip's
    // page is on show.
    EXPECT_THAT(saveStarts, ElementsAre(base() + QStringLiteral("index.html")));
    EXPECT_THAT(savesAsking, ElementsAre(false)); // the set asks once itself
    EXPECT_THAT(questions, IsEmpty()); // nothing to replace
    for (const SetPage &page : set.pages) {
        SCOPED_TRACE(page.place.path.toStdString());
        const QByteArray saved = readFile(dir.filePath(QString::fromUtf8(page.place.path)));
        EXPECT_EQ(saved, page.text.text().toUtf8());
        // Byte for byte what "Guardar" writes of the same page shown alone.
        ResultForm::generate(codeOf(page).chopped(2));
        // toRawText is used because it keeps the no-break space in the page; the bytes made from
        // it must match the file exactly.
        EXPECT_EQ(pageBytes(form->Memo1->document()->toRawText()), saved);
        // Showing the single page has let the set go, so the window is given the set again before
        // the next round.
        showSet();
    }
    // The record lies beside the first page and is named after it. Later saves depend on it to
    // tell their own files from those of the user.
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(pageRecordName("index.html")))));
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultFormSet, SaveAsksOnceBeforeReplacingFilesAndNoKeepsThemAll)
{
    showSet();
    chosenFile = dir.filePath(QStringLiteral("index.html"));
    // This first save leaves the five files and their record, so the next one meets files it may
    // replace and has to ask about them.
    form->SaveButton->trigger();
    ASSERT_THAT(errors, IsEmpty());
    // The new line makes the pages differ from their files. Without it, an unwanted replacement
    // would leave the same bytes and go unnoticed.
    for (SetPage &page : set.pages)
        page.text.add(QStringLiteral("<!-- otra vez -->"));
    const QMap<QString, QByteArray> before = filesIn(dir.path());

    replaceAnswer = false;
    // The successful save closed the window; this opens it again with the changed pages.
    showSet();
    form->SaveButton->trigger();

    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              QStringLiteral("Guardar el conjunto de páginas reemplazará estos archivos de la carpeta "
                             "«%1»:\n\nindex.html\nindex-2.html\n2024/index.html\n"
                             "2024/viaje/index.html\n2024/viaje/index-2.html\n\n¿Reemplazarlos?")
                  .arg(dir.path()));
    // Compares each entry below the directory, so the record must be untouched as well as the
    // pages.
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_TRUE(form->isVisible());

    replaceAnswer = true;
    // After a No the window stays open with the set in it, so the save can simply be triggered
    // again. That brings the second question, and the Yes closes the window.
    form->SaveButton->trigger();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("2024/viaje/index-2.html"))),
              set.pages[4].text.text().toUtf8());
    EXPECT_FALSE(form->isVisible());
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultFormSet, SaveRefusesAFileItDidNotWriteAndWritesNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("2024/viaje")));
    // Both files are written without a page record, so nothing marks them as the form's own. The
    // error is expected to name the one in the trip's folder.
    writeFile(dir.filePath(QStringLiteral("2024/viaje/index.html")), "una página del usuario");
    writeFile(dir.filePath(QStringLiteral("index.html")), "la portada del usuario");
    showSet();
    chosenFile = dir.filePath(QStringLiteral("index.html"));

    form->SaveButton->trigger();

    EXPECT_THAT(errors,
                ElementsAre(QStringLiteral("El archivo «%1/2024/viaje/index.html» no lo escribió Galerix; el "
                                           "conjunto de páginas no se escribe.")
                                .arg(dir.path())));
    EXPECT_THAT(questions, IsEmpty());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("index.html"))), QByteArray("la portada del usuario"));
    // This page comes before the refused one in the set. Its absence shows that the files are
    // checked before the first page is written, not one by one along the way.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("index-2.html"))));
    EXPECT_TRUE(form->isVisible());
}

// Guardar into the thumbnail folder, or onto a symbolic link, writes nothing of the set.
TEST_F(ResultFormSet, SaveRefusesTheThumbnailFolderAndALinkAndWritesNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("miniaturas")));
    // The link's target does not exist, so a check that follows links would find nothing there.
    // The link itself has to be noticed.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("otra.html")), dir.filePath(QStringLiteral("enlace.html"))));
    // The folder is kept as encoded file name bytes, and must be set before the set is shown
    // below.
    set.thumbFolder = QFile::encodeName(dir.filePath(QStringLiteral("miniaturas")));
    const struct
    {
        const char *chosen;
        QString error;
    } cases[] = {
        {"miniaturas/index.html",
         QStringLiteral(
             "La página «%1/miniaturas/index.html» quedaría dentro de la carpeta de miniaturas "
             "«%1/miniaturas»: elija otro lugar para la primera página o otra carpeta de miniaturas.")
             .arg(dir.path())},
        {"enlace.html",
         QStringLiteral(
             "«%1/enlace.html» es un enlace simbólico; el conjunto de páginas no se escribe a través "
             "de enlaces.")
             .arg(dir.path())},
    };
    showSet();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Both cases share one window and one error list, so each starts with the list emptied.
        errors.clear();
        const auto before = filesIn(dir.path());
        chosenFile = dir.filePath(QString::fromUtf8(c.chosen));

        form->SaveButton->trigger();

        EXPECT_THAT(errors, ElementsAre(c.error));
        // Covers the folders and the link too, so a save that made a folder or replaced the link
        // before refusing would be caught.
        EXPECT_EQ(filesIn(dir.path()), before);
        EXPECT_TRUE(form->isVisible());
    }
}

// The record names the pages written before the failure, not those of the
// save before, so the next save replaces them as its own.
TEST_F(ResultFormSet, ASaveThatFailsPartWayRecordsThePagesItWroteAndSaysWhy)
{
    showSet();
    chosenFile = dir.filePath(QStringLiteral("index.html"));
    form->SaveButton->trigger();
    ASSERT_THAT(errors, IsEmpty());
    // Kept for comparison: after the failed save the record must no longer hold these bytes.
    const QByteArray firstRecord = readFile(dir.filePath(QString::fromLatin1(pageRecordName("index.html"))));
    for (SetPage &page : set.pages)
        page.text.add(QStringLiteral("<!-- otra vez -->"));
    // The bytes of the page at position 2, by which its write is recognised. Two pages come before
    // it and two after it.
    const QByteArray third = set.pages[2].text.text().toUtf8();
    showSet();
    {
        // Replaces the write call until the block ends, so the failure applies to this one save.
        const test::ScopedFileCalls full(
            FileCalls{.write = [&](int fd, const void *data, size_t size) -> ssize_t {
                // Only a write that carries exactly this page fails. The other pages and the
                // record go through to the real call, which is what lets the form finish its
                // record after the failure.
                if (QByteArrayView(static_cast<const char *>(data), qsizetype(size)) == third) {
                    // The error text is built from errno, so it must be set for the reason in the
                    // message to be the one expected below.
                    errno = ENOSPC;
                    return -1;
                }
                return ::write(fd, data, size);
            }});
        form->SaveButton->trigger();
    }

    EXPECT_THAT(errors,
                ElementsAre(QStringLiteral("No se puede escribir la página «%1/2024/index.html»: %2.")
                                .arg(dir.path(), QString::fromLocal8Bit(std::strerror(ENOSPC)))));
    // The second page was written before the failure and must hold its new text: the pages already
    // replaced are not rolled back.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("index-2.html"))), set.pages[1].text.text().toUtf8());
    EXPECT_NE(readFile(dir.filePath(QString::fromLatin1(pageRecordName("index.html")))), firstRecord);
    // The journal must be gone even though the save failed; the record alone then says which pages
    // were written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(pageJournalName("index.html")))));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ResultFormSet, CancellingTheSaveOfASetWritesNothing)
{
    showSet();
    // An empty path is what the chooser returns when the dialog is cancelled.
    chosenFile.clear();
    form->SaveButton->trigger();
    EXPECT_THAT(test::namesIn(dir.path()), IsEmpty());
    EXPECT_TRUE(form->isVisible());
}

TEST(ReplaceQuestion, NamesTenFilesAtMostAndAsksWithNoForAnAnswer)
{
    std::vector<QByteArray> paths;
    // Thirteen paths are three more than the ten that are named, so the list stops at
    // index-10.html and ends with "y 3 más".
    for (int i = 1; i <= 13; ++i)
        paths.push_back("album/index-" + QByteArray::number(i) + ".html");
    const QString text = replaceQuestionText(QStringLiteral("/fotos"), paths);
    EXPECT_TRUE(text.contains(QStringLiteral("album/index-10.html\ny 3 más\n\n¿Reemplazarlos?")));
    EXPECT_FALSE(text.contains(QStringLiteral("index-11.html")));
    // A line feed within a file name is shown as the replacement character. Otherwise one file
    // would look like two lines of the list.
    EXPECT_EQ(
        replaceQuestionText(QStringLiteral("/fotos"), {"a\nb.html"}),
        QStringLiteral("Guardar el conjunto de páginas reemplazará estos archivos de la carpeta «/fotos»:\n\n"
                       "a\uFFFDb.html\n\n¿Reemplazarlos?"));

    const auto box = makeReplaceQuestion(nullptr, text);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // With No as the default button, a hasty Enter keeps the files.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // Plain text keeps a path with markup characters from being shown as formatted text.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(SaveDialog, OffersTheFirstPageByNameAndLeavesTheQuestionToTheSet)
{
    QTemporaryDir dir;
    const auto dialog = makeSaveDialog(nullptr, dir.filePath(QStringLiteral("index.html")), false);
    // The false passed above turns off the dialog's own overwrite question, so the user is not
    // asked twice.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Both sides are resolved because the temporary directory may itself be reached through a
    // link, in which case the two spellings would differ.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles()[0]).fileName(), QStringLiteral("index.html"));
}

} // namespace
} // namespace galerix
