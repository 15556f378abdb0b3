/*
 * Drives whole page sets through PageSetRun and writePageSet and compares the written text line by
 * line. The fixture supplies a temporary picture folder, a generator with fixed locale and clock,
 * and a fake runner that stands in for reading pictures, so results don't depend on the machine. A
 * test first lays out folders and files, then adjusts the one-line templates from setTemplates,
 * builds the run and looks pages up by path. The folders must exist before the run is built,
 * because its constructor already walks them. Later tests hand in their own runner or page sink to
 * watch the order of reads and to stop a run midway.
 */
#include "generator/PageSetRun.h"

#include "platform/base/Error.h"
#include "tests/generator/FakePictureRunner.h"
#include "tests/shared/PictureFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>

namespace galerix {
namespace {

using test::FakeRunner;
using test::PictureDir;

// Templates whose every item is one short line, so a page reads as a list.
TemplateSet setTemplates(int depth, int pageSize)
{
    TemplateSet t;
    // The bars keep the six fields apart, so an empty one still shows: a lone top page gives "H
    // name||||1/1|", with no caption and no up, previous or next link.
    t.StartBody = QStringLiteral("H $TITLE|$CAPTION|$UP|$PREV|$PAGE/$LASTPAGE|$NEXT");
    t.EndBody = QStringLiteral("F");
    // With 0 no group markers are written, so a page is just its header, entries and footer.
    t.Group = 0;
    // P and N mark the alternation of picture entries, while $NUMB is the running number. The two
    // are independent: the third entry of an album can be the first picture of page two and is
    // then "P3".
    t.DefTextPairs = QStringLiteral("P$NUMB $FILE");
    t.DefTextNones = QStringLiteral("N$NUMB $FILE");
    t.DefTextAlbum = QStringLiteral("A$NUMB $FILE $NAME $TITLE $COUNT $KIND <$THUMB> $ALT");
    t.LinkUp = QStringLiteral("up($FILE $TITLE)");
    t.LinkPrev = QStringLiteral("prev($FILE)");
    t.LinkNext = QStringLiteral("next($FILE)");
    // 0 in either setting switches that part off: depth 0 gives no sub-albums, page size 0 puts
    // all of an album's entries on one page.
    t.AlbumDepth = depth;
    t.PageSize = pageSize;
    return t;
}

// The lines of a page without the empty separators.
QStringList linesOf(const SetPage &page)
{
    // Pages end their lines with CR LF. Removing the empty strings means these comparisons can't
    // notice a blank line too many or too few.
    QStringList lines = page.text.text().split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
}

class PageSetRunTest : public ::testing::Test
{
protected:
    PageSetRunTest()
    {
        // The locale decides how names sort and the clock how dates read. Both are pinned here,
        // and a test that depends on another language's order sets its own locale before building
        // the run.
        generator.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        generator.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)); });
    }

    PageSet write(const TemplateSet &templates, const QString &base = {},
                  const QByteArray &firstName = DefaultFirstPageName)
    {
        // Without a base the examined directory serves as both, so pages land beside the pictures
        // and links stay short. The run ends with this call, so a test that needs its albums
        // afterwards has to build its own.
        PageSetRun run(generator, templates, base.isEmpty() ? dir.directory() : base, dir.directory(),
                       firstName);
        return writePageSet(run, fake.runner());
    }

    // A page by its path, failing the test when the set has none.
    static const SetPage &page(const PageSet &set, const QByteArray &path)
    {
        // The reference points into the set, so the set must outlive it; callers keep it in a
        // named variable. On a missing path the test is marked failed and the first page is
        // returned to keep the reference valid, which needs a set with at least one page.
        for (const SetPage &p : set.pages) {
            if (p.place.path == path)
                return p;
        }
        ADD_FAILURE() << "no page " << path.toStdString();
        return set.pages.front();
    }

    // The test framework builds a new fixture object for each test, so the folder starts empty and
    // facts or problems set on the fake don't carry over.
    PictureDir dir;
    PageGenerator generator;
    FakeRunner fake;
};

TEST_F(PageSetRunTest, AlbumsLinkDownUpAndAcrossTheirPages)
{
    // With two entries to a page, the top album's sub-album and picture fit on one, while 2024 has
    // one sub-album and three pictures, four entries, and needs two. The empty folder and the one
    // starting with a dot must leave no trace.
    dir.file("uno.jpg");
    dir.subdirectory("2024");
    dir.file("2024/a.jpg");
    dir.file("2024/b.jpg");
    dir.file("2024/c.jpg");
    dir.subdirectory("2024/viaje");
    dir.file("2024/viaje/d.gif");
    dir.subdirectory("vacía");
    dir.subdirectory(".oculta");
    dir.file(".oculta/x.jpg");

    const PageSet set = write(setTemplates(2, 2));
    QStringList paths;
    for (const SetPage &p : set.pages)
        paths.append(QString::fromUtf8(p.place.path));
    // An album's pages stand together, before those of its sub-albums.
    EXPECT_EQ(paths,
              (QStringList{"index.html", "2024/index.html", "2024/index-2.html", "2024/viaje/index.html"}));

    const QString top = QDir(dir.directory()).dirName();
    // The count 4 includes the picture in the sub-album: three in 2024 and one in viaje. No
    // thumbnail was given for a.jpg, so $THUMB falls back to the picture itself.
    EXPECT_EQ(linesOf(page(set, "index.html")),
              (QStringList{"<!-- Generado por Galerix -->", "H " + top + "||||1/1|",
                           "A1 2024/index.html 2024 2024 4 album <2024/a.jpg> 2024", "P2 uno.jpg", "F"}));
    // Sub-albums come first and take their share of the page; $NUMB goes on
    // across the album's pages, the pictures' alternation starts afresh.
    EXPECT_EQ(linesOf(page(set, "2024/index.html")),
              (QStringList{"<!-- Generado por Galerix -->",
                           "H 2024||up(../index.html " + top + ")||1/2|next(index-2.html)",
                           "A1 viaje/index.html viaje viaje 1 album <viaje/d.gif> viaje", "P2 a.jpg", "F"}));
    EXPECT_EQ(linesOf(page(set, "2024/index-2.html")),
              (QStringList{"<!-- Generado por Galerix -->",
                           "H 2024||up(../index.html " + top + ")|prev(index.html)|2/2|", "P3 b.jpg",
                           "N4 c.jpg", "F"}));
    EXPECT_EQ(linesOf(page(set, "2024/viaje/index.html")),
              (QStringList{"<!-- Generado por Galerix -->", "H viaje||up(../index.html 2024)||1/1|",
                           "P1 d.gif", "F"}));
}

TEST_F(PageSetRunTest, EveryRecordedLinkIsTheLinkToItsPage)
{
    // One entry to a page gives the most page links: five pages for the top (two albums, three
    // pictures), two for a, two for a/b and one for c.
    dir.subdirectory("a");
    dir.subdirectory("a/b");
    dir.subdirectory("c");
    for (const char *name : {"1.jpg", "2.jpg", "3.jpg", "a/1.jpg", "a/b/1.jpg", "a/b/2.jpg", "c/1.jpg"})
        dir.file(name);
    const PageSet set = write(setTemplates(3, 1));
    for (const SetPage &p : set.pages) {
        // A link's target is a position in the vector of pages, so each page's own index has to
        // equal its place there.
        EXPECT_EQ(p.index, &p - set.pages.data());
        for (const PageLink &link : p.links) {
            const SetPage &target = set.pages[std::size_t(link.target)];
            // Offset and length count characters of the finished text, not bytes of its encoded
            // form. Renaming relies on them to find the links again.
            const QString written = p.text.text().mid(link.offset, link.length);
            EXPECT_EQ(written, pageLink(p.place, target.place, set.firstName));
            // Resolved from the page's folder, the link reaches the page's path.
            const QString from = QString::fromUtf8(p.place.path).section(u'/', 0, -2);
            // For a/b/index.html the folder is a/b, and "../index.html" resolves to a/index.html.
            // A top page has no folder; putting a slash in front would turn its link into an
            // absolute path.
            EXPECT_EQ(QDir::cleanPath(from.isEmpty() ? written : from + u'/' + written),
                      QString::fromUtf8(target.place.path));
        }
    }
}

TEST_F(PageSetRunTest, AlbumTextTitlesAndCoversChooseAsTold)
{
    dir.subdirectory("viaje");
    dir.file("viaje/a.jpg");
    dir.file("viaje/FOLDER.JPG");
    QFile text(dir.directory() + "viaje/album.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The first line is the title and the rest the caption, whose line break and indentation
    // shrink to one space. The literal is split after the escape because the following "a" is a
    // hex digit and would be taken into it.
    text.write("\xEF\xBB\xBFRoma <2023>\r\nTres d\xC3\xAD"
               "as\n  de lluvia\n");
    text.close();
    dir.subdirectory("solo-albumes");
    dir.subdirectory("solo-albumes/z");
    dir.subdirectory("solo-albumes/b");
    dir.file("solo-albumes/z/z.jpg");
    dir.file("solo-albumes/b/b.jpg");

    // The thumbnail link is relative to the base directory, so the top page uses it unchanged and
    // a page one level down puts "../" before it.
    PictureFacts thumbed;
    thumbed.readable = true;
    thumbed.hasThumb = true;
    thumbed.thumbLink = "miniaturas/solo-albumes/b/b.jpg.jpg";
    thumbed.thumbWidth = 200;
    thumbed.thumbHeight = 150;
    fake.facts["b.jpg"] = thumbed;
    TemplateSet t = setTemplates(2, 0);
    // $ALT takes the caption when there is one and the title otherwise. $TWIDTH and $THEIGHT are
    // empty without a thumbnail, while $WIDTH is no key of an album entry and stays as typed.
    t.DefTextAlbum = QStringLiteral("$TITLE|$CAPTION|$ALT|$THUMB|$TWIDTH|$THEIGHT|$WIDTH");
    const PageSet set = write(t);

    const QStringList top = linesOf(page(set, "index.html"));
    // A folder named folder.* is the cover whatever its place; an album
    // without pictures of its own takes its first sub-album's, by name.
    EXPECT_TRUE(top.contains("solo-albumes||solo-albumes|miniaturas/solo-albumes/b/b.jpg.jpg|200|150|$WIDTH"))
        << top.join('\n').toStdString();
    EXPECT_TRUE(
        top.contains("Roma &lt;2023&gt;|Tres días de lluvia|Tres días de lluvia|viaje/FOLDER.JPG|||$WIDTH"))
        << top.join('\n').toStdString();
    EXPECT_EQ(linesOf(page(set, "viaje/index.html"))[1],
              "H Roma &lt;2023&gt;|Tres días de lluvia|up(../index.html " + QDir(dir.directory()).dirName()
                  + ")||1/1|");
    // The thumbnail of a deeper page starts from the base directory.
    EXPECT_TRUE(linesOf(page(set, "solo-albumes/index.html"))
                    .contains("b||b|../miniaturas/solo-albumes/b/b.jpg.jpg|200|150|$WIDTH"));
}

// An album.txt saved as "Unicode" by a Windows editor: UTF-16 after its mark,
// in either byte order.
TEST_F(PageSetRunTest, AlbumTextInUtf16)
{
    const QString text = QStringLiteral("Roma en oto\u00F1o\r\nTres d\u00EDas de lluvia\r\n");
    for (const bool bigEndian : {false, true}) {
        const QByteArray folder = bigEndian ? "be" : "le";
        dir.subdirectory(folder);
        dir.file(folder + "/a.jpg");
        QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const QChar c : text) {
            // The bytes are split by hand so that the file doesn't depend on the byte order of the
            // machine running the test.
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            // One operand has to be a QByteArray: two plain chars would be added as numbers. The
            // explicit length also keeps the zero high bytes, where a C string would end.
            bytes += bigEndian ? QByteArray(1, high) + low : QByteArray(1, low) + high;
        }
        QFile file(QString::fromLatin1(dir.at(folder + "/album.txt")));
        // The file is closed, and so flushed, when it goes out of scope at the end of each round,
        // before the set is written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    TemplateSet t = setTemplates(1, 0);
    t.DefTextAlbum = QStringLiteral("$NAME: $TITLE|$CAPTION");
    const PageSet set = write(t);
    const QStringList top = linesOf(page(set, "index.html"));
    for (const char *name : {"be", "le"})
        EXPECT_TRUE(top.contains(QLatin1String(name) + QStringLiteral(": Roma en otoño|Tres días de lluvia")))
            << top.join('\n').toStdString();
}

TEST_F(PageSetRunTest, PagesAreCutAtThePageSize)
{
    // No pictures still give one page, without entries, and exactly three give no empty second
    // page. Seven by three starts its second page with P4: the number goes on, the alternation
    // begins again.
    const struct
    {
        int pictures;
        int size;
        QStringList pages; // the entries' first words, page by page
    } cases[] = {
        {0, 3, {""}},
        {3, 3, {"P1 N2 P3"}},
        {4, 3, {"P1 N2 P3", "P4"}},
        {7, 3, {"P1 N2 P3", "P4 N5 P6", "P7"}},
    };
    for (const auto &c : cases) {
        // A new folder for each case, as pictures from the case before would otherwise be counted
        // too.
        PictureDir fresh;
        for (int i = 0; i < c.pictures; ++i)
            fresh.file(QByteArray::number(i) + ".jpg");
        PageSetRun run(generator, setTemplates(0, c.size), fresh.directory(), fresh.directory());
        const PageSet set = writePageSet(run, fake.runner());
        QStringList pages;
        for (const SetPage &p : set.pages) {
            QStringList words;
            for (const QString &line : linesOf(p)) {
                if (line.startsWith(u'P') || line.startsWith(u'N'))
                    words.append(line.section(u' ', 0, 0));
            }
            pages.append(words.join(u' '));
        }
        EXPECT_EQ(pages, c.pages) << c.pictures << " by " << c.size;
    }
}

TEST_F(PageSetRunTest, GroupsStayWholeWithinAPage)
{
    for (int i = 0; i < 5; ++i)
        dir.file(QByteArray::number(i) + ".jpg");
    TemplateSet t = setTemplates(0, 3);
    // Groups count from 1 again on each page, so the second page opens with group 1 although its
    // first picture is number 4.
    t.Group = 2;
    t.StartGroup1 = QStringLiteral("<g1>");
    t.EndGroup1 = QStringLiteral("</g1>");
    t.StartGroup2 = QStringLiteral("<g2>");
    t.EndGroup2 = QStringLiteral("</g2>");
    const PageSet set = write(t);
    ASSERT_EQ(set.pages.size(), 2u);
    auto body = [](const SetPage &p) {
        // Drops the generator's comment and the header in front and the footer behind, leaving
        // entries and group markers.
        QStringList lines = linesOf(p);
        return lines.mid(2, lines.size() - 3).join(u' ');
    };
    EXPECT_EQ(body(set.pages[0]),
              "<!-- Group 1 --> <g1> P1 0.jpg N2 1.jpg </g1>"
              " <!-- Fin Group 1 --> <!-- Group 2 --> <g2> P3 2.jpg");
    EXPECT_EQ(body(set.pages[1]),
              "<!-- Group 1 --> <g1> P4 3.jpg N5 4.jpg </g1> <!-- Fin Group 1 -->"
              " <!-- Group 2 --> <g2>");
}

TEST_F(PageSetRunTest, LinksReachThePicturesFromEveryPage)
{
    // Base and examined directory are siblings here, so links must climb out of web: one level
    // from the top page, two from the album's page below it.
    PictureDir top;
    top.subdirectory("web");
    top.subdirectory("fotos");
    top.subdirectory("fotos/día 1");
    // A raw # would start a fragment and cut the link short, so it is written as %23. Spaces and
    // accented letters stay as they are.
    top.file("fotos/día 1/#1.jpg");
    top.file("fotos/x.jpg");
    TemplateSet t = setTemplates(1, 0);
    PageSetRun run(generator, t, top.directory() + "web", top.directory() + "fotos");
    const PageSet set = writePageSet(run, fake.runner());
    ASSERT_EQ(set.pages.size(), 2u);
    EXPECT_TRUE(linesOf(set.pages[0]).contains("P2 ../fotos/x.jpg"));
    EXPECT_TRUE(linesOf(set.pages[0])
                    .contains("A1 día 1/index.html día 1 día 1 1 album <../fotos/día 1/%231.jpg> día 1"));
    EXPECT_TRUE(linesOf(set.pages[1]).contains("P1 ../../fotos/día 1/%231.jpg"));
}

// The album at the last level shows the pictures of the folders below it,
// in one order with its own, each read from its own folder (where its
// thumbnail belongs) and linked where it lies.
TEST_F(PageSetRunTest, TheLastLevelShowsThePicturesBelowIt)
{
    for (const char *folder : {"2024", "2024/viaje", "2024/viaje/día 1"})
        dir.subdirectory(folder);
    for (const char *name : {"2024/a.jpg", "2024/viaje/b.jpg", "2024/viaje/día 1/c#.jpg"})
        dir.file(name);
    const QMap<QByteArray, QDate> taken{
        {"a.jpg", QDate(2024, 1, 3)}, {"b.jpg", QDate(2024, 1, 1)}, {"c#.jpg", QDate(2024, 1, 2)}};
    QStringList reads; // each call: the folder read, and its pictures
    // Facts are matched to files by position, so this runner adds exactly one for each file, in
    // the order given. It names the problem by the bare file name; the set has to put the folder
    // in front.
    auto runner = [&](PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
        QStringList names;
        PictureWorkResult result;
        for (const FileRecord *file : files) {
            names.append(QString::fromUtf8(file->Name));
            PictureFacts &facts = result.facts.emplace_back();
            facts.readable = facts.hasTaken = true;
            facts.takenDate = taken.value(file->Name);
            if (file->Name == "b.jpg")
                result.problems.push_back({file->Name, QStringLiteral("roto")});
        }
        // The directory ends with a slash, so cutting its length leaves the path below it without
        // a leading one.
        reads.append(request.examinedDirectory.mid(dir.directory().size()) + ": " + names.join(u' '));
        return result;
    };
    TemplateSet t = setTemplates(1, 0);
    t.DefTextPairs = QStringLiteral("P$NUMB $FILE $NAME $ALT");
    t.DefTextNones = QStringLiteral("N$NUMB $FILE $NAME $ALT");
    t.Order = QStringLiteral("taken");
    PageSetRun run(generator, t, dir.directory(), dir.directory());
    // The count is known before anything is read, since the folders were walked when the run was
    // built.
    EXPECT_EQ(run.picturesToRead(), 3);
    const PageSet set = writePageSet(run, runner);

    // One album, yet three reads, one for each folder. The top folder holds no pictures and causes
    // none.
    EXPECT_EQ(reads, (QStringList{"2024: a.jpg", "2024/viaje: b.jpg", "2024/viaje/día 1: c#.jpg"}));
    ASSERT_EQ(set.pages.size(), 2u);
    // By date taken the order is b, c#, a, so b.jpg is also the cover, though it lies one folder
    // deeper than a.jpg.
    EXPECT_TRUE(linesOf(page(set, "index.html"))
                    .contains("A1 2024/index.html 2024 2024 3 album <2024/viaje/b.jpg> 2024"))
        << linesOf(page(set, "index.html")).join(u'\n').toStdString();
    EXPECT_EQ(linesOf(page(set, "2024/index.html")).mid(2),
              (QStringList{"P1 viaje/b.jpg b.jpg b", "N2 viaje/día 1/c%23.jpg c#.jpg c#", "P3 a.jpg a.jpg a",
                           "F"}));
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_EQ(set.problems[0].name, "2024/viaje/b.jpg");
}

TEST_F(PageSetRunTest, ANewFirstNameRenamesEveryPageAndLink)
{
    dir.subdirectory("a b");
    for (const char *name : {"1.jpg", "2.jpg", "a b/1.jpg", "a b/2.jpg", "a b/3.jpg"})
        dir.file(name);
    TemplateSet t = setTemplates(1, 2);
    // Three kinds of line break stand between the links, so an offset that miscounts any of them
    // would make the renaming cut the text in the wrong place.
    t.StartBody = QStringLiteral("H\n$UP\r$PREV\r\n$NEXT");
    PageSet renamed = write(t);
    renamePageSet(renamed, "galería.htm");
    const PageSet fresh = write(t, {}, "galería.htm");
    ASSERT_EQ(renamed.pages.size(), fresh.pages.size());
    for (std::size_t i = 0; i < fresh.pages.size(); ++i) {
        EXPECT_EQ(renamed.pages[i].place.path, fresh.pages[i].place.path);
        EXPECT_EQ(renamed.pages[i].text.text(), fresh.pages[i].text.text());
        ASSERT_EQ(renamed.pages[i].links.size(), fresh.pages[i].links.size());
        // The new name is one character longer than index.html, so each renamed link pushes the
        // later ones on the page along by one. The recorded offsets must follow, or a second
        // renaming would go astray.
        for (std::size_t l = 0; l < fresh.pages[i].links.size(); ++l)
            EXPECT_EQ(renamed.pages[i].links[l].offset, fresh.pages[i].links[l].offset);
    }
    // The page number goes before the extension, and the folder's name is left alone.
    EXPECT_EQ(renamed.pages.back().place.path, "a b/galería-2.htm");
}

TEST_F(PageSetRunTest, ProblemsAreNamedBelowTheExaminedDirectory)
{
    dir.subdirectory("sub");
    dir.file("sub/roto.jpg");
    // The fake reports both problems at each read, whatever the files. Two albums make four
    // reports; the nameless one is kept once, which leaves three.
    fake.problems = {{"roto.jpg", QStringLiteral("No se puede leer.")}, {{}, QStringLiteral("Carpeta.")}};
    TemplateSet t = setTemplates(1, 0);
    t.DefTextPairs = QStringLiteral("$WIDTH");
    dir.file("otro.jpg");
    const PageSet set = write(t);
    ASSERT_EQ(set.problems.size(), 3u);
    EXPECT_EQ(set.problems[0].name, "sub/roto.jpg");
    EXPECT_TRUE(set.problems[1].name.isEmpty()); // the folder's, once
    EXPECT_EQ(set.problems[2].name, "roto.jpg");
}

// Damaged files of one name in two albums, read by the real picture reader:
// each message names its own picture from the examined directory.
TEST_F(PageSetRunTest, ProblemMessagesNameThePictureWithItsAlbum)
{
    for (const QByteArray folder : {"viaje", "viaje/dia1"}) {
        dir.subdirectory(folder);
        QFile bad(QFile::decodeName(dir.at(folder + "/bad.jpg")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        ASSERT_EQ(bad.write("not a picture at all"), 20);
    }
    // This file is no real picture to the reader either, so it adds a third problem, at the top
    // level and without a folder in its name.
    dir.file("fuera.jpg");
    TemplateSet t = setTemplates(2, 0);
    t.DefTextPairs = QStringLiteral("$WIDTH");
    PageSetRun run(generator, t, dir.directory(), dir.directory());
    const PageSet set = writePageSet(run);

    QStringList names;
    for (const PictureProblem &problem : set.problems) {
        names.append(QString::fromUtf8(problem.name));
        EXPECT_TRUE(problem.message.contains(u'«' + names.back() + u'»')) << problem.message.toStdString();
    }
    // Sorted so that the test doesn't depend on the order in which albums are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"fuera.jpg", "viaje/bad.jpg", "viaje/dia1/bad.jpg"}));
}

// The set's picture links leave the first page's folder when the examined
// directory lies outside it, on every album's pages; a set without pictures has none.
TEST_F(PageSetRunTest, LinksThatLeaveTheFirstPageFolderAreTold)
{
    dir.subdirectory("web");
    dir.subdirectory("viaje");
    const TemplateSet t = setTemplates(1, 0);
    EXPECT_FALSE(write(t, dir.directory() + QStringLiteral("web")).linksLeaveBase); // no picture, no link

    // Seen from web, the album's page links to ../../viaje/a.jpg, outside the base. With the
    // examined directory as base the same picture lies beside its page.
    dir.file("viaje/a.jpg");
    EXPECT_TRUE(write(t, dir.directory() + QStringLiteral("web")).linksLeaveBase);

    EXPECT_FALSE(write(t).linksLeaveBase);
}

// The albums in the order the set leads through them: each before its
// sub-albums, these as their entries stand (natural, locale-aware name
// order), whatever order the walk found them in.
TEST_F(PageSetRunTest, AlbumOrderFollowsTheEntries)
{
    // Plain character order would put Ávila after zeta and "día 10" before "día 2". The folders
    // are also created out of order, so the order of creation can't pass for the right one.
    for (const QByteArray folder : {"Cudillero", "Covadonga", "Covadonga/día 3", "Covadonga/día 2",
                                    "Covadonga/día 10", "Ávila", "zeta"}) {
        dir.subdirectory(folder);
        dir.file(folder + "/a.jpg");
    }
    generator.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    PageSetRun run(generator, setTemplates(2, 0), dir.directory(), dir.directory());
    const PageSet set = writePageSet(run, fake.runner());
    QStringList order;
    // The order holds positions in the run's own list of albums, so the run must still be alive
    // here.
    for (const int album : set.albumOrder)
        order.append(QString::fromUtf8(run.albums()[std::size_t(album)].relative));
    EXPECT_EQ(order,
              (QStringList{"", "Ávila", "Covadonga", "Covadonga/día 2", "Covadonga/día 3", "Covadonga/día 10",
                           "Cudillero", "zeta"}));
    // The first page's entries stand in the same order.
    QStringList entries = linesOf(page(set, "index.html"));
    // Keeps the album entries. There are four, as the three día folders are entries on Covadonga's
    // page.
    entries.removeIf([](const QString &line) { return !line.startsWith(u'A'); });
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].contains(QStringLiteral("vila/index.html "))) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].contains(QStringLiteral(" Covadonga/index.html "))) << entries[1].toStdString();
}

TEST_F(PageSetRunTest, RefusedSettingsStopBeforeAnythingIsRead)
{
    TemplateSet t = setTemplates(1, 0);
    // Both refusals come from the constructor, before a runner is even handed over: first an
    // unknown picture type, then a thumbnail folder that climbs out with "..".
    t.PictureTypes = QStringLiteral("jpg bmpx");
    EXPECT_THROW(PageSetRun(generator, t, dir.directory(), dir.directory()), Error);
    // Starts from good settings again, so the second refusal can't be owed to the picture types.
    t = setTemplates(1, 0);
    t.DefTextAlbum = QStringLiteral("$THUMB");
    t.ThumbFolder = QStringLiteral("../fuera");
    EXPECT_THROW(PageSetRun(generator, t, dir.directory(), dir.directory()), Error);
    EXPECT_EQ(fake.calls, 0);
}

// Pages are written while the next album is read: a stop in either still
// ends the run with what stopped it, and every page of the albums read
// before is handed over first, one at a time, in order.
TEST_F(PageSetRunTest, AStopInReadingOrWritingEndsTheRunAfterThePagesReadBefore)
{
    for (const char *album : {"a", "b", "c", "d"}) {
        dir.subdirectory(album);
        dir.file(QByteArray(album) + "/1.jpg");
    }
    TemplateSet t = setTemplates(1, 0);
    t.DefTextPairs = QStringLiteral("$WIDTH");
    const struct
    {
        const char *what;
        int stopReading; // at this album read, counted from 1; 0: never
        int stopWriting; // at this page handed over, counted from 1; 0: never
        // Each album makes one page, and the top page comes after those of its sub-albums. A stop
        // at the third read therefore leaves two pages handed over, and a stop at the first leaves
        // none.
        qsizetype handed; // pages the sink took
    } cases[] = {
        {"cancelled at the third album", 3, 0, 2},
        {"cancelled at the first album", 1, 0, 0},
        {"the second page cannot be written", 0, 2, 1},
        {"the second page fails, then the third album is cancelled", 3, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PageSetRun run(generator, t, dir.directory(), dir.directory());
        int read = 0;
        auto runner = [&, reader = fake.runner()](PictureWorkRequest &request,
                                                  const std::vector<const FileRecord *> &files) {
            // Counting starts at 1, so a stop of 0 is never reached.
            if (++read == c.stopReading)
                throw Cancelled();
            return reader(request, files);
        };
        std::vector<int> handed;
        // Atomic because the sink may run on another thread than the reading.
        std::atomic_bool together{false}, inside{false};
        auto sink = [&](SetPage page) {
            // exchange returns the earlier value, which is true when another call is still inside.
            // After the throw below the flag stays set, so a page handed over after a failed one
            // is caught as well.
            together = together || inside.exchange(true);
            if (int(handed.size()) + 1 == c.stopWriting)
                throw Error(QStringLiteral("disco lleno"));
            handed.push_back(page.index);
            inside = false;
        };
        if (c.stopWriting > 0) {
            try {
                run.run(runner, sink);
                ADD_FAILURE() << "the run went on";
            } catch (const Error &error) {
                EXPECT_EQ(error.message(), QStringLiteral("disco lleno")); // the first stop is the one told
            }
        } else {
            EXPECT_THROW(run.run(runner, sink), Cancelled);
        }
        EXPECT_EQ(qsizetype(handed.size()), c.handed);
        EXPECT_FALSE(together);
    }
}

// Without albums or pages, templates that carry a set's make the one page of
// a set of one album: the header's and footer's keys of a set are filled.
// With all four of a set's templates empty, they stay as typed.
TEST_F(PageSetRunTest, ASinglePageFillsTheKeysOfASetOnlyWithASetsTemplates)
{
    dir.file("a.jpg");
    const QString top = QDir(dir.directory()).dirName();
    const auto header = [&](const TemplateSet &t) {
        OutputLines out;
        // Goes straight to the generator, without a run, so this covers the single-page path.
        // value gives an empty string instead of failing when the page has no second line.
        generator.WritePage(t, dir.directory(), out);
        return out.text().split(QStringLiteral("\r\n")).value(1);
    };
    TemplateSet t = setTemplates(0, 0);
    EXPECT_EQ(header(t), "H " + top + "||||1/1|");
    QFile text(dir.directory() + "album.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Playa <sol>\nArena & mar\n");
    text.close();
    EXPECT_EQ(header(t), "H Playa &lt;sol&gt;|Arena &amp; mar|||1/1|");
    // Any one of the four is enough.
    t.DefTextAlbum.clear();
    t.LinkUp.clear();
    t.LinkPrev.clear();
    // The link to the next page is still set, and that alone keeps the keys filled although a
    // single page has nowhere to lead.
    EXPECT_EQ(header(t), "H Playa &lt;sol&gt;|Arena &amp; mar|||1/1|");
    t.LinkNext.clear();
    // The title and caption stay unfilled even though album.txt is still in the folder: the
    // templates decide, not the file.
    EXPECT_EQ(header(t), "H $TITLE|$CAPTION|$UP|$PREV|$PAGE/$LASTPAGE|$NEXT");
}

TEST(PageSetSettings, OnlyAlbumsOrPagesMakeASet)
{
    TemplateSet t;
    EXPECT_FALSE(makesPageSet(t));
    t.PageSize = 1;
    EXPECT_TRUE(makesPageSet(t));
    // Back to 0, so that the album depth alone has to make the set.
    t.PageSize = 0;
    t.AlbumDepth = 1;
    EXPECT_TRUE(makesPageSet(t));
}

} // namespace
} // namespace galerix
