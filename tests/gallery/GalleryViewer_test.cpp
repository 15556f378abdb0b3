/*
 * Drives a generated gallery page in a live browser view and checks what a visitor would meet: the
 * grid, the viewer, reduced motion, plain links and accessibility. One folder of test pictures is
 * built for the suite and shared by its tests, while each test has its own browser and loads the
 * page afresh. A test acts by click, key or touch, then waits for a condition written in
 * JavaScript before it reads the caption or position, because the page answers in its own time.
 * The console must be free of errors when a test ends.
 */
#include "tests/gallery/AxeCheck.h"
#include "tests/gallery/BrowserView.h"
#include "tests/gallery/GalleryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPointingDevice>

#include <memory>

// The page of the scheme "Galería" in a real browser engine: its grid, its
// viewer driven by mouse, keys and touch, and the page without JavaScript.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace galerix::test {
namespace {

using ::testing::IsEmpty;

// Holds a JavaScript expression, not a result: the tests put ".open" after it or "!" before it,
// and each script looks the element up anew.
const QString Viewer = QStringLiteral("document.getElementById('visor')");

// CSS counts children from 1, so thumbnailLink(2) selects the picture whose position reads "2 de
// 5".
QString thumbnailLink(int number)
{
    return QStringLiteral("#galeria li:nth-child(%1) a").arg(number);
}

class GalleryViewer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_folder = new GalleryFolder(testPictures()); }
    static void TearDownTestSuite()
    {
        // Cleared as well as deleted, so that no dangling pointer is left if the suite is set up
        // again in the same process, as happens when tests are repeated.
        delete s_folder;
        s_folder = nullptr;
    }

    // A failed load is fatal here, so googletest skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(browser.load(s_folder->pageUrl())); }
    void TearDown() override { EXPECT_THAT(browser.consoleErrors(), IsEmpty()); }

    bool isOpen() { return browser.evaluate(Viewer + QStringLiteral(".open")).toBool(); }

    // The file name of the picture the viewer shows.
    QString shownName()
    {
        return browser.text(QStringLiteral("decodeURIComponent(new URL(document.querySelector('.visor-foto')."
                                           "src).pathname.split('/').pop())"));
    }
    QString caption()
    {
        // textContent gives the caption with its entities already decoded, and gives it even when
        // the element is not displayed.
        return browser.text(QStringLiteral("document.querySelector('.visor-pie').textContent"));
    }
    QString position()
    {
        return browser.text(QStringLiteral("document.querySelector('.visor-posicion').textContent"));
    }

    // Waits until the viewer shows `name` loaded in full.
    bool waitForShown(const QString &name)
    {
        // An image that failed to load also counts as complete, so naturalWidth must be above 0
        // too. The conditions stop at the first false one, and the URL is parsed only once a
        // picture is there. Its last path segment is decoded because src holds the name
        // percent-encoded. Both arguments go to a single arg() call, so a "%1" inside a name would
        // not be replaced in turn.
        return browser.waitFor(
            QStringLiteral("(function () {"
                           "  var foto = document.querySelector('.visor-foto');"
                           "  return %1.open && foto.complete && foto.naturalWidth > 0"
                           "    && decodeURIComponent(new URL(foto.src).pathname.split('/')"
                           "         .pop()) === %2;"
                           "})()")
                .arg(Viewer, BrowserView::jsString(name)));
    }

    bool focusIsOn(const QString &selector)
    {
        // Waits instead of asking once, since focus may move only after the viewer has closed.
        return browser.waitFor(QStringLiteral("document.activeElement === document.querySelector(%1)")
                                   .arg(BrowserView::jsString(selector)));
    }

    static inline GalleryFolder *s_folder = nullptr;
    BrowserView browser;
};

TEST_F(GalleryViewer, TheGridKeepsEveryBoxSquareAndAlikeADamagedPictureIncluded)
{
    // "CSS1Compat" means standards mode; in quirks mode the browser would lay the boxes out by
    // other rules.
    EXPECT_EQ(browser.text(QStringLiteral("document.compatMode")), QStringLiteral("CSS1Compat"));
    // Sizes are rounded to whole pixels, so fractions from dividing the row do not count as
    // differences.
    const QVariantList boxes
        = browser
              .evaluate(QStringLiteral("Array.prototype.map.call("
                                       "document.querySelectorAll('#galeria a'), function (a) {"
                                       "  var r = a.getBoundingClientRect();"
                                       "  return [Math.round(r.width), Math.round(r.height)];"
                                       "})"))
              .toList();
    // Fatal, because front() below needs a list that is not empty.
    ASSERT_EQ(boxes.size(), qsizetype(testPictures().size()));
    const QVariantList first = boxes.front().toList();
    // Without a lower bound, boxes collapsed to 0 x 0 would pass as square and alike.
    EXPECT_GT(first[0].toInt(), 150);
    // Width and height are both held against the first width: if that is 200, a box of 200 x 180
    // fails, and so does the first box itself if it is not square.
    for (const QVariant &box : boxes)
        EXPECT_EQ(box.toList(), (QVariantList{first[0], first[0]}));
}

TEST_F(GalleryViewer, AClickOpensThePictureArrowsStepAndEscapeReturnsToItsThumbnail)
{
    browser.click(thumbnailLink(2));
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
    // The tag and the quotes must come back as typed: had the caption been read as markup, "<b>"
    // would be missing from the text.
    EXPECT_EQ(caption(), QStringLiteral("Barcos <b>&\"' en el puerto"));
    EXPECT_EQ(position(), QStringLiteral("2 de 5"));
    // Taller than the window: shown whole inside it.
    EXPECT_TRUE(browser
                    .evaluate(QStringLiteral(
                        "(function () {"
                        "  var r = document.querySelector('.visor-foto').getBoundingClientRect();"
                        "  return r.top >= 0 && r.left >= 0 && r.height > 100"
                        "    && r.bottom <= innerHeight && r.right <= innerWidth;"
                        "})()"))
                    .toBool());

    browser.press(Qt::Key_Right);
    ASSERT_TRUE(waitForShown(QStringLiteral("03-campo.jpg")));
    EXPECT_EQ(caption(), QString());
    EXPECT_EQ(position(), QStringLiteral("3 de 5"));
    // The third picture has no caption, so its empty box must also leave the layout.
    EXPECT_TRUE(
        browser.waitFor(QStringLiteral("getComputedStyle(document.querySelector('.visor-pie')).display "
                                       "=== 'none'")));

    browser.press(Qt::Key_Left);
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
    EXPECT_EQ(position(), QStringLiteral("2 de 5"));

    browser.press(Qt::Key_Escape);
    ASSERT_TRUE(browser.waitFor(QStringLiteral("!") + Viewer + QStringLiteral(".open")));
    EXPECT_TRUE(focusIsOn(thumbnailLink(2)));
}

TEST_F(GalleryViewer, ClosingAfterSteppingFocusesTheThumbnailOfThePictureShown)
{
    // Goes from 1 to 2 to 3, so the thumbnail that opened the viewer and the one due for focus
    // differ. Each step is awaited, which shows at which click a failure began.
    browser.click(thumbnailLink(1));
    ASSERT_TRUE(waitForShown(QStringLiteral("01-amanecer.jpg")));
    EXPECT_EQ(caption(), QStringLiteral("Amanecer en la sierra"));
    browser.click(QStringLiteral(".visor-siguiente"));
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
    browser.click(QStringLiteral(".visor-siguiente"));
    ASSERT_TRUE(waitForShown(QStringLiteral("03-campo.jpg")));

    browser.click(QStringLiteral(".visor-cerrar"));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("!") + Viewer + QStringLiteral(".open")));
    EXPECT_TRUE(focusIsOn(thumbnailLink(3)));
}

TEST_F(GalleryViewer, EnterOnAFocusedThumbnailOpensIt)
{
    browser.evaluate(
        QStringLiteral("document.querySelector(%1).focus()").arg(BrowserView::jsString(thumbnailLink(3))));
    // The key goes to whatever has focus, so this must hold before Return is pressed.
    ASSERT_TRUE(focusIsOn(thumbnailLink(3)));
    browser.press(Qt::Key_Return);
    ASSERT_TRUE(waitForShown(QStringLiteral("03-campo.jpg")));
    EXPECT_EQ(position(), QStringLiteral("3 de 5"));
}

TEST_F(GalleryViewer, ADamagedPictureIsToldAndTheViewerStepsOnPastIt)
{
    browser.click(thumbnailLink(4));
    // waitForShown would never succeed here, since a picture that cannot be decoded keeps a
    // naturalWidth of 0. The visible failure message is the sign to wait for.
    ASSERT_TRUE(
        browser.waitFor(Viewer + QStringLiteral(".open && !document.querySelector('.visor-fallo').hidden")));
    EXPECT_EQ(position(), QStringLiteral("4 de 5"));

    browser.press(Qt::Key_Right);
    ASSERT_TRUE(waitForShown(QStringLiteral("05-lago.png")));
    // The message belongs to the fourth picture alone and must be gone once a good one is shown.
    EXPECT_TRUE(browser.evaluate(QStringLiteral("document.querySelector('.visor-fallo').hidden")).toBool());
    EXPECT_EQ(caption(), QStringLiteral("El lago"));
    browser.press(Qt::Key_Right); // past the last comes the first
    ASSERT_TRUE(waitForShown(QStringLiteral("01-amanecer.jpg")));
    EXPECT_EQ(position(), QStringLiteral("1 de 5"));
}

TEST_F(GalleryViewer, ASwipeToTheLeftShowsTheNextPictureAndToTheRightThePrevious)
{
    browser.click(thumbnailLink(2));
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
    const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    // Qt WebEngine takes input through the view's focus proxy, so events are sent there and not to
    // the view itself.
    QWidget *input = browser.view().focusProxy();
    const QPoint middle(input->width() / 2, input->height() / 2);
    // Each touchEvent() sequence is sent when its temporary object dies at the end of the
    // statement, so press, moves and release arrive as separate events. For dx = -200 the finger
    // moves to -50, -100, -150 and -200 from the middle and is lifted there.
    const auto swipe = [&](int dx) {
        QTest::touchEvent(input, finger.get()).press(0, middle);
        for (int step = 1; step <= 4; ++step)
            QTest::touchEvent(input, finger.get()).move(0, middle + QPoint(dx * step / 4, 0));
        QTest::touchEvent(input, finger.get()).release(0, middle + QPoint(dx, 0));
    };

    swipe(-200);
    ASSERT_TRUE(waitForShown(QStringLiteral("03-campo.jpg")));
    swipe(200);
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
}

TEST_F(GalleryViewer, MotionIsLeftOutWhenTheUserAsksForLess)
{
    // Every transition and animation of the page sits inside a rule for
    // those who did not ask for reduced motion.
    const QVariant moving = browser.evaluate(QStringLiteral(
        "(function () {"
        "  var found = [];"
        "  function walk(rules, allowed) {"
        "    Array.prototype.forEach.call(rules, function (rule) {"
        "      if (rule.cssRules) {"
        "        var condition = rule.conditionText || (rule.media && rule.media.mediaText) || '';"
        "        walk(rule.cssRules, allowed || /prefers-reduced-motion:\\s*no-preference/.test(condition));"
        "      } else if (rule.style && !allowed && ((rule.style.transitionProperty"
        "                 && rule.style.transitionDuration !== '0s') || rule.style.animationName)) {"
        "        found.push(rule.selectorText);"
        "      }"
        "    });"
        "  }"
        "  Array.prototype.forEach.call(document.styleSheets, function (sheet) { walk(sheet.cssRules, "
        "false); });"
        "  return found;"
        "})()"));
    EXPECT_EQ(moving.toStringList(), QStringList());
}

TEST_F(GalleryViewer, WithoutJavaScriptAClickFollowsTheLinkToThePicture)
{
    // Where the thumbnail stands does not depend on the script.
    const QPoint thumbnail = browser.centreOf(thumbnailLink(2));
    // Switched off before the second load, because the page loaded by SetUp has already run its
    // script. The thumbnail's centre was measured before that and is now used as plain
    // coordinates.
    browser.setJavaScript(false);
    ASSERT_TRUE(browser.load(s_folder->pageUrl()));
    QTest::mouseClick(browser.view().focusProxy(), Qt::LeftButton, Qt::NoModifier, thumbnail);
    // Following a link takes time, so the address is polled for up to BrowserWaitMs; on failure
    // the address reached is printed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return browser.view().url() == s_folder->pictureUrl(QStringLiteral("02-puerto.jpg")); },
        BrowserWaitMs))
        << browser.view().url().toString().toStdString();
}

// --- Accessibility -----------------------------------------------------------

TEST_F(GalleryViewer, AxeFindsNoViolationWithTheViewerClosed)
{
    // Compared as text with an empty list, so a failure prints what was found.
    EXPECT_EQ(axeViolations(browser), QStringLiteral("[]"));
}

TEST_F(GalleryViewer, AxeFindsNoViolationWithTheViewerOpen)
{
    browser.click(thumbnailLink(2));
    // The check has to wait for the loaded picture, or it could examine a viewer still opening.
    ASSERT_TRUE(waitForShown(QStringLiteral("02-puerto.jpg")));
    EXPECT_EQ(axeViolations(browser), QStringLiteral("[]"));
}

} // namespace
} // namespace galerix::test
