// The preview of a set of pages in the real browser engine: pages from
// memory, pictures from the disk, links between the pages and Back.
#include "tests/shared/FailingWrites.h"
#include "ui/result/TResultForm.h"
#include "ui/result/WebEngineHtmlView.h"
#include "ui/support/ErrorReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An upper limit and not a delay: qWaitFor returns as soon as its condition holds.
constexpr int WaitMs = 20000;

// Takes the whole page as one piece of HTML. Adding it to the text closes it with a line end, so
// the tests compare the editor's text with the HTML plus "\r\n".
SetPage setPage(int album, int page, int pages, const QByteArray &path, const QString &title,
                const QString &html)
{
    SetPage result;
    result.place = {album, page, pages, path};
    result.title = title;
    result.text.add(html);
    return result;
}

class ResultPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The factory is empty when the engine cannot run here. Skipping in SetUp keeps the test
        // body from running with a null form.
        const HtmlViewFactory factory = webEngineHtmlViewFactory();
        if (!factory)
            GTEST_SKIP() << "Qt WebEngine's helper process is missing";
        form = std::make_unique<TResultForm>(factory);
        form->setBasePathSource([this] { return dir.path() + u'/'; });
    }

    // The value of a script in the preview's page, waited for.
    QVariant evaluate(const QString &script)
    {
        bool answered = false;
        QVariant result;
        // The script's answer arrives later through the event loop, so the flag tells an answer
        // that is an empty value from no answer yet. After a timeout the failure is recorded and
        // an invalid value is returned, which converts to 0, false or an empty string.
        view()->page()->runJavaScript(script, [&](const QVariant &value) {
            answered = true;
            result = value;
        });
        if (!QTest::qWaitFor([&] { return answered; }, WaitMs))
            ADD_FAILURE() << "no answer from: " << script.toStdString();
        return result;
    }
    // Asks the page again and again, so it also works across a navigation in which the element
    // does not exist at first. Boolean() is needed because a DOM element cannot be handed back as
    // a value, while its presence can.
    bool waitFor(const QString &expression)
    {
        return QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("Boolean(%1)").arg(expression)).toBool(); }, WaitMs);
    }

    // Clicks the middle of an element as a person does, on the view's input widget.
    void click(const QString &id)
    {
        // The rectangle is relative to the visible part of the page, which matches the widget's
        // coordinates while the page is not zoomed.
        const QVariantList point
            = evaluate(
                  QStringLiteral(
                      "(function () { var r = document.getElementById('%1')"
                      ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                      .arg(id))
                  .toList();
        ASSERT_EQ(point.size(), 2);
        // QWebEngineView takes its input through a child widget, reached as its focus proxy. Mouse
        // events sent to the view itself would not get to the page.
        QWidget *input = view()->focusProxy();
        ASSERT_NE(input, nullptr);
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(point[0].toDouble()), qRound(point[1].toDouble())));
    }

    // Looked up on each call and null until the form has made its preview. The tests therefore
    // wait for the view and its focus proxy before they use either.
    QWebEngineView *view() const { return form->findChild<QWebEngineView *>(); }

    QTemporaryDir dir;
    QStringList errors;
    ScopedPresenters presenters{[this](QWidget *, const QString &text) { errors << text; }};
    std::unique_ptr<TResultForm> form;
};

TEST_F(ResultPreview, FollowsALinkToAnotherPageOfTheSetAndBackGoesBackWithoutWritingAFile)
{
    // The width of 4 is what the test looks for later: a picture that did not load reports a
    // natural width of 0.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("foto.png"))));
    const QString first
        = QStringLiteral("<!DOCTYPE html><html><body><img id=\"foto\" src=\"foto.png\" alt=\"\">"
                         "<p><a id=\"next\" href=\"2024/index.html\">Año 2024</a></p></body></html>");
    const QString second
        = QStringLiteral("<!DOCTYPE html><html><body><p id=\"here\">Año 2024 — niño</p>"
                         "<p><a id=\"up\" href=\"../index.html\">Portada</a></p></body></html>");
    PageSet set;
    set.firstName = "index.html";
    set.pages.push_back(setPage(0, 1, 1, "index.html", QStringLiteral("Fotos"), first));
    set.pages.push_back(setPage(1, 1, 1, "2024/index.html", QStringLiteral("Año 2024"), second));
    form->ShowPageSet(set);
    form->resize(800, 600);

    auto *bar = form->PageControl1->findChild<QTabBar *>();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(form->PageControl1->indexOf(form->TabSheet2)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view() && view()->focusProxy(); }, WaitMs));
    // "complete" is also true for a picture that failed to load, so the width is checked after it.
    ASSERT_TRUE(waitFor(
        QStringLiteral("document.getElementById('foto') && document.getElementById('foto').complete")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('foto').naturalWidth")).toInt(), 4);

    click(QStringLiteral("next"));
    // The click only starts the navigation. The form learns of the new page from the view, so its
    // page number is waited for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->shownSetPage() == 1; }, WaitMs));
    EXPECT_EQ(form->editorText(), second + QStringLiteral("\r\n"));
    EXPECT_EQ(form->albumChooser->currentIndex(), 1);
    // The form may follow the navigation before the document is built, so the element is waited
    // for separately.
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('here')")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('here').textContent")).toString(),
              QStringLiteral("Año 2024 — niño"));

    // The page before is also served from memory, so going back must move the form's page, its
    // code and the preview together.
    form->Back->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->shownSetPage() == 0; }, WaitMs));
    EXPECT_EQ(form->editorText(), first + QStringLiteral("\r\n"));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('next')")));

    // The picture is still the only entry: neither page, nor a folder for the second one, was
    // written for the preview.
    EXPECT_THAT(test::namesIn(dir.path()), ElementsAre(QStringLiteral("foto.png")));
    EXPECT_THAT(errors, IsEmpty());
}

// The status line names a link of the set by the path of its file, never by
// the preview's own address, and forgets it once it has been followed.
TEST_F(ResultPreview, TheStatusLineNamesLinksByTheirPathAndForgetsAFollowedOne)
{
    const QString first = QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\">"
                                         "<p><a id=\"next\" href=\"2024/index.html\">Año 2024</a></p>"
                                         "</body></html>");
    const QString second = QStringLiteral("<!DOCTYPE html><html><body><p id=\"here\">2024</p></body></html>");
    PageSet set;
    set.firstName = "index.html";
    set.pages.push_back(setPage(0, 1, 1, "index.html", QStringLiteral("Fotos"), first));
    set.pages.push_back(setPage(1, 1, 1, "2024/index.html", QStringLiteral("Año 2024"), second));
    form->ShowPageSet(set);
    form->resize(800, 600);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view() && view()->focusProxy(); }, WaitMs));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('next')")));

    // The position is worked out here instead of using click, because the pointer must first rest
    // on the link without pressing it.
    const QVariantList point
        = evaluate(QStringLiteral(
                       "(function () { var r = document.getElementById('next')"
                       ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
              .toList();
    ASSERT_EQ(point.size(), 2);
    const QPoint at(qRound(point[0].toDouble()), qRound(point[1].toDouble()));
    // The expected text is a plain file path, made from the base directory and the page's path in
    // the set.
    const QString target = dir.path() + QStringLiteral("/2024/index.html");
    QTest::mouseMove(view()->focusProxy(), at);
    // The status line is read before the click, since it has to name the link first for its
    // clearing to prove anything.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->statusText->text() == target; }, WaitMs))
        << form->statusText->text().toStdString();

    click(QStringLiteral("next"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->shownSetPage() == 1; }, WaitMs));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('here')")));
    // The pointer has not moved since the click, so nothing but following the link accounts for
    // the text being gone.
    EXPECT_EQ(form->statusText->text(), QString());
}

// A new generation rewrites thumbnails in place of the old ones: the next
// preview, and Refresh, show them as the disk now holds them, not as the
// engine saw them before.
TEST_F(ResultPreview, ThumbnailsShowAsTheyAreAfterANewGeneration)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("miniaturas")));
    const QString thumbnail = dir.filePath(QStringLiteral("miniaturas/a.jpg.png"));
    // As the thumbnail runs do: written beside its place, then renamed into it.
    const auto writeThumbnail = [&](int width) {
        QImage picture(width, 10, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString written = thumbnail + QStringLiteral(".new");
        // The format is given by name because the suffix ".new" does not tell it. The C rename
        // replaces an existing file, whereas QFile::rename refuses to, and the second and third
        // runs depend on that.
        return picture.save(written, "PNG")
            && ::rename(QFile::encodeName(written), QFile::encodeName(thumbnail)) == 0;
    };
    ASSERT_TRUE(writeThumbnail(40));
    const QString html
        = QStringLiteral("<!DOCTYPE html><html><body><a href=\"viaje/index.html\"><img id=\"cover\" "
                         "src=\"miniaturas/a.jpg.png\" loading=\"lazy\" decoding=\"async\"></a>"
                         "</body></html>");
    PageSet set;
    set.firstName = "index.html";
    set.pages.push_back(setPage(0, 1, 1, "index.html", QStringLiteral("Fotos"), html));
    set.pages.push_back(
        setPage(1, 1, 1, "viaje/index.html", QStringLiteral("Viaje"), QStringLiteral("<p>viaje</p>")));
    const QString coverWidth = QStringLiteral("document.getElementById('cover').naturalWidth");
    const QString coverDone
        = QStringLiteral("document.getElementById('cover') && document.getElementById('cover').complete");
    form->ShowPageSet(set);
    form->resize(800, 600);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view() && view()->focusProxy(); }, WaitMs));
    ASSERT_TRUE(waitFor(coverDone));
    EXPECT_EQ(evaluate(coverWidth).toInt(), 40);

    // The page of before is marked, to know when the new one stands.
    const QString newPageDone = QStringLiteral("!window.shownBefore && ") + coverDone;

    // Generated again, and the preview turned to anew.
    ASSERT_TRUE(writeThumbnail(20));
    evaluate(QStringLiteral("window.shownBefore = true"));
    form->ShowPageSet(set);
    // Choosing the tab that is already current signals no change, so the test goes by way of the
    // other tab to have the preview turned to again.
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    ASSERT_TRUE(waitFor(newPageDone));
    EXPECT_EQ(evaluate(coverWidth).toInt(), 20);

    // A third width, so that Refresh is seen to read the disk itself and not to repeat what the
    // turn to the preview just loaded.
    ASSERT_TRUE(writeThumbnail(30));
    evaluate(QStringLiteral("window.shownBefore = true"));
    form->Refresh->trigger();
    ASSERT_TRUE(waitFor(newPageDone));
    EXPECT_EQ(evaluate(coverWidth).toInt(), 30);
}

} // namespace
} // namespace galerix
