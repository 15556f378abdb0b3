#include "generator/PageOrder.h"

#include "generator/PageGenerator.h"
#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "tests/generator/FakePictureRunner.h"
#include "tests/shared/PictureFixture.h"
#include "tests/shared/TimeZone.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace galerix {
namespace {

using test::entriesOf;
using test::entryTemplates;
using test::FakeRunner;
using test::PictureDir;

std::time_t localSeconds(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

PictureFacts takenOn(int year, int month, int day)
{
    PictureFacts facts;
    facts.readable = true;
    facts.hasTaken = true;
    facts.takenDate = QDate(year, month, day);
    facts.takenTime = QTime(12, 0);
    return facts;
}

// Four pictures of three types. By date taken: c.png, then b.gif (none: its
// last change counts), then a2.jpg and a10.jpg, taken at the same moment.
// By last change: a2.jpg and a10.jpg (the same second), c.png, b.gif.
class PageOrderTest : public ::testing::Test
{
protected:
    PageOrderTest()
    {
        generator.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
        generator.setPictureRunner(fake.runner());
        pictures.file("b.gif", 1, localSeconds(2019, 12, 1));
        pictures.file("a10.jpg", 1, localSeconds(2018, 1, 1));
        pictures.file("a2.jpg", 1, localSeconds(2018, 1, 1));
        pictures.file("c.png", 1, localSeconds(2018, 6, 1));
        fake.facts["a10.jpg"] = takenOn(2020, 1, 2);
        fake.facts["a2.jpg"] = takenOn(2020, 1, 2);
        fake.facts["c.png"] = takenOn(2019, 6, 1);
        fake.facts["b.gif"].readable = false;
    }

    QStringList run(const char *order, const char *reverse = "0",
                    const QString &definition = QStringLiteral("$NAME"))
    {
        TemplateSet t = entryTemplates(definition);
        t.PictureTypes = QStringLiteral("gif jpg png");
        t.Order = QString::fromUtf8(order);
        t.Reverse = QString::fromUtf8(reverse);
        generator.WritePage(t, pictures.directory(), out);
        return entriesOf(out);
    }

    test::TimeZone zone{"Europe/Madrid"};
    PictureDir pictures;
    PageGenerator generator;
    FakeRunner fake;
    OutputLines out;
};

TEST_F(PageOrderTest, EachOrderWithItsTiesAndTurnedRound)
{
    const struct
    {
        const char *order;
        QStringList names;
    } cases[] = {
        {"types", {"b.gif", "a2.jpg", "a10.jpg", "c.png"}},
        {"", {"b.gif", "a2.jpg", "a10.jpg", "c.png"}},
        {"name", {"a2.jpg", "a10.jpg", "b.gif", "c.png"}},
        {"changed", {"a2.jpg", "a10.jpg", "c.png", "b.gif"}},
        {" Taken ", {"c.png", "b.gif", "a2.jpg", "a10.jpg"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.order), c.names) << c.order;
        QStringList reversed(c.names.rbegin(), c.names.rend());
        EXPECT_EQ(run(c.order, "1"), reversed) << c.order;
    }
}

TEST_F(PageOrderTest, NumbersAlternationAndGroupsFollowTheFinalOrder)
{
    TemplateSet t = entryTemplates(QStringLiteral("P$NUMB $NAME"));
    t.DefTextNones = QStringLiteral("N$NUMB $NAME");
    t.PictureTypes = QStringLiteral("gif jpg png");
    t.Order = QStringLiteral("taken");
    t.Reverse = QStringLiteral("1");
    t.Group = 3;
    t.StartGroup1 = QStringLiteral("[1");
    t.EndGroup1 = QStringLiteral("1]");
    t.StartGroup2 = QStringLiteral("[2");
    t.EndGroup2 = QStringLiteral("2]");
    generator.WritePage(t, pictures.directory(), out);
    EXPECT_EQ(entriesOf(out),
              (QStringList{"<!-- Group 1 -->", "[1", "P1 a10.jpg", "N2 a2.jpg", "P3 b.gif", "1]",
                           "<!-- Fin Group 1 -->", "<!-- Group 2 -->", "[2", "N4 c.png"}));
}

TEST_F(PageOrderTest, OnlyTheOrderByDateTakenReadsThePictures)
{
    run("changed");
    EXPECT_EQ(fake.calls, 0);
    run("taken");
    ASSERT_EQ(fake.calls, 1);
    EXPECT_TRUE(fake.lastRequest.facts);
    EXPECT_FALSE(fake.lastRequest.thumbnails);
    // The pictures are read in name order; the page takes the final one.
    EXPECT_EQ(fake.lastFiles, (QList<QByteArray>{"a2.jpg", "a10.jpg", "b.gif", "c.png"}));
}

// The camera's wall clock is this computer's local time, offset included:
// in Madrid on 28 March 2021 the clocks went from 2:00 to 3:00.
TEST_F(PageOrderTest, TakenMomentsAreLocalTimeAcrossAChangeOfOffset)
{
    const PictureDir dir;
    const auto taken = [](QTime time, int day = 28) {
        PictureFacts facts;
        facts.readable = true;
        facts.hasTaken = true;
        facts.takenDate = QDate(2021, 3, day);
        facts.takenTime = time;
        return facts;
    };
    fake.facts.clear();
    fake.facts["antes.jpg"] = taken(QTime(1, 59, 59)); // 00:59:59 UTC
    fake.facts["despues.jpg"] = taken(QTime(3, 0, 1)); // 01:00:01 UTC
    fake.facts["tarde.jpg"] = taken(QTime(3, 14, 59));
    fake.facts["tarde2.jpg"] = taken(QTime(3, 15, 0));
    dir.file("antes.jpg");
    dir.file("despues.jpg");
    dir.file("tarde2.jpg");
    dir.file("tarde.jpg");
    dir.file("sin fecha.jpg", 1, QDateTime(QDate(2021, 3, 28), QTime(1, 0), Qt::UTC).toSecsSinceEpoch());
    TemplateSet t = entryTemplates(QStringLiteral("$NAME"));
    t.Order = QStringLiteral("taken");
    generator.WritePage(t, dir.directory(), out);
    EXPECT_EQ(entriesOf(out),
              (QStringList{"antes.jpg", "sin fecha.jpg", "despues.jpg", "tarde.jpg", "tarde2.jpg"}));
}

TEST_F(PageOrderTest, AnUnknownSettingStopsBeforeThePageChanges)
{
    out.add(u"old page");
    const struct
    {
        const char *order, *reverse, *sources, *word;
    } cases[] = {
        {"fecha", "0", "", "'fecha' is not a page order"},
        {"taken name", "0", "", "'taken name' is not a page order"},
        {"name", "yes", "", "'yes' is not a Reverse value"},
        {"name", "2", "", "'2' is not a Reverse value"},
        {"name", "0", "txt html", "'html' is not a caption source"},
    };
    msg::currentLanguage() = msg::Language::English;
    for (const auto &c : cases) {
        TemplateSet t = entryTemplates(QStringLiteral("$NAME"));
        t.Order = QString::fromUtf8(c.order);
        t.Reverse = QString::fromUtf8(c.reverse);
        t.CaptionSources = QString::fromUtf8(c.sources);
        try {
            generator.WritePage(t, pictures.directory(), out);
            ADD_FAILURE() << c.word;
        } catch (const Error &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.word)))
                << error.message().toStdString();
        }
    }
    msg::currentLanguage() = msg::Language::Spanish;
    EXPECT_EQ(out.text(), QStringLiteral("old page\r\n"));
    EXPECT_EQ(fake.calls, 0);
}

TEST(PageOrderWords, SpanishMessagesNameTheWord)
{
    EXPECT_EQ(parsePageOrder(QStringLiteral("CHANGED")), PageOrder::Changed);
    EXPECT_FALSE(parseReverse(QString()));
    EXPECT_TRUE(parseReverse(QStringLiteral(" 1 ")));
    try {
        parsePageOrder(QStringLiteral("al azar"));
        ADD_FAILURE();
    } catch (const Error &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("«al azar» no es un orden")))
            << error.message().toStdString();
    }
}

} // namespace
} // namespace galerix
