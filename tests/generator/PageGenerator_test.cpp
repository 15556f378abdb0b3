#include "generator/PageGenerator.h"

#include "tests/shared/PictureFixture.h"
#include "tests/shared/TimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace galerix {
namespace {

using test::PictureDir;

const QString Comment = QStringLiteral("<!-- Generado por Galerix -->");
const QString G1 = QStringLiteral("<!-- Group 1 -->");
const QString G2 = QStringLiteral("<!-- Group 2 -->");
const QString Fg1 = QStringLiteral("<!-- Fin Group 1 -->");
const QString Fg2 = QStringLiteral("<!-- Fin Group 2 -->");

// Every item of the page; the page must end in CR LF.
QStringList itemsOf(const OutputLines &out)
{
    QString text = out.text();
    EXPECT_TRUE(text.endsWith(u"\r\n"));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

TemplateSet shortTemplates(int group)
{
    TemplateSet t;
    t.StartBody = QStringLiteral("H");
    t.EndBody = QStringLiteral("F");
    t.StartGroup1 = QStringLiteral("SG1");
    t.EndGroup1 = QStringLiteral("EG1");
    t.StartGroup2 = QStringLiteral("SG2");
    t.EndGroup2 = QStringLiteral("EG2");
    t.MiddleThumbnail = QStringLiteral("MID");
    t.Group = group;
    t.DefTextPairs = QStringLiteral("P$NUMB");
    t.DefTextNones = QStringLiteral("N$NUMB");
    return t;
}

class PageTest : public ::testing::Test
{
protected:
    PageTest()
    {
        generator.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        generator.setClock([] { return QDateTime(QDate(2024, 1, 5), QTime(9, 4, 5)); });
    }

    QStringList run(const TemplateSet &templates)
    {
        generator.WritePage(templates, pictures.directory(), out);
        return itemsOf(out);
    }

    PictureDir pictures;
    PageGenerator generator;
    OutputLines out;
};

TEST_F(PageTest, WorkedExample)
{
    pictures.file("b.gif");
    pictures.file("a.gif");
    pictures.file("c.jpg");
    TemplateSet t = shortTemplates(2);
    t.DefTextPairs = QStringLiteral("P $NAME #$NUMB");
    t.DefTextNones = QStringLiteral("N $NAME #$NUMB");

    const QStringList expected{Comment, "H", G1, "SG1", "P a.gif #1", "MID",        "N b.gif #2",
                               "EG1",   Fg1, G2, "SG2", "MID",        "P c.jpg #3", "F"};
    EXPECT_EQ(run(t), expected);
    EXPECT_FALSE(generator.state().PairsTurn);
    EXPECT_EQ(generator.state().GroupTurn, 2);

    // Pressing "Generar" again gives the same page: both alternations start afresh.
    EXPECT_EQ(run(t), expected);

    t.Group = 0;
    EXPECT_EQ(run(t),
              (QStringList{Comment, "H", "P a.gif #1", "MID", "N b.gif #2", "MID", "P c.jpg #3", "F"}));
}

struct GroupCase
{
    int group;
    int files;
    QStringList expected;
};

void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << "group " << c.group << ", " << c.files << " files";
}

class Groups : public PageTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(Groups, WrapTheEntries)
{
    const GroupCase &c = GetParam();
    for (int i = 1; i <= c.files; ++i)
        pictures.file(QByteArray::number(i) + ".gif");
    EXPECT_EQ(run(shortTemplates(c.group)), c.expected);
    // The same page once more, whatever the first run left behind.
    EXPECT_EQ(run(shortTemplates(c.group)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Groups,
    ::testing::Values(GroupCase{0, 0, {Comment, "H", "F"}}, GroupCase{3, 0, {Comment, "H", "F"}},
                      GroupCase{0, 3, {Comment, "H", "P1", "MID", "N2", "MID", "P3", "F"}},
                      GroupCase{-1, 2, {Comment, "H", "P1", "MID", "N2", "F"}},
                      GroupCase{1, 3, {Comment, "H", G1, "SG1", "P1",  "EG1", Fg1,   G2,  "SG2", "MID", "N2",
                                       "EG2",   Fg2, G1, "SG1", "MID", "P3",  "EG1", Fg1, G2,    "SG2", "F"}},
                      GroupCase{5, 3, {Comment, "H", G1, "SG1", "P1", "MID", "N2", "MID", "P3", "F"}},
                      GroupCase{3, 6, {Comment, "H",   G1,   "SG1", "P1",  "MID", "N2",  "MID",
                                       "P3",    "EG1", Fg1,  G2,    "SG2", "MID", "N4",  "MID",
                                       "P5",    "MID", "N6", "EG2", Fg2,   G1,    "SG1", "F"}},
                      GroupCase{2, 4, {Comment, "H",   G1,   "SG1", "P1", "MID", "N2", "EG1", Fg1,   G2,
                                       "SG2",   "MID", "P3", "MID", "N4", "EG2", Fg2,  G1,    "SG1", "F"}}));

TEST_F(PageTest, OnlyJpgFilesStartWithoutSeparator)
{
    pictures.file("y.JPG");
    pictures.file("x.jpg");
    TemplateSet t = shortTemplates(0);
    t.DefTextPairs = QStringLiteral("P$NUMB $NAME");
    t.DefTextNones = QStringLiteral("N$NUMB $NAME");
    EXPECT_EQ(run(t), (QStringList{Comment, "H", "P1 x.jpg", "MID", "N2 y.JPG", "F"}));
}

TEST_F(PageTest, JpegFilesTakeTheirTurnAmongTheJpgFiles)
{
    pictures.file("c.JPEG");
    pictures.file("a.jpg");
    pictures.file("b.jpeg");
    pictures.file("z.gif");
    TemplateSet t = shortTemplates(0);
    t.DefTextPairs = t.DefTextNones = QStringLiteral("$NAME");
    EXPECT_EQ(run(t),
              (QStringList{Comment, "H", "z.gif", "MID", "a.jpg", "MID", "b.jpeg", "MID", "c.JPEG", "F"}));
}

TEST_F(PageTest, EmptyTemplatesGiveEmptyLinesAndLineBreaksStay)
{
    pictures.file("a.gif");
    pictures.file("b.gif");
    TemplateSet t = shortTemplates(0);
    t.StartBody = QStringLiteral("<html>\r\n<body>\r\n");
    t.MiddleThumbnail.clear();
    t.EndBody.clear();
    t.DefTextPairs = QStringLiteral("<p>\r\n$NAME</p>");
    EXPECT_EQ(run(t), (QStringList{Comment, "<html>", "<body>", "", "<p>", "a.gif</p>", "", "N2", ""}));
}

TEST_F(PageTest, HeaderAndFooterShowTheMomentOfEachCall)
{
    int calls = 0;
    generator.setClock([&] { return QDateTime(QDate(2024, 1, 5), QTime(21, 0, calls++)); });
    TemplateSet t = shortTemplates(0);
    t.StartBody = QStringLiteral("$DATE $TIME $NAME");
    t.EndBody = QStringLiteral("$TIME|$TIME|$FILE");
    EXPECT_EQ(run(t), (QStringList{Comment, "1/5/24 9:00:00 PM $NAME", "9:00:01 PM|9:00:01 PM|$FILE"}));
}

TEST_F(PageTest, MissingDirectoryGivesThePageWithoutEntries)
{
    const TemplateSet t = shortTemplates(2);
    const QStringList bare{Comment, "H", "F"};
    for (const QString &directory :
         {pictures.directory() + QStringLiteral("nowhere/"), QStringLiteral("?"), QString()}) {
        generator.WritePage(t, directory, out);
        EXPECT_EQ(itemsOf(out), bare) << directory.toStdString();
    }
    pictures.file("not-a-directory.gif");
    generator.WritePage(t, pictures.directory() + QStringLiteral("not-a-directory.gif/"), out);
    EXPECT_EQ(itemsOf(out), bare);
}

// A page whose picture links climb out of its folder (or start at the
// root) breaks once that folder alone is copied elsewhere: the run says so
// when it wrote at least one such link, and the page stays as it was.
TEST_F(PageTest, LinksThatLeaveThePageFolderAreTold)
{
    struct Case
    {
        QString prefix;
        bool pictures;
        bool told;
    };
    const Case cases[] = {
        {QStringLiteral("../Fotos/"), true, true},
        {QStringLiteral("../../"), true, true},
        {QStringLiteral("/srv/fotos/"), true, true},
        {QStringLiteral("..\\Fotos\\"), true, true}, // the drive notation
        {QStringLiteral("../Fotos/"), false, false}, // no entry, no link
        {QStringLiteral("Fotos/"), true, false},
        {QStringLiteral("..fotos/"), true, false}, // a folder whose name starts with two dots
        {QString(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        PictureDir dir;
        if (c.pictures)
            dir.file("a.gif");
        TemplateSet t = shortTemplates(0);
        t.DefTextPairs = QStringLiteral("$FILE");
        generator.setRelativePrefix(c.prefix);
        generator.WritePage(t, dir.directory(), out);
        EXPECT_EQ(generator.linksLeaveBase(), c.told);
    }
}

TEST_F(PageTest, HostileNamesCannotChangeThePage)
{
    pictures.file("\"><img src=x onerror=alert(1)>.jpg");
    pictures.file("a#1.jpg");
    pictures.file("x$NAME.gif");
    pictures.file("x$SIZE.gif", 5);
    generator.setRelativePrefix(QStringLiteral("Fotos/"));
    TemplateSet t = shortTemplates(0);
    t.MiddleThumbnail.clear();
    t.DefTextPairs = t.DefTextNones = QStringLiteral("<a href=\"$FILE\">$NAME</a> $SIZE");
    EXPECT_EQ(run(t),
              (QStringList{Comment, "H", "<a href=\"Fotos/x$NAME.gif\">x$NAME.gif</a> 0", "",
                           "<a href=\"Fotos/x$SIZE.gif\">x$SIZE.gif</a> 5", "",
                           "<a href=\"Fotos/&quot;&gt;&lt;img src=x onerror=alert(1)&gt;.jpg\">"
                           "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;.jpg</a> 0",
                           "", "<a href=\"Fotos/a%231.jpg\">a#1.jpg</a> 0", "F"}));
}

TEST_F(PageTest, NoEntryIsLostWhateverTheNameOrSize)
{
    QByteArray everyCharacter;
    for (char c = ' '; c <= '~'; ++c) {
        if (c != '/')
            everyCharacter += c;
    }
    pictures.file(everyCharacter + ".gif");
    pictures.file("caf\xe9.jpg", 1024);
    pictures.file("huge.jpg", 5368709120LL);
    pictures.file("empty.jpg", 0);
    pictures.file("line\nbreak.jpg", 1);
    TemplateSet t = shortTemplates(0);
    t.MiddleThumbnail.clear();
    t.DefTextPairs = t.DefTextNones = QStringLiteral("$NUMB [$FILE] [$NAME] $SIZE $KSIZE");
    const QStringList items = run(t);
    ASSERT_EQ(items.size(), 12) << items.join(u'|').toStdString();
    EXPECT_EQ(
        items[2],
        QStringLiteral(
            "1 [ !&quot;%23$%25&amp;&#39;()*+,-.0123456789%3A;&lt;=&gt;%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            "[%5C]^_`abcdefghijklmnopqrstuvwxyz{|}~.gif] [ !&quot;#$%&amp;&#39;()*+,-.0123456789:;&lt;=&gt;"
            "?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~.gif] 0 0"));
    EXPECT_EQ(items[4], QStringLiteral("2 [caf%E9.jpg] [caf\uFFFD.jpg] 1024 1"));
    EXPECT_EQ(items[6], QStringLiteral("3 [empty.jpg] [empty.jpg] 0 0"));
    EXPECT_EQ(items[8], QStringLiteral("4 [huge.jpg] [huge.jpg] 5368709120 5242880"));
    // A line break in a name leaves the entry on its one line.
    EXPECT_EQ(items[10], QStringLiteral("5 [line%0Abreak.jpg] [line&#10;break.jpg] 1 0"));
}

// What a picture reader might find: every other picture read, with a
// thumbnail, the others a problem each.
PictureWorkResult fakePictures(const PictureWorkRequest &, const std::vector<const FileRecord *> &files)
{
    PictureWorkResult result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        PictureFacts facts;
        if (i % 2 == 0) {
            facts.readable = true;
            facts.width = int(100 + i);
            facts.height = 50;
            facts.hasTaken = true;
            facts.takenDate = QDate(2023, 6, int(1 + i));
            facts.takenTime = QTime(10, 0);
            facts.hasThumb = true;
            facts.thumbLink = "mini/" + files[i]->Name + ".jpg";
            facts.thumbWidth = 20;
            facts.thumbHeight = 10;
        } else {
            result.problems.push_back({files[i]->Name, QStringLiteral("no se pudo leer")});
        }
        result.facts.push_back(facts);
    }
    return result;
}

// The window writes a page in two steps with the pictures read in between,
// on another thread; the command line in one call. Both give the same page.
class TwoSteps : public ::testing::TestWithParam<const char *>
{
protected:
    TwoSteps()
    {
        pictures.file("b.gif", 10, 1700000000);
        pictures.file("a.gif", 2048, 1700000100);
        pictures.file("c.jpg", 5, 1700000200);
        pictures.file("d.jpg", 7, 1700000300);
        pictures.file("notes.txt");
        for (PageGenerator *generator : {&oneCall, &twoSteps}) {
            generator->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
            generator->setRelativePrefix(QStringLiteral("Fotos/"));
            generator->setBaseDirectory(QStringLiteral("/srv/web"));
        }
        oneCall.setPictureRunner(
            [this](PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
                ++oneCallWork;
                return fakePictures(request, files);
            });
    }

    TemplateSet templates(const QString &definition) const
    {
        TemplateSet t = shortTemplates(3);
        t.StartBody = QStringLiteral("$DATE $TIME");
        t.EndBody = QStringLiteral("$TIME");
        t.DefTextPairs = definition;
        t.DefTextNones = QStringLiteral("N ") + definition;
        t.PictureTypes = QStringLiteral("jpg gif");
        return t;
    }

    // A clock that moves one second a call.
    static std::function<QDateTime()> ticking()
    {
        return [calls = 0]() mutable { return QDateTime(QDate(2024, 1, 5), QTime(9, 0, calls++)); };
    }

    PictureDir pictures;
    PageGenerator oneCall;
    PageGenerator twoSteps;
    int oneCallWork = 0;
};

TEST_P(TwoSteps, GiveThePageOfOneCall)
{
    const QString definition = QString::fromUtf8(GetParam());
    oneCall.setClock(ticking());
    twoSteps.setClock(ticking());
    OutputLines expected;
    oneCall.WritePage(templates(definition), pictures.directory(), expected);
    ASSERT_EQ(expected.text().count(QStringLiteral("\r\nN ")), 2); // four entries

    std::optional<PagePlan> plan;
    {
        // The caller's templates may be gone by the second step, and the plan moved.
        const TemplateSet gone = templates(definition);
        plan.emplace(twoSteps.planPage(gone, pictures.directory()));
    }
    PagePlan moved = std::move(*plan);
    plan.reset();
    ASSERT_EQ(moved.needsPictureWork(), oneCallWork == 1);
    std::optional<PictureWorkResult> read;
    if (moved.needsPictureWork()) {
        QList<QByteArray> names;
        for (const FileRecord *file : moved.pictureFiles())
            names.append(file->Name);
        EXPECT_EQ(names, (QList<QByteArray>{"c.jpg", "d.jpg", "a.gif", "b.gif"}));
        read = fakePictures(moved.pictureRequest(), moved.pictureFiles());
    }
    OutputLines out;
    twoSteps.writePlannedPage(std::move(moved), std::move(read), out);

    EXPECT_EQ(out.text(), expected.text());
    ASSERT_EQ(twoSteps.problems().size(), oneCall.problems().size());
    for (std::size_t i = 0; i < oneCall.problems().size(); ++i)
        EXPECT_EQ(twoSteps.problems()[i].name, oneCall.problems()[i].name);
}

INSTANTIATE_TEST_SUITE_P(Keys, TwoSteps,
                         ::testing::Values("$FILE $NAME $NUMB", "$SIZE $KSIZE $TIME",
                                           "$WIDTH x $HEIGHT $TAKEN",
                                           "<img src=\"$THUMB\" width=\"$TWIDTH\" height=\"$THEIGHT\">",
                                           "$NAME $SIZE $WIDTH $THUMB $NUMB"));

TEST_F(PageTest, TheFirstStepLeavesThePageAsItWas)
{
    pictures.file("a.jpg");
    int calls = 0;
    generator.setClock([&] { return QDateTime(QDate(2024, 1, 5), QTime(21, 0, calls++)); });
    TemplateSet t = shortTemplates(0);
    t.StartBody = QStringLiteral("$TIME");
    t.EndBody = QStringLiteral("$TIME");
    t.DefTextPairs = QStringLiteral("$THUMB $WIDTH");
    out.add(u"old page");

    PagePlan plan = generator.planPage(t, pictures.directory());
    EXPECT_EQ(out.text(), QStringLiteral("old page\r\n"));
    ASSERT_TRUE(plan.needsPictureWork());
    EXPECT_TRUE(plan.pictureRequest().thumbnails);
    EXPECT_TRUE(plan.pictureRequest().facts);

    // Reading the pictures takes its time: the header keeps the moment the
    // run began, the footer has the moment it ended. Without their facts the
    // pictures' keys fall back as for an unreadable picture.
    calls = 30;
    generator.writePlannedPage(std::move(plan), std::nullopt, out);
    EXPECT_EQ(itemsOf(out), (QStringList{Comment, "9:00:00 PM", "a.jpg ", "9:00:30 PM"}));
    EXPECT_TRUE(generator.problems().empty());
}

using test::TimeZone;

TEST_F(PageTest, EntryTimeIsTheLastWriteInLocalTime)
{
    const TimeZone utc("UTC");
    pictures.file("a.gif", 0, 1700000000); // 2023-11-14 22:13:20 UTC
    pictures.file("b.gif", 0, 1700000000 - 22 * 3600); // 00:13:20 the same day
    TemplateSet t = shortTemplates(0);
    t.DefTextPairs = t.DefTextNones = QStringLiteral("$NAME $TIME");
    EXPECT_EQ(
        run(t),
        (QStringList{Comment, "H", "a.gif 11/14/23 10:13:20 PM", "MID", "b.gif 11/14/23 12:13:20 AM", "F"}));

    generator.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(run(t),
              (QStringList{Comment, "H", "a.gif 14.11.23 22:13:20", "MID", "b.gif 14.11.23 00:13:20", "F"}));
}

TEST_F(PageTest, AHundredThousandPictures)
{
    for (int i = 1; i <= 100000; ++i)
        pictures.file("foto " + QByteArray::number(i) + (i % 2 ? ".jpg" : ".gif"));
    TemplateSet t = shortTemplates(1000);
    t.DefTextPairs = t.DefTextNones = QStringLiteral("$NUMB $NAME");
    const QStringList items = run(t);
    // Comment, header, footer; per entry the entry and a separator (none
    // before the first); per group of 1000 an end and a start of four items.
    ASSERT_EQ(items.size(), 3 + 100000 * 2 - 1 + 2 + 100 * 4);
    EXPECT_EQ(items[4], QStringLiteral("1 foto 2.gif"));
    EXPECT_EQ(items[6], QStringLiteral("2 foto 4.gif"));
    EXPECT_TRUE(items.contains(QStringLiteral("50000 foto 100000.gif")));
    EXPECT_TRUE(items.contains(QStringLiteral("50001 foto 1.jpg")));
    EXPECT_EQ(items[items.size() - 6], QStringLiteral("100000 foto 99999.jpg"));
}

} // namespace
} // namespace galerix
