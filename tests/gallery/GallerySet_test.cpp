/*
 * Holds the pages made from one small tree of folders against the rows of setPages().
 * GallerySetPage runs each of its tests once per row, on a folder made once for the suite but in a
 * new browser view each time; its SetUp loads the page and defines localPath(), which later
 * scripts call. GallerySet makes a new folder for each test, to compare the list of pages or to
 * click from one to the next. treePictures(), treeSetup() and setPages() have to change together,
 * as counts, covers and page numbers follow from the tree and its options.
 */
#include "tests/gallery/AxeCheck.h"
#include "tests/gallery/BrowserView.h"
#include "tests/gallery/GalleryFolder.h"
#include "tests/shared/ProgramProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <cctype>
#include <memory>
#include <vector>

// A tree of folders made into a set of pages by the real program with the
// scheme "Galería", every page checked in a real browser engine: its markup,
// its accessibility, where each of its links leads, its album boxes and its
// viewer.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace galerix::test {
namespace {

using ::testing::IsEmpty;

// A script expression, not a value: it is pasted into longer scripts and evaluated in the page
// each time.
const QString Viewer = QStringLiteral("document.getElementById('visor')");

// The tree: pictures at the top; "costa #1" with a folder.jpg taken last,
// which is its cover all the same, and a title of characters that HTML and
// links escape; "montaña" with an album.txt, nine pictures and
// the album "refugio" below it, which has a folder below it beyond the two
// levels of albums asked for, whose picture it shows as its own; "otoño"
// with no picture of its own, only the album "hayedo". Four entries a page.
GallerySetup treeSetup()
{
    // The first line of an album.txt is the title and the next the caption. "costa #1" has a title
    // alone, so its row in setPages() expects an empty caption; folders without the file are
    // expected under their own names.
    return {{{QStringLiteral("montaña/album.txt"),
              QByteArray("Sierra de Gredos\nTres días de camino, de refugio en refugio.\n")},
             {QStringLiteral("costa #1/album.txt"), QByteArray("Faros <b>&\"' 100% y playas\n")}},
            {QStringLiteral("--album-depth"), QStringLiteral("2"), QStringLiteral("--page-size"),
             QStringLiteral("4")}};
}

std::vector<GalleryPicture> treePictures()
{
    // Four sets of colours dealt out in turn, so that pictures next to each other in the list
    // below never look the same.
    static const std::vector<Landscape> looks{
        {QColor(0xf6b26b), QColor(0xfde6c4), QColor(0xfff4d6), QColor(0x8e7cc3), QColor(0x5b4a8a)},
        {QColor(0x3d85c6), QColor(0xcfe2f3), QColor(0xffffff), QColor(0x6d9eeb), QColor(0x1c4587)},
        {QColor(0x6fa8dc), QColor(0xd9ead3), QColor(0xffe599), QColor(0x93c47d), QColor(0x38761d)},
        {QColor(0x45818e), QColor(0xd0e0e3), QColor(0xffffff), QColor(0x76a5af), QColor(0x134f5c)},
    };
    // Order matters here only for the looks, sizes and captions dealt out below by index; the
    // order expected on the pages is spelled out in setPages().
    const QStringList names{
        QStringLiteral("01-amanecer.jpg"),
        QStringLiteral("02-puerto.jpg"),
        QStringLiteral("03-campo.png"),
        QStringLiteral("costa #1/01-faro.jpg"),
        QStringLiteral("costa #1/02-playa.jpg"),
        QStringLiteral("costa #1/folder.jpg"),
        QStringLiteral("montaña/01-collado.jpg"),
        QStringLiteral("montaña/02-laguna.jpg"),
        QStringLiteral("montaña/03-cumbre.jpg"),
        QStringLiteral("montaña/04-pinar.jpg"),
        QStringLiteral("montaña/05-arroyo.jpg"),
        QStringLiteral("montaña/06-puente.jpg"),
        QStringLiteral("montaña/07-prado.jpg"),
        QStringLiteral("montaña/08-cabras.jpg"),
        QStringLiteral("montaña/09-bajada.jpg"),
        QStringLiteral("montaña/refugio/01-cabana.jpg"),
        QStringLiteral("montaña/refugio/02-hoguera.jpg"),
        QStringLiteral("montaña/refugio/noche/estrellas.jpg"),
        QStringLiteral("otoño/hayedo/01-hojas.jpg"),
        QStringLiteral("otoño/hayedo/02-sendero.jpg"),
    };
    std::vector<GalleryPicture> pictures;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i];
        // Width, colours and caption all follow from the index. For i = 4, "costa
        // #1/02-playa.jpg", that is looks[0], 320 + 40 * 1 = 360 pixels wide and the caption "Foto
        // costa #1/02-playa.jpg"; each odd index has an empty caption, so both kinds occur.
        pictures.push_back({name, looks[std::size_t(i) % looks.size()], 320 + 40 * int(i % 3), 240,
                            i % 2 ? QString() : QStringLiteral("Foto %1").arg(name)});
    }
    return pictures;
}

// One album box of a page: the album's first page, its title, its count and
// its cover's thumbnail, each below the tree's folder.
struct AlbumBox
{
    QString page;
    QString title;
    // The text as shown, with its noun. It takes in the pictures of albums below: "montaña" has 9
    // of its own and 3 under "refugio", hence "12 fotos".
    QString count;
    // A thumbnail keeps the picture's whole name and adds .jpg to it, so folder.jpg becomes
    // folder.jpg.jpg.
    QString cover;
};

// What one page of the set must show. Paths are below the tree's folder.
struct SetPageCase
{
    QString path;
    QString title;
    QString caption;
    QString up; // empty: no such link
    QString prev;
    QString next;
    QString pages; // the page links' text as shown; empty: not shown
    // In the order shown; a page lists its albums before its pictures, and both count towards the
    // four entries of a page.
    std::vector<AlbumBox> albums;
    QStringList pictures; // the pictures' entries, in the order shown
};

void PrintTo(const SetPageCase &page, std::ostream *os)
{
    *os << page.path.toStdString();
}

// The rows follow from four entries a page, albums first. The top has 3 albums and 3 pictures, 6
// entries, so its pages hold 4 and 2; "montaña" has 1 album and 9 pictures, 10 entries, so its
// pages hold 4, 4 and 2. The "up" link of each page of an album leads to the first page of the
// album above, and an album that fits on one page has no page links.
std::vector<SetPageCase> setPages()
{
    const QString gredos = QStringLiteral("Sierra de Gredos");
    const QString walk = QStringLiteral("Tres días de camino, de refugio en refugio.");
    const QString costa = QStringLiteral("Faros <b>&\"' 100% y playas");
    return {
        {QStringLiteral("index.html"),
         QStringLiteral("fotos"),
         {},
         {},
         {},
         QStringLiteral("index-2.html"),
         QStringLiteral("Página 1 de 2\nSiguiente ›"),
         {{QStringLiteral("costa #1/index.html"), costa, QStringLiteral("3 fotos"),
           QStringLiteral("miniaturas/costa #1/folder.jpg.jpg")},
          {QStringLiteral("montaña/index.html"), gredos, QStringLiteral("12 fotos"),
           QStringLiteral("miniaturas/montaña/01-collado.jpg.jpg")},
          {QStringLiteral("otoño/index.html"), QStringLiteral("otoño"), QStringLiteral("2 fotos"),
           QStringLiteral("miniaturas/otoño/hayedo/01-hojas.jpg.jpg")}},
         {QStringLiteral("01-amanecer.jpg")}},
        {QStringLiteral("index-2.html"),
         QStringLiteral("fotos"),
         {},
         {},
         QStringLiteral("index.html"),
         {},
         QStringLiteral("‹ Anterior\nPágina 2 de 2"),
         {},
         {QStringLiteral("02-puerto.jpg"), QStringLiteral("03-campo.png")}},
        {QStringLiteral("costa #1/index.html"),
         costa,
         {},
         QStringLiteral("index.html"),
         {},
         {},
         {},
         {},
         {QStringLiteral("costa #1/01-faro.jpg"), QStringLiteral("costa #1/02-playa.jpg"),
          QStringLiteral("costa #1/folder.jpg")}},
        {QStringLiteral("montaña/index.html"),
         gredos,
         walk,
         QStringLiteral("index.html"),
         {},
         QStringLiteral("montaña/index-2.html"),
         QStringLiteral("Página 1 de 3\nSiguiente ›"),
         {{QStringLiteral("montaña/refugio/index.html"), QStringLiteral("refugio"), QStringLiteral("3 fotos"),
           QStringLiteral("miniaturas/montaña/refugio/01-cabana.jpg.jpg")}},
         {QStringLiteral("montaña/01-collado.jpg"), QStringLiteral("montaña/02-laguna.jpg"),
          QStringLiteral("montaña/03-cumbre.jpg")}},
        {QStringLiteral("montaña/index-2.html"),
         gredos,
         walk,
         QStringLiteral("index.html"),
         QStringLiteral("montaña/index.html"),
         QStringLiteral("montaña/index-3.html"),
         QStringLiteral("‹ Anterior\nPágina 2 de 3\nSiguiente ›"),
         {},
         {QStringLiteral("montaña/04-pinar.jpg"), QStringLiteral("montaña/05-arroyo.jpg"),
          QStringLiteral("montaña/06-puente.jpg"), QStringLiteral("montaña/07-prado.jpg")}},
        {QStringLiteral("montaña/index-3.html"),
         gredos,
         walk,
         QStringLiteral("index.html"),
         QStringLiteral("montaña/index-2.html"),
         {},
         QStringLiteral("‹ Anterior\nPágina 3 de 3"),
         {},
         {QStringLiteral("montaña/08-cabras.jpg"), QStringLiteral("montaña/09-bajada.jpg")}},
        {QStringLiteral("montaña/refugio/index.html"),
         QStringLiteral("refugio"),
         {},
         QStringLiteral("montaña/index.html"),
         {},
         {},
         {},
         {},
         {QStringLiteral("montaña/refugio/01-cabana.jpg"), QStringLiteral("montaña/refugio/02-hoguera.jpg"),
          QStringLiteral("montaña/refugio/noche/estrellas.jpg")}},
        {QStringLiteral("otoño/index.html"),
         QStringLiteral("otoño"),
         {},
         QStringLiteral("index.html"),
         {},
         {},
         {},
         {{QStringLiteral("otoño/hayedo/index.html"), QStringLiteral("hayedo"), QStringLiteral("2 fotos"),
           QStringLiteral("miniaturas/otoño/hayedo/01-hojas.jpg.jpg")}},
         {}},
        {QStringLiteral("otoño/hayedo/index.html"),
         QStringLiteral("hayedo"),
         {},
         QStringLiteral("otoño/index.html"),
         {},
         {},
         {},
         {},
         {QStringLiteral("otoño/hayedo/01-hojas.jpg"), QStringLiteral("otoño/hayedo/02-sendero.jpg")}},
    };
}

// A test's name of its own for each page: "monta__a_index_2_html".
std::string pageName(const ::testing::TestParamInfo<SetPageCase> &info)
{
    // googletest takes only letters, digits and underscores in a test's name, and names must
    // differ within the suite. The ñ is two bytes in UTF-8 and so turns into two underscores.
    std::string name = info.param.path.toStdString();
    for (char &c : name) {
        // The cast is needed because isalnum is undefined for negative values, which the bytes of
        // a non-ASCII letter are where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// The title of the album a page's "up" link leads to.
QString upTitle(const SetPageCase &page)
{
    // Builds the rows anew and searches them by path. A page with an empty "up" matches no row,
    // since each row has a path, and gets an empty title.
    for (const SetPageCase &other : setPages()) {
        if (other.path == page.up)
            return other.title;
    }
    return {};
}

// The local path, percent-decoded, of a URL a script gives.
const char LocalPathScript[]
    = "function localPath(url) { return decodeURIComponent(new URL(url).pathname); }";

// One test object per page and test. The tests share s_folder and only read from it, so they can
// run in any order; a test that changed the folder would spoil the others.
class GallerySetPage : public ::testing::TestWithParam<SetPageCase>
{
protected:
    // Runs once before the suite's first test, so the gallery is generated a single time for all
    // pages and tests.
    static void SetUpTestSuite() { s_folder = new GalleryFolder(treePictures(), treeSetup()); }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure here skips the test's body, so no test goes on to examine a page that is
        // missing or did not load.
        ASSERT_TRUE(QFileInfo(page()).isFile()) << page().toStdString();
        ASSERT_TRUE(browser.load(QUrl::fromLocalFile(page())));
        // Has to follow the load, because a new document drops the functions defined in the one
        // before. Every script below that calls localPath() depends on it.
        browser.evaluate(QString::fromLatin1(LocalPathScript));
    }
    // Runs after each test, so an error the page logs during any of them fails that test, even
    // when its own checks pass.
    void TearDown() override { EXPECT_THAT(browser.consoleErrors(), IsEmpty()); }

    static QString path(const QString &relative)
    {
        // Empty stays empty instead of turning into the path of the tree's folder.
        return relative.isEmpty() ? QString() : s_folder->path(relative);
    }
    QString page() const { return path(GetParam().path); }

    // The local paths that the elements `selector` picks lead to, by `property`.
    QStringList targets(const QString &selector, const char *property = "href")
    {
        // Reads the property and not the attribute: e.href is the full URL that the browser
        // resolved, while the attribute may be relative. Giving both arguments to one arg() call
        // fills the places in a single pass, so a percent sign and digit inside the selector are
        // left alone. A selector that matches nothing gives an empty list.
        return browser
            .evaluate(QStringLiteral("Array.prototype.map.call(document.querySelectorAll(%1), function (e) {"
                                     "  return localPath(e.%2); })")
                          .arg(BrowserView::jsString(selector), QLatin1StringView(property)))
            .toStringList();
    }

    QString shownPath()
    {
        return browser.text(QStringLiteral("localPath(document.querySelector('.visor-foto').src)"));
    }
    QString position()
    {
        return browser.text(QStringLiteral("document.querySelector('.visor-posicion').textContent"));
    }

    // Waits until the viewer shows the picture `relative`, loaded in full.
    bool waitForShown(const QString &relative)
    {
        // The path is compared along with the loading state, because right after a key press the
        // picture before it may still be there, complete. A failed image is complete as well,
        // hence the check of naturalWidth.
        return browser.waitFor(QStringLiteral("(function () {"
                                              "  var foto = document.querySelector('.visor-foto');"
                                              "  return %1.open && foto.complete && foto.naturalWidth > 0"
                                              "    && localPath(foto.src) === %2;"
                                              "})()")
                                   .arg(Viewer, BrowserView::jsString(path(relative))));
    }

    // Owned by the suite: made in SetUpTestSuite, deleted and reset in TearDownTestSuite.
    static inline GalleryFolder *s_folder = nullptr;
    BrowserView browser;
};

TEST_P(GallerySetPage, ParsesWithoutAnyErrorInAConformingParser)
{
    const ProcessResult check
        = runProgram(QStringLiteral(GALERIX_SYSTEM_PYTHON), {QStringLiteral(GALERIX_CHECK_HTML5), page()},
                     QProcessEnvironment::systemEnvironment(), s_folder->pictures());
    EXPECT_EQ(check.status, 0) << check.output.toStdString() << check.error.toStdString();
    QFile written(page());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Keys of the templates start with a dollar sign. No name, title or caption of the tree has
    // one, so any that is found comes from the scheme.
    EXPECT_FALSE(written.readAll().contains('$')) << "a key of the templates left as typed";
}

TEST_P(GallerySetPage, AxeFindsNoViolation)
{
    // Compared as text, so that a failure prints the violations themselves.
    EXPECT_EQ(axeViolations(browser), QStringLiteral("[]"));
}

TEST_P(GallerySetPage, EveryLinkAndSourceLeadsToAFileOfTheSet)
{
    // Takes each link both as typed and as the browser resolves it. The raw text is needed to
    // notice an empty link, which resolves to the page itself and would pass the checks of the
    // target.
    const QVariantList links
        = browser
              .evaluate(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('[href], [src]'),"
                                       "  function (e) {"
                                       "    var raw = e.getAttribute('href') || e.getAttribute('src') || '';"
                                       "    return [raw, localPath(e.href || e.src), new URL(e.href || e.src)"
                                       "      .protocol];"
                                       "  })"))
              .toList();
    // Guards against a loop over too few links: each picture brings at least its link and its
    // thumbnail, so the four pictures of "montaña/index-2.html" need 8 or more.
    EXPECT_GE(links.size(), GetParam().pictures.size() * 2);
    // The closing slash keeps out a neighbour whose name merely starts alike, as "fotos-2" does
    // with "fotos".
    const QString inside = s_folder->pictures() + u'/';
    for (const QVariant &link : links) {
        const QStringList parts = link.toStringList();
        // Fatal, because the three parts are read by index right after.
        ASSERT_EQ(parts.size(), 3);
        const QString &raw = parts[0];
        const QString &target = parts[1];
        EXPECT_FALSE(raw.isEmpty()) << "an empty link leads back to the page itself";
        EXPECT_EQ(parts[2], QStringLiteral("file:")) << raw.toStdString();
        EXPECT_TRUE(target.startsWith(inside)) << raw.toStdString() << " leads out of the set";
        EXPECT_TRUE(QFileInfo(target).isFile()) << raw.toStdString() << " leads nowhere";
    }
}

TEST_P(GallerySetPage, ItsHeaderAndNavigationLeadWhereTheyShould)
{
    const SetPageCase &expected = GetParam();
    EXPECT_EQ(browser.text(QStringLiteral("document.title")), expected.title);
    EXPECT_EQ(browser.text(QStringLiteral("document.querySelector('.cabecera h1').textContent")),
              expected.title);
    EXPECT_EQ(browser.text(QStringLiteral("document.querySelector('.cabecera p').textContent")),
              expected.caption);
    for (const auto &[rel, target] :
         {std::pair{"up", expected.up}, std::pair{"prev", expected.prev}, std::pair{"next", expected.next}}) {
        // Comparing whole lists also proves absence and number. "montaña/index-3.html" has no next
        // page, so a[rel~="next"] must find nothing there, while "prev" must find exactly one
        // link.
        const QStringList wanted = target.isEmpty() ? QStringList() : QStringList{path(target)};
        EXPECT_EQ(targets(QStringLiteral("a[rel~=\"%1\"]").arg(QLatin1StringView(rel))), wanted) << rel;
    }
    // The element may be in the page yet hidden, so a display of none counts as no text. innerText
    // gives the text as laid out, which is why the page links below are expected with line breaks
    // between their parts.
    EXPECT_EQ(
        browser.text(QStringLiteral("(function () {"
                                    "  var up = document.querySelector('.arriba');"
                                    "  return getComputedStyle(up).display === 'none' ? '' : up.innerText;"
                                    "})()")),
        expected.up.isEmpty() ? QString() : QStringLiteral("↑ ") + upTitle(expected));
    // A lone page says nothing of pages.
    EXPECT_EQ(browser.text(QStringLiteral("(function () {"
                                          "  var pages = document.querySelector('.paginas');"
                                          "  return getComputedStyle(pages).display === 'none' ? ''"
                                          "    : pages.innerText;"
                                          "})()")),
              expected.pages);
}

TEST_P(GallerySetPage, ItsAlbumBoxesShowTheirCoverTitleAndCount)
{
    const std::vector<AlbumBox> &albums = GetParam().albums;
    // The total is checked first, then that many children from the start have to be albums;
    // together they show that no album comes after a picture. For the first page that is
    // li:nth-child(-n+3). With no albums the selector matches nothing and both counts are 0.
    EXPECT_EQ(targets(QStringLiteral("#galeria > li.album a")).size(), qsizetype(albums.size()));
    // Albums come first.
    EXPECT_EQ(browser
                  .evaluate(QStringLiteral("document.querySelectorAll('#galeria > li:nth-child(-n+%1)"
                                           "[data-kind=\"album\"]').length")
                                .arg(albums.size()))
                  .toInt(),
              int(albums.size()));
    for (std::size_t i = 0; i < albums.size(); ++i) {
        const AlbumBox &album = albums[i];
        // Adds the album's title to each failure in this round, as the lines below are the same
        // for every box.
        SCOPED_TRACE(album.title.toStdString());
        // nth-child counts from 1, and albums fill the first places, so album i is child i + 1.
        const QString box = QStringLiteral("#galeria > li:nth-child(%1)").arg(i + 1);
        // A list of one: the box must hold a single link, not several that lead to the same page.
        EXPECT_EQ(targets(box + QStringLiteral(" a")), QStringList{path(album.page)});
        EXPECT_EQ(targets(box + QStringLiteral(" img"), "src"), QStringList{path(album.cover)});
        EXPECT_EQ(browser.text(QStringLiteral("document.querySelector(%1).textContent")
                                   .arg(BrowserView::jsString(box + QStringLiteral(" .album-titulo")))),
                  album.title);
        EXPECT_EQ(browser.text(QStringLiteral("document.querySelector(%1).textContent")
                                   .arg(BrowserView::jsString(box + QStringLiteral(" .album-cuenta")))),
                  album.count);
        // What a screen reader says of the box.
        EXPECT_EQ(browser.text(QStringLiteral("document.querySelector(%1).getAttribute('aria-label')")
                                   .arg(BrowserView::jsString(box + QStringLiteral(" a")))),
                  album.title + QStringLiteral(", ") + album.count);
        // The cover is drawn, whole and square like a picture's box.
        EXPECT_TRUE(browser.waitFor(
            QStringLiteral(
                "(function () {"
                "  var img = document.querySelector(%1);"
                "  img.scrollIntoView({block: 'center'});"
                "  return img.complete && img.naturalWidth > 0 && img.getBoundingClientRect().width > 150;"
                "})()")
                .arg(BrowserView::jsString(box + QStringLiteral(" img")))));
    }
}

TEST_P(GallerySetPage, TheViewerStepsThroughThisPagesPicturesAlone)
{
    const QStringList &pictures = GetParam().pictures;
    QStringList wanted;
    for (const QString &picture : pictures)
        wanted.append(path(picture));
    // Checks the order too, which the steps through the viewer below rely on.
    EXPECT_EQ(targets(QStringLiteral("#galeria > li[data-kind=\"image\"] a")), wanted);
    if (pictures.isEmpty())
        return; // albums alone: nothing for the viewer

    // Its first picture comes after the page's albums.
    browser.click(QStringLiteral("#galeria > li[data-kind=\"image\"] a"));
    // Presses the right key once per picture, the last one included, so the loop ends one step
    // past the end. On a page with a single picture each step leads back to that picture.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        ASSERT_TRUE(waitForShown(pictures[i])) << shownPath().toStdString();
        // The place and total count this page's pictures alone: the second of
        // "montaña/index-2.html" reads "2 de 4", although the album has 9 of its own.
        EXPECT_EQ(position(), QStringLiteral("%1 de %2").arg(i + 1).arg(pictures.size()));
        browser.press(Qt::Key_Right);
    }
    // Past the last comes the first, and before the first the last: never an album.
    ASSERT_TRUE(waitForShown(pictures.front())) << shownPath().toStdString();
    browser.press(Qt::Key_Left);
    ASSERT_TRUE(waitForShown(pictures.back())) << shownPath().toStdString();
    // One arg() call replaces both places, as they have the same number: four pictures give "4 de
    // 4".
    EXPECT_EQ(position(), QStringLiteral("%1 de %1").arg(pictures.size()));
}

INSTANTIATE_TEST_SUITE_P(Tree, GallerySetPage, ::testing::ValuesIn(setPages()), pageName);

// --- The set as a whole ------------------------------------------------------

class GallerySet : public ::testing::Test
{
protected:
    // A folder for each test, unlike the shared one of GallerySetPage. The view is declared after
    // it and so is destroyed first.
    void SetUp() override { folder = std::make_unique<GalleryFolder>(treePictures(), treeSetup()); }

    // Clicks `selector` and waits for the page `relative` to stand in the view.
    bool follow(const QString &selector, const QString &relative)
    {
        browser.click(selector);
        const QUrl wanted = folder->url(relative);
        // The address is awaited before the document's state, because the page being left is
        // already "complete" and would pass at once. qWaitFor keeps handling events meanwhile,
        // without which the navigation could not go on.
        const bool arrived = QTest::qWaitFor([&] { return browser.view().url() == wanted; }, BrowserWaitMs);
        EXPECT_TRUE(arrived) << browser.view().url().toString().toStdString();
        // The result is returned so that callers can stop with ASSERT_TRUE; the next click would
        // otherwise land on the wrong page.
        return arrived && browser.waitFor(QStringLiteral("document.readyState === 'complete'"));
    }

    std::unique_ptr<GalleryFolder> folder;
    BrowserView browser;
};

TEST_F(GallerySet, ThePagesWrittenAreTheSetsAndNoMore)
{
    QStringList written;
    // Searches all subfolders, so a page written for a folder beyond the album depth, such as
    // "montaña/refugio/noche", would turn up as one too many.
    QDirIterator it(folder->pictures(), {QStringLiteral("*.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written.append(QDir(folder->pictures()).relativeFilePath(it.next()));
    // A directory iterator promises no order, so both lists are sorted before they are compared.
    written.sort();
    QStringList wanted;
    for (const SetPageCase &page : setPages())
        wanted.append(page.path);
    wanted.sort();
    EXPECT_EQ(written, wanted);
}

// Clicks, as a person makes them: an album's box opens its page and not the
// viewer, and the page links and the way up lead on.
TEST_F(GallerySet, AClickOnAnAlbumsBoxOrOnALinkOpensItsPage)
{
    ASSERT_TRUE(browser.load(folder->pageUrl()));
    // The second box is "montaña", after "costa #1". This click lands on the title and the next
    // one on a cover, so two parts of a box are tried.
    ASSERT_TRUE(follow(QStringLiteral("#galeria > li:nth-child(2) .album-titulo"),
                       QStringLiteral("montaña/index.html")));
    ASSERT_TRUE(follow(QStringLiteral("#galeria > li:nth-child(1) img"),
                       QStringLiteral("montaña/refugio/index.html")));
    ASSERT_TRUE(follow(QStringLiteral("a[rel=up]"), QStringLiteral("montaña/index.html")));
    ASSERT_TRUE(follow(QStringLiteral("a[rel=next]"), QStringLiteral("montaña/index-2.html")));
    // Taken from the album's second page, the way up still leads to the first page of the folder
    // above, not to the album's own first page.
    ASSERT_TRUE(follow(QStringLiteral("a[rel=up]"), QStringLiteral("index.html")));
    ASSERT_TRUE(follow(QStringLiteral("a[rel=next]"), QStringLiteral("index-2.html")));
    ASSERT_TRUE(follow(QStringLiteral("a[rel=prev]"), QStringLiteral("index.html")));
    EXPECT_THAT(browser.consoleErrors(), IsEmpty());
}

// Without albums or pages the scheme makes one page, and its header tells
// the folder's title and caption as an album's page would: no key is left
// as typed.
TEST(GalleryOnePage, ShowsTheFoldersTitleAndNoKeyAsTyped)
{
    // The same tree as above, but with 0 for both options, which asks for no albums and no
    // division into pages. The album.txt at the top gives the title that would otherwise be the
    // folder's name.
    const GalleryFolder folder(
        treePictures(),
        {{{QStringLiteral("album.txt"), QByteArray("Verano\nDe la costa a la sierra.\n")}},
         {QStringLiteral("--album-depth"), QStringLiteral("0"), QStringLiteral("--page-size"),
          QStringLiteral("0")}});
    EXPECT_FALSE(folder.pageText().contains('$')) << folder.pageText().toStdString();
    BrowserView browser;
    ASSERT_TRUE(browser.load(folder.pageUrl()));
    EXPECT_EQ(browser.text(QStringLiteral("document.title")), QStringLiteral("Verano"));
    EXPECT_EQ(browser.text(QStringLiteral("document.querySelector('.cabecera h1').textContent")),
              QStringLiteral("Verano"));
    EXPECT_EQ(browser.text(QStringLiteral("document.querySelector('.cabecera p').textContent")),
              QStringLiteral("De la costa a la sierra."));
    // There is no folder above, so the element stays in the page but must be empty.
    EXPECT_EQ(browser.text(QStringLiteral("document.querySelector('.arriba').textContent")), QString());
    // No page links: one page has nowhere to go.
    EXPECT_EQ(browser.evaluate(QStringLiteral("document.querySelectorAll('.paginas a').length")).toInt(), 0);
    EXPECT_THAT(browser.consoleErrors(), IsEmpty());
}

} // namespace
} // namespace galerix::test
