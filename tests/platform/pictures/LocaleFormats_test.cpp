/*
 * Checks that times, dates and file times come out as text in the way a given locale writes them.
 * The parameterized cases send a time through both the free function and a RegionalFormats object,
 * so the two paths must agree. File times also depend on the process's time zone, so those tests
 * set a zone before they build the formats. One of them reuses a single object for many times, to
 * show that earlier calls leave no trace in later results.
 */
#include "platform/pictures/LocaleFormats.h"

#include "tests/shared/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace galerix {
namespace {

struct TimeCase
{
    QLocale locale;
    QTime time;
    const char16_t *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimeCase; a failing case is then named by its locale and time.
void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.locale.name().toStdString() << ' ' << c.time.toString().toStdString();
}

class LongTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(LongTime, FollowsTheLocaleClock)
{
    const TimeCase &c = GetParam();
    EXPECT_EQ(longTimeText(c.time, c.locale), QString::fromUtf16(c.expected));
    EXPECT_EQ(RegionalFormats(c.locale).longTime(c.time), QString::fromUtf16(c.expected));
}

// The country matters as much as the language: with the United States, 5 January 2024 is 1/5/24,
// month first.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale Spanish(QLocale::Spanish, QLocale::Spain);
const QLocale Korean(QLocale::Korean, QLocale::SouthKorea);

INSTANTIATE_TEST_SUITE_P(
    Locales, LongTime,
    ::testing::Values(
        // 24-hour clocks, with and without a leading zero, and no time zone.
        TimeCase{German, QTime(13, 4, 5), u"13:04:05"}, TimeCase{German, QTime(9, 4, 5), u"09:04:05"},
        TimeCase{German, QTime(0, 0, 0), u"00:00:00"}, TimeCase{Spanish, QTime(9, 4, 5), u"9:04:05"},
        TimeCase{QLocale::c(), QTime(23, 59, 59), u"23:59:59"},
        // 12-hour clocks: designator after the seconds, or first where the locale says.
        TimeCase{English, QTime(13, 4, 5), u"1:04:05 PM"}, TimeCase{English, QTime(9, 4, 5), u"9:04:05 AM"},
        TimeCase{English, QTime(0, 0, 0), u"12:00:00 AM"},
        TimeCase{English, QTime(12, 30, 0), u"12:30:00 PM"},
        TimeCase{Korean, QTime(13, 4, 5), u"오후 1:04:05"},
        TimeCase{Korean, QTime(0, 15, 0), u"오전 12:15:00"}));

TEST(ShortDate, FollowsTheLocale)
{
    const QDate date(2024, 1, 5);
    EXPECT_EQ(shortDateText(date, English), QStringLiteral("1/5/24"));
    EXPECT_EQ(shortDateText(date, German), QStringLiteral("05.01.24"));
    EXPECT_EQ(shortDateText(date, Spanish), QStringLiteral("5/1/24"));
    EXPECT_EQ(RegionalFormats(German).shortDate(date), QStringLiteral("05.01.24"));
    EXPECT_EQ(RegionalFormats(German).shortDate(QDate(2024, 12, 31)), QStringLiteral("31.12.24"));
}

TEST(FileTime, IsLocalTimeAsDateAndTime)
{
    const test::TimeZone zone("America/New_York");
    const RegionalFormats formats(English);
    // 2023-11-14 22:13:20 UTC; the next day in UTC, still the 14th in New York.
    EXPECT_EQ(formats.fileTime(1700000000), QStringLiteral("11/14/23 5:13:20 PM"));
    // Three hours later it is 01:13:20 UTC on the 15th, but 20:13:20 on the 14th at five hours
    // behind UTC.
    EXPECT_EQ(formats.fileTime(1700000000 + 3 * 3600), QStringLiteral("11/14/23 8:13:20 PM"));
    EXPECT_EQ(formats.fileTime(1700000000 + 7 * 3600), QStringLiteral("11/15/23 12:13:20 AM"));
    EXPECT_EQ(formats.fileTime(0), QStringLiteral("12/31/69 7:00:00 PM"));
}

TEST(FileTime, ManyTimesInARowReadAsEachAlone)
{
    // Neighbours across a change of clocks, around the epoch, in a century of
    // odd-second offsets, and in a zone that counts leap seconds.
    const qint64 times[]
        = {1699163940,    1699163999, 1699164000, 1699164001, 1699164059, 1699164060,    -61,
           -60,           -59,        -1,         0,          1,          -3000000000LL, -2999999999LL,
           -2999999990LL, 1700000000, 1700000001, 1700000039, 1700000040, 1700000041};
    for (const char *zone : {"America/New_York", "right/America/New_York", "Asia/Kolkata"}) {
        test::TimeZone scope(zone);
        // One object takes the whole list, while each expected text comes from a fresh one, so
        // anything carried over from the previous time shows as a difference.
        const RegionalFormats inARow(English);
        for (const qint64 t : times) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(t));
            EXPECT_EQ(inARow.fileTime(t), RegionalFormats(English).fileTime(t));
        }
    }
    test::TimeZone scope("America/New_York");
    const RegionalFormats formats(English);
    // The clocks go back at 1699164000, 06:00 UTC: the second before it is 1:59:59 at UTC-4, and
    // the next is 1:00:00 at UTC-5.
    EXPECT_EQ(formats.fileTime(1699163999), QStringLiteral("11/5/23 1:59:59 AM"));
    EXPECT_EQ(formats.fileTime(1699164000), QStringLiteral("11/5/23 1:00:00 AM"));
    // It is 18:40:01 UTC, and local mean time in New York was 4:56:02 behind, which gives
    // 13:43:59. An offset taken in whole minutes would miss the seconds.
    EXPECT_EQ(formats.fileTime(-2999999999LL), QStringLiteral("12/7/74 1:43:59 PM"));
    // Before the epoch, minutes must round down: -59 belongs to the minute that starts at -60,
    // while integer division would give 0.
    EXPECT_EQ(formats.fileTime(-59), QStringLiteral("12/31/69 6:59:01 PM"));
}

} // namespace
} // namespace galerix
