/*
 * Exercises the window that shows a generated page as code and as a preview, by working its
 * actions, tabs and editor and reading back what came out: the editor's text, the files on disk,
 * the view calls recorded in log and the error texts collected. A test first sets selectedPath for
 * the base directory or chosenFile for the save dialog's answer where it needs them, then
 * generates a page and turns to a tab or triggers an action. Text goes from the output lines into
 * the editor, and from there to the preview file, the clipboard or the saved file, so edits travel
 * along. LongPage covers pages that reach the editor in pieces, and ResultFormOnAFullDisk covers
 * writes without space left.
 */
#include "ui/result/TResultForm.h"

#include "ResultFormFixture.h"
#include "tests/shared/FailingWrites.h"
#include "tests/shared/TmpfsMount.h"
#include "ui/result/CodeViewFill.h"
#include "ui/result/SaveDialog.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/ToolkitTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using testing::HtmlViewLog;
using ::testing::IsEmpty;
using namespace galerix::testing;

TEST_F(ResultForm, OpensHiddenOnCodeWithTheNavigationDisabledAndNoViewYet)
{
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Resultado"));
    ASSERT_EQ(form->PageControl1->count(), 2);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Código"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("Vista Previa"));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_TRUE(navigationDisabled());
    EXPECT_TRUE(form->hasBrowser());
    // The view is made when the preview is first turned to, not before.
    EXPECT_EQ(log->created, 0);
    EXPECT_FALSE(form->browserStarted());
    EXPECT_TRUE(form->statusText->text().isEmpty());
}

TEST_F(ResultForm, ToolBarHasTheButtonsInOrderWithTheirHintsAndPictures)
{
    const QList<QAction *> actions = form->ToolBar1->actions();
    // The size is asserted because the loop below indexes hints, which has seven entries, by the
    // position in actions.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_THAT(actions,
                ElementsAre(form->CopyButton, form->CloseButton, form->SaveButton, form->ToolButton1,
                            form->Back, form->Refresh, form->Stop));
    EXPECT_TRUE(form->ToolButton1->isSeparator());
    const QStringList hints{QStringLiteral("Seleccionar todo y Copiar"),
                            QStringLiteral("Cerrar"),
                            QStringLiteral("Guardar"),
                            QString(),
                            QStringLiteral("ToolButton2"),
                            QStringLiteral("ToolButton2"),
                            QStringLiteral("ToolButton2")};
    // The empty hint at index 3 keeps both lists in step; the separator standing there is skipped.
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->isSeparator())
            continue;
        EXPECT_EQ(actions[i]->toolTip(), hints[i]) << i;
        EXPECT_FALSE(actions[i]->icon().isNull()) << i;
    }
    EXPECT_EQ(form->toolBarArea(form->ToolBar1), Qt::LeftToolBarArea);
    EXPECT_EQ(form->ToolBar1->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(ResultForm, CodeEditorIsAnEditableMonospaceEditorWithoutWrapping)
{
    EXPECT_FALSE(form->Memo1->isReadOnly());
    // QFontInfo describes the font the system really matched, while QFont would repeat what was
    // asked for.
    EXPECT_TRUE(QFontInfo(form->Memo1->font()).fixedPitch());
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(ResultForm, ShowResultPutsThePageIntoTheEditorExactly)
{
    // A page as generation leaves it: CR LF after every item, an empty line,
    // characters beyond ASCII and a no-break space that must stay one.
    const QString page = QStringLiteral("<!-- Generado por Galerix -->\r\n<p>Niño\u00a0año</p>\r\n\r\n");
    form->outputLines().add(QStringLiteral("<!-- Generado por Galerix -->"));
    form->outputLines().add(QStringLiteral("<p>Niño\u00a0año</p>"));
    // An empty item still gets its own CR LF, which is why the page ends in two of them.
    form->outputLines().add(QString());
    ASSERT_EQ(form->outputLines().text(), page);

    form->ShowResult();
    EXPECT_TRUE(form->isVisible());
    // QPlainTextEdit::toPlainText would give a plain space for U+00A0 and a bare LF for each line
    // break, so an exact match shows that editorText does neither.
    EXPECT_EQ(form->editorText(), page);
    // Three line breaks make four blocks: the two lines, the empty item and the empty block after
    // the last CR LF.
    EXPECT_EQ(form->Memo1->blockCount(), 4);
}

// A page of many pieces for the code view: 30,000 items of two lines.
class LongPage : public ResultForm
{
protected:
    // Builds the expected text in step with the output lines. Each item has a bare LF inside,
    // which the page is to show as CR LF, and a CR LF after it: item 0 becomes "<li>foto
    // 0\r\nsegunda línea</li>\r\n".
    void SetUp() override
    {
        ResultForm::SetUp();
        for (int i = 0; i < Items; ++i) {
            QString item = QStringLiteral("<li>foto %1\nsegunda línea</li>").arg(i);
            // The item is added before the next line runs, because QString::replace changes it in
            // place and the output lines are to get the bare LF.
            form->outputLines().add(item);
            page += item.replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        }
        // A page of few pieces could be complete before a test looks, and the checks of the
        // unfinished state would then fail or prove nothing.
        ASSERT_GT(page.size(), 3 * CodeViewFill::PieceSize);
    }
    // qWaitFor keeps the event loop running while it waits, which lets the remaining pieces come
    // in. It gives false if the page is still unfinished after 20 seconds.
    bool waitForWholePage() const
    {
        return QTest::qWaitFor([this] { return form->isPageComplete(); }, 20000);
    }
    static constexpr int Items = 30000;
    static constexpr int Blocks = 2 * Items + 1; // and the empty line after the last CR LF
    QString page;
};

TEST_F(LongPage, ShowsItsTopAtOnceAndTheRestFollowsAsTheWholeTextWould)
{
    // The earlier page shows that the first piece replaces the old text and is not added after it.
    form->Memo1->setPlainText(QStringLiteral("<p>una página anterior</p>"));
    form->ShowResult();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isPageComplete());
    EXPECT_EQ(form->Memo1->document()->firstBlock().text(), QStringLiteral("<li>foto 0"));
    EXPECT_LT(form->Memo1->blockCount(), Blocks);

    ASSERT_TRUE(waitForWholePage());
    // An editor given the whole text in one call is the measure. Equal raw text means that no join
    // between two pieces added, lost or split a line break.
    QPlainTextEdit plain;
    plain.setPlainText(page);
    EXPECT_EQ(form->Memo1->blockCount(), Blocks);
    EXPECT_EQ(form->Memo1->document()->toRawText(), plain.document()->toRawText());
    EXPECT_EQ(form->editorText(), page);
    // Filling leaves nothing to undo, and typing afterwards can be undone.
    EXPECT_FALSE(form->Memo1->document()->isUndoAvailable());
    EXPECT_FALSE(form->Memo1->document()->isModified());
    form->Memo1->moveCursor(QTextCursor::Start);
    form->Memo1->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(form->editorText().startsWith(QStringLiteral("x<li>foto 0")));
    form->Memo1->undo();
    EXPECT_EQ(form->editorText(), page);
}

TEST_F(LongPage, WhatNeedsTheWholePageHasItAtOnce)
{
    // Each entry takes the page out of the window by a different way and returns it as UTF-8
    // bytes, so one comparison serves them all.
    const std::vector<std::pair<const char *, std::function<QByteArray()>>> uses{
        {"the editor's text", [&] { return form->editorText().toUtf8(); }},
        {"the preview",
         [&] {
             turnTo(form->TabSheet2);
             return readFile(previewPath());
         }},
        {"the copy",
         [&] {
             form->CopyButton->trigger();
             // The clipboard's text has bare LF, so CR LF is put back before the comparison with
             // page.
             return QGuiApplication::clipboard()->text().replace(u'\n', QStringLiteral("\r\n")).toUtf8();
         }},
        {"the save",
         [&] {
             chosenFile = dir.filePath(QStringLiteral("indice.html"));
             form->SaveButton->trigger();
             return readFile(chosenFile);
         }},
    };
    for (const auto &[use, take] : uses) {
        SCOPED_TRACE(use);
        form->ShowResult();
        // The page must be unfinished here, or a match would not show that the use itself brought
        // in the rest.
        ASSERT_FALSE(form->isPageComplete());
        EXPECT_EQ(take(), page.toUtf8());
        EXPECT_TRUE(form->isPageComplete());
        // Generating again leaves a visible window on the preview, so the test goes back to the
        // code by itself before the next entry.
        if (form->PageControl1->currentWidget() != form->TabSheet1)
            turnTo(form->TabSheet1);
    }
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(LongPage, AKeyOrAClickOnTheCodeViewMeetsTheWholePage)
{
    const std::vector<std::pair<const char *, std::function<void()>>> presses{
        {"select all and copy",
         [&] {
             QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
             EXPECT_EQ(QGuiApplication::clipboard()->text().replace(u'\n', QStringLiteral("\r\n")), page);
         }},
        {"go to the end and type",
         [&] {
             // Had the rest come in after this key, "fin" would stand where the first piece ended
             // and not at the end of the page.
             QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(form->Memo1, QStringLiteral("fin"));
             EXPECT_EQ(form->editorText(), page + QStringLiteral("fin"));
         }},
        {"a click",
         [&] {
             // The point is near the top left corner. With the rest brought in, the click must
             // still fall on the first line.
             QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
             EXPECT_EQ(form->Memo1->textCursor().blockNumber(), 0);
         }},
    };
    for (const auto &[press, check] : presses) {
        SCOPED_TRACE(press);
        form->ShowResult();
        form->Memo1->setFocus();
        // Focus alone must not complete the page; the key or the click in check has to do it.
        ASSERT_FALSE(form->isPageComplete());
        check();
        EXPECT_TRUE(form->isPageComplete());
        EXPECT_EQ(form->Memo1->blockCount(), Blocks);
    }
}

TEST_F(LongPage, TextPutInWhileItComesInStaysWhereItWasPut)
{
    form->ShowResult();
    ASSERT_FALSE(form->isPageComplete());
    // These are direct calls on the editor and not key or mouse events, so they leave the page
    // unfinished, as the assert after them confirms.
    form->Memo1->moveCursor(QTextCursor::Start);
    form->Memo1->insertPlainText(QStringLiteral("<!-- arriba -->"));
    // The end of what is in so far is the end of the page to the user.
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral("<!-- al final -->"));
    ASSERT_FALSE(form->isPageComplete());

    ASSERT_TRUE(waitForWholePage());
    // The remaining pieces go in ahead of the text put at the end. A fill that kept adding at the
    // document's end would leave that text in the middle, and one that kept a fixed offset would
    // be off by the 15 characters put in at the top.
    EXPECT_EQ(form->editorText(),
              QStringLiteral("<!-- arriba -->") + page + QStringLiteral("<!-- al final -->"));
}

TEST_F(LongPage, ANewPageReplacesOneStillComingInAndAHiddenWindowFillsOn)
{
    form->ShowResult();
    // Closing hides the window while most of the page is still to come; the filling must go on
    // without it being visible.
    form->close();
    ASSERT_TRUE(waitForWholePage());
    EXPECT_EQ(form->editorText(), page);

    form->ShowResult();
    ASSERT_FALSE(form->isPageComplete());
    generate(QStringLiteral("otra"));
    // A page this short fits into the first piece, so it is complete as soon as it is shown.
    EXPECT_TRUE(form->isPageComplete());
    // The wait gives the event loop time to deliver any piece left over from the long page, which
    // would then show up beside "otra".
    QTest::qWait(50);
    EXPECT_EQ(form->editorText(), QStringLiteral("otra\r\n"));
}

TEST_F(ResultForm, TurningToThePreviewWritesTheEditorsTextAndLoadsItByAFileAddress)
{
    generate(QStringLiteral("<html>\r\n<body>uno</body>"));
    // The user's edits are what is previewed.
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral("<!-- editado ñ -->"));

    turnTo(form->TabSheet2);

    // The editor's line breaks go out as CR LF and ñ as the two UTF-8 bytes C3 B1. The typed text
    // has no line break after it, and none is added.
    EXPECT_EQ(readFile(previewPath()), QByteArray("<html>\r\n<body>uno</body>\r\n<!-- editado \xc3\xb1 -->"));
    ASSERT_THAT(log->navigations, ElementsAre(QUrl::fromLocalFile(previewPath())));
    EXPECT_EQ(log->navigations[0].scheme(), QStringLiteral("file"));
    EXPECT_EQ(log->created, 1);
    EXPECT_TRUE(navigationEnabled());
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, EveryTurnToThePreviewWritesItAgainWithTheSameView)
{
    generate(QStringLiteral("primera"));
    turnTo(form->TabSheet2);
    turnTo(form->TabSheet1);
    EXPECT_TRUE(navigationDisabled());
    EXPECT_EQ(log->stops, 1); // leaving the preview stops a load under way

    // This text has no line break at its end, so the file must hold exactly these seven bytes.
    form->Memo1->setPlainText(QStringLiteral("segunda"));
    turnTo(form->TabSheet2);
    EXPECT_EQ(readFile(previewPath()), QByteArray("segunda"));
    // Two turns to the preview make two loads, but the view made for the first is used for the
    // second.
    EXPECT_EQ(log->navigations.size(), 2);
    EXPECT_EQ(log->created, 1);
}

TEST_F(ResultForm, ThePreviewReplacesAPlantedSymbolicLinkInsteadOfWritingThroughIt)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "keep me");
    // The link has the preview's own name and leads to a file in another directory. Opening that
    // name for writing would follow the link and change victim.txt, so the preview has to take the
    // name with a file of its own.
    ASSERT_TRUE(QFile::link(victim, previewPath()));

    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);

    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
    const QFileInfo preview(previewPath());
    EXPECT_FALSE(preview.isSymLink());
    EXPECT_EQ(readFile(previewPath()), QByteArray("pagina\r\n"));
    // Nothing but the preview file was left in the directory.
    EXPECT_THAT(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                ElementsAre(QStringLiteral("~velmora.html")));
}

TEST_F(ResultForm, ThePreviewOverwritesAnExistingFileOfItsName)
{
    // The old text has eight bytes and the new page seven, so a write that did not cut the file
    // short would leave a byte behind.
    writeFile(previewPath(), "old text");
    generate(QStringLiteral("nuevo"));
    turnTo(form->TabSheet2);
    EXPECT_EQ(readFile(previewPath()), QByteArray("nuevo\r\n"));
}

// A base directory in which no preview can be written, with the errno value its message is to
// explain. The test's parameters are made without a fixture, so they cannot call base(); the
// missing directory is marked by an empty string and put together in the test.
struct BadBaseCase
{
    const char *name;
    QString selected; // empty: a directory that does not exist
    int cause; // 0: nothing could even be tried
};

class ResultFormBadBase : public ResultForm, public ::testing::WithParamInterface<BadBaseCase>
{
};

TEST_P(ResultFormBadBase, APreviewThatCannotBeWrittenIsReportedAndLoadsNothing)
{
    const QString selected
        = GetParam().selected.isEmpty() ? base() + QStringLiteral("gone/") : GetParam().selected;
    generate(QStringLiteral("pagina"));
    selectedPath = selected;
    // "?" must never become a file beside wherever the program runs.
    const QString previousCurrent = QDir::currentPath();
    // Joined with the file name, "?" gives the relative path "?~velmora.html". Making the
    // temporary directory current means that such a file would appear in the listing at the end.
    QDir::setCurrent(dir.path());

    turnTo(form->TabSheet2);

    // The current directory belongs to the whole process, so it is put back before the checks and
    // later tests do not inherit it.
    QDir::setCurrent(previousCurrent);
    const QString preview = selected + QStringLiteral("~velmora.html");
    // Without a cause the message gives just the file, as in "Cannot create file ?~velmora.html.";
    // with one, the system's reason belongs to it too.
    EXPECT_THAT(errors,
                ElementsAre(GetParam().cause == 0 ? QStringLiteral("Cannot create file %1.").arg(preview)
                                                  : cannotWrite(preview, GetParam().cause)));
    EXPECT_THAT(log->navigations, IsEmpty());
    // The failure does not send the user back: the preview page stays in front with its navigation
    // enabled, although nothing was loaded.
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
    EXPECT_TRUE(navigationEnabled());
    // AllEntries counts directories too, so the missing "gone" must not have been created on the
    // way.
    EXPECT_THAT(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                IsEmpty());
}

// The case names become part of the test names, so they keep to letters.
INSTANTIATE_TEST_SUITE_P(Cases, ResultFormBadBase,
                         ::testing::Values(BadBaseCase{"NoDirectorySelected", QStringLiteral("?"), 0},
                                           BadBaseCase{"DirectoryGone", QString(), ENOENT}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ResultForm, ClosingDeletesThePreviewFileAndHidesTheWindow)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    ASSERT_TRUE(QFile::exists(previewPath()));

    form->CloseButton->trigger();

    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(previewPath()));
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, ClosingAfterAnotherBaseWasChosenDeletesThePreviewItWroteOnly)
{
    QTemporaryDir other;
    const QString otherPreview = other.filePath(QStringLiteral("~velmora.html"));
    writeFile(otherPreview, "the user's own page");
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);

    // The base changes after the preview was written. A close that worked out the path from the
    // current selection would delete the user's page and leave its own behind.
    selectedPath = other.path() + u'/';
    form->close();

    EXPECT_FALSE(QFile::exists(previewPath()));
    EXPECT_EQ(readFile(otherPreview), QByteArray("the user's own page"));
}

TEST_F(ResultForm, AFileOfThePreviewsNameThatItDidNotWriteIsNeverDeleted)
{
    // The user's own file, at the start and after the preview was replaced.
    writeFile(previewPath(), "the user's own page");
    // The window has written nothing yet, so neither this call nor closing may touch a file that
    // merely has the preview's name.
    form->deletePreviewFile();
    form->close();
    EXPECT_EQ(readFile(previewPath()), QByteArray("the user's own page"));

    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    ASSERT_EQ(readFile(previewPath()), QByteArray("pagina\r\n"));
    // Removing the file and writing another under the same name leaves the path as the window
    // remembers it, but not the file. The path alone therefore cannot decide whether the file may
    // be deleted.
    ASSERT_TRUE(QFile::remove(previewPath()));
    writeFile(previewPath(), "saved over it");

    form->close();
    form->deletePreviewFile();
    EXPECT_EQ(readFile(previewPath()), QByteArray("saved over it"));
}

TEST_F(ResultForm, ClosingWithoutAPreviewOrASelectionIsSilent)
{
    generate(QStringLiteral("pagina"));
    // No preview was written and "?" names no directory. Closing has nothing to delete and must
    // not turn that into an error.
    selectedPath = QStringLiteral("?");
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, ShowingTheWindowAgainOpensOnCodeWithTheNavigationDisabled)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    // The window is closed while on the preview, so the next showing has to return to the code by
    // itself.
    form->close();

    generate(QStringLiteral("otra"));

    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_TRUE(navigationDisabled());
    EXPECT_EQ(log->navigations.size(), 1); // showing is no page change
}

TEST_F(ResultForm, GeneratingAgainWhileOnThePreviewRefillsTheEditorAndStaysThere)
{
    generate(QStringLiteral("primera"));
    turnTo(form->TabSheet2);

    // Here the window is still visible, unlike after a close, so the page in front stays. The
    // preview file and the loaded view keep the first text until the next turn to the preview
    // writes it again.
    generate(QStringLiteral("segunda"));

    EXPECT_EQ(form->editorText(), QStringLiteral("segunda\r\n"));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
    EXPECT_TRUE(navigationEnabled());
    EXPECT_EQ(readFile(previewPath()), QByteArray("primera\r\n"));
    EXPECT_EQ(log->navigations.size(), 1);
}

TEST_F(ResultForm, APreviewLeftAtTheProgramsEndIsDeleted)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    ASSERT_TRUE(QFile::exists(previewPath()));

    // Called with the window still open: the deletion does not depend on a close having come
    // first.
    form->deletePreviewFile();
    EXPECT_FALSE(QFile::exists(previewPath()));
}

TEST_F(ResultForm, DestroyingTheWindowDeletesThePreviewItWrote)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    // At the program's end the main window, and with it the tree, may be gone.
    form->setBasePathSource([]() -> QString { throw std::logic_error("the tree is gone"); });

    // The destructor has to work from the path it remembers. Asking for the base directory would
    // throw here, and an exception that leaves a destructor ends the program.
    form.reset();
    EXPECT_FALSE(QFile::exists(previewPath()));
}

TEST_F(ResultForm, SaveWritesTheEditorsTextThenClosesAndDeletesThePreview)
{
    generate(QStringLiteral("<html>\r\n</html>"));
    turnTo(form->TabSheet2);
    chosenFile = dir.filePath(QStringLiteral("indice.html"));

    form->SaveButton->trigger();

    // The dialog was asked for once and started in the selected base directory.
    EXPECT_THAT(saveStarts, ElementsAre(base()));
    EXPECT_THAT(savesAsking, ElementsAre(true));
    // The saved bytes are the editor's whole text, with the CR LF that generating adds after the
    // item.
    EXPECT_EQ(readFile(chosenFile), QByteArray("<html>\r\n</html>\r\n"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(previewPath()));
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, SaveReplacesAnExistingFileKeepingItsPermissions)
{
    chosenFile = dir.filePath(QStringLiteral("indice.html"));
    // The old text is longer than the new page, so a remainder of it would show in the comparison.
    writeFile(chosenFile, "old old old old old");
    // QFile::permissions reports the owner's rights and the current user's rights as separate
    // flags, so both pairs are named for the equality below to hold. Read and write for the owner
    // alone also differs from what a newly created file usually gets.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(chosenFile, permissions));
    generate(QStringLiteral("nuevo"));

    form->SaveButton->trigger();

    EXPECT_EQ(readFile(chosenFile), QByteArray("nuevo\r\n"));
    EXPECT_EQ(QFile::permissions(chosenFile), permissions);
}

TEST_F(ResultForm, CancellingTheSaveDialogChangesNothing)
{
    generate(QStringLiteral("pagina"));
    // An empty name is the dialog's answer when the user cancels.
    chosenFile.clear();
    form->SaveButton->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, ASaveThatFailsIsReportedAndTheWindowStaysOpen)
{
    generate(QStringLiteral("pagina"));
    // The folder "gone" does not exist, so the write fails with ENOENT. Like a cancelled save, a
    // failed one leaves the window and its text in front.
    chosenFile = dir.filePath(QStringLiteral("gone/indice.html"));

    form->SaveButton->trigger();

    EXPECT_THAT(errors, ElementsAre(cannotWrite(chosenFile, ENOENT)));
    EXPECT_TRUE(form->isVisible());
}

// The base directory and the saved page on a small tmpfs of their own, full.
class ResultFormOnAFullDisk : public ResultForm
{
protected:
    // The mount point is made inside the fixture's temporary directory, so the base SetUp has to
    // come first. Where the mount is not possible the tests are skipped with the reason and do not
    // fail.
    void SetUp() override
    {
        ResultForm::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("disk")));
        mount.emplace(disk());
        if (!mount->mounted())
            GTEST_SKIP() << mount->skipped().toStdString();
    }
    // The order is set by hand because the destructors would run the other way round: mount
    // belongs to this derived class and would go before the base fixture's form.
    void TearDown() override
    {
        form.reset(); // its preview, if any, goes before the disk does
        mount.reset();
    }

    QString disk() const { return dir.filePath(QStringLiteral("disk")); }
    // Takes up the remaining space with one file. An ASSERT ends just the function it stands in,
    // so callers wrap this in ASSERT_NO_FATAL_FAILURE to stop as well.
    void fill()
    {
        const QString filled = test::fillFileSystem(disk() + QStringLiteral("/filler"));
        ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();
    }

    // Optional because its directory exists only once SetUp has made it.
    std::optional<test::TmpfsMount> mount;
};

TEST_F(ResultFormOnAFullDisk, SaveSaysWhyInSpanishAndKeepsTheOldPage)
{
    chosenFile = disk() + QStringLiteral("/indice.html");
    // The old page is written while there is still room; after fill it could not be.
    writeFile(chosenFile, "la página de antes");
    ASSERT_NO_FATAL_FAILURE(fill());
    generate(QStringLiteral("nueva"));

    form->SaveButton->trigger();

    EXPECT_THAT(errors, ElementsAre(cannotWrite(chosenFile, ENOSPC)));
    // The old page must come through whole, so the new text may not be written over it before it
    // is known to fit.
    EXPECT_EQ(readFile(chosenFile), QByteArray("la página de antes"));
    // The listing shows that no half-written temporary file stays on the disk.
    EXPECT_THAT(test::namesIn(disk()), ElementsAre(QStringLiteral("filler"), QStringLiteral("indice.html")));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ResultFormOnAFullDisk, APreviewThatDoesNotFitSaysWhyAndLoadsNothing)
{
    // The file name is joined directly to selectedPath, so the path needs its closing slash.
    selectedPath = disk() + u'/';
    ASSERT_NO_FATAL_FAILURE(fill());
    generate(QStringLiteral("pagina"));

    turnTo(form->TabSheet2);

    EXPECT_THAT(errors, ElementsAre(cannotWrite(selectedPath + QStringLiteral("~velmora.html"), ENOSPC)));
    EXPECT_THAT(log->navigations, IsEmpty());
    // The preview that did not fit leaves no partial file behind, just the filler.
    EXPECT_THAT(test::namesIn(disk()), ElementsAre(QStringLiteral("filler")));
}

// A picture or file name with a line break or a terminal's escape sequence
// shows its control characters as U+FFFD: each problem stays one line.
TEST_F(ResultForm, NamesWithControlCharactersKeepEachMessageOneLine)
{
    generate(QStringLiteral("pagina"));
    form->showPictureProblems({QStringLiteral("No se pudo leer la imagen «a\nb.jpg»."),
                               QStringLiteral("No se pudo leer la imagen «x\x1b]0;pwn\x07.jpg».")});
    // The label gives the number of problems and the first of them, with the line break inside the
    // name replaced.
    EXPECT_EQ(form->pictureProblems->text(),
              QStringLiteral("2 imágenes con problemas. No se pudo leer la imagen «a\uFFFDb.jpg»."));
    // The tooltip has one problem a line, so a raw line break in a name would look like another
    // problem. The escape and bell characters become U+FFFD, while the printable "]0;pwn" between
    // them stays.
    EXPECT_EQ(form->pictureProblems->toolTip(),
              QStringLiteral("No se pudo leer la imagen «a\uFFFDb.jpg».\n"
                             "No se pudo leer la imagen «x\uFFFD]0;pwn\uFFFD.jpg»."));

    // The folder with the escape character in its name does not exist, so the save fails and its
    // message has to show this path, with both control characters replaced.
    chosenFile = dir.filePath(QStringLiteral("gone\x1b[2J/indice\n.html"));
    form->SaveButton->trigger();
    EXPECT_THAT(
        errors,
        ElementsAre(cannotWrite(dir.path() + QStringLiteral("/gone\uFFFD[2J/indice\uFFFD.html"), ENOENT)));
}

TEST_F(ResultForm, SaveStartsInTheHomeFolderWhenNoBaseDirectoryIsSelected)
{
    generate(QStringLiteral("pagina"));
    // With "?" there is no base directory to start in.
    selectedPath = QStringLiteral("?");
    form->SaveButton->trigger();
    EXPECT_THAT(saveStarts, ElementsAre(QDir::homePath()));
}

TEST_F(ResultForm, CopyTakesTheWholeEditorTextOnEitherPage)
{
    generate(QStringLiteral("<p>uno</p>\r\n<p>dos\u00a0tres</p>"));
    for (QWidget *page : {form->TabSheet1, form->TabSheet2}) {
        if (form->PageControl1->currentWidget() != page)
            turnTo(page);
        // Cleared for each page, so that the second pass cannot succeed on what the first one
        // copied.
        QGuiApplication::clipboard()->clear();
        form->CopyButton->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<p>uno</p>\n<p>dos\u00a0tres</p>\n"));
        // characterCount includes the separator that ends the last block, which cannot be
        // selected; hence one less.
        EXPECT_EQ(form->Memo1->textCursor().selectedText().size(),
                  form->Memo1->document()->characterCount() - 1);
    }
}

TEST_F(ResultForm, TheViewsStatusTextIsTheStatusBarsText)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    // The window hands the view a callback for its status text, and log keeps it. Calling it here
    // plays the part of the view.
    ASSERT_TRUE(log->statusText);
    log->statusText(QStringLiteral("file:///fotos/a.jpg"));
    EXPECT_EQ(form->statusText->text(), QStringLiteral("file:///fotos/a.jpg"));
}

TEST_F(ResultForm, NavigationButtonsDriveTheViewAndItsFailuresAreSwallowed)
{
    generate(QStringLiteral("pagina"));
    turnTo(form->TabSheet2);
    // Set after the turn, so the view is made and the page loaded before calls begin to fail.
    log->failCalls = true;

    form->Back->trigger();
    form->Refresh->trigger();
    form->Stop->trigger();

    // The counts show that each button reached the view once, so the empty error list means
    // swallowed failures and not calls left out.
    EXPECT_EQ(log->backs, 1);
    EXPECT_EQ(log->reloads, 1);
    EXPECT_EQ(log->stops, 1);
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, WithoutAViewOnlyCodeIsOfferedAndCopySaveAndCloseWork)
{
    // An empty factory tells the window from the start that there is no view to be had, so the
    // preview page is missing before anything is clicked.
    form = make(HtmlViewFactory{});
    generate(QStringLiteral("pagina"));

    EXPECT_FALSE(form->hasBrowser());
    ASSERT_EQ(form->PageControl1->count(), 1);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Código"));
    for (QAction *action : {form->Back, form->Refresh, form->Stop})
        EXPECT_FALSE(action->isVisible());

    form->CopyButton->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pagina\n"));
    chosenFile = dir.filePath(QStringLiteral("indice.html"));
    form->SaveButton->trigger();
    EXPECT_EQ(readFile(chosenFile), QByteArray("pagina\r\n"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ResultForm, AViewThatCannotBeMadeWhenFirstNeededFallsBackSilently)
{
    int attempts = 0;
    // This factory exists but throws, so the lack of a view shows only at the first turn to the
    // preview.
    form = make([&](QWidget *) -> std::unique_ptr<HtmlView> {
        ++attempts;
        throw std::runtime_error("no view on this system");
    });
    generate(QStringLiteral("pagina"));

    clickTab(form->TabSheet2);

    // Taking the preview page away changes the current page again; that must not lead to a second
    // attempt, a preview file or a message.
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(form->hasBrowser());
    EXPECT_EQ(form->PageControl1->count(), 1);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_FALSE(form->Back->isVisible());
    EXPECT_FALSE(QFile::exists(previewPath()));
    EXPECT_THAT(errors, IsEmpty());
}

TEST(SaveDialog, OffersTheThreeFiltersAddsHtmlAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    const auto dialog = makeSaveDialog(nullptr, dir.path());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_THAT(dialog->nameFilters(),
                ElementsAre(QStringLiteral("Documentos HTML (*.htm *.html)"),
                            QStringLiteral("Archivos de Texto (*.txt)"),
                            QStringLiteral("Todos los Archivos (*)")));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Documentos HTML (*.htm *.html)"));
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("html"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Both sides are resolved to canonical paths, because the temporary directory may be reached
    // through a symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

// With the toolkit's Spanish catalogue and the texts it lacks, installed as
// the program starts, the dialog's list names its columns and a folder's
// kind in Spanish.
TEST(SaveDialog, TheFileListSpeaksSpanish)
{
    QTranslator catalogue;
    // The catalogue may be absent on the machine. The test goes on without it, and installed
    // decides whether the one text that comes from it is checked.
    const bool installed
        = catalogue.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&catalogue);
    ToolkitTextGaps gaps;
    // Qt asks the translator installed last first, so gaps is asked before the catalogue.
    ASSERT_TRUE(QCoreApplication::installTranslator(&gaps));
    // The application is shared with the other tests. Declared after both translators, the guard
    // runs before they are destroyed.
    const auto uninstall = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&gaps);
        QCoreApplication::removeTranslator(&catalogue);
    });

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("viaje")));
    const auto dialog = makeSaveDialog(nullptr, dir.path(), true);
    auto *model = dialog->findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    const QModelIndex folder = model->index(dir.filePath(QStringLiteral("viaje")));
    // The model collects file details in the background, so the type is empty at first; the wait
    // keeps events running until it arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->type(folder) != QString(); }, 10000));
    EXPECT_EQ(model->type(folder), QStringLiteral("Carpeta"));
    // Column 2 is the model's type column, the one the list shows to the user.
    EXPECT_EQ(model->index(folder.row(), 2, folder.parent()).data().toString(), QStringLiteral("Carpeta"));
    if (installed) { // from Qt's own catalogue
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    }
}

} // namespace
} // namespace galerix
