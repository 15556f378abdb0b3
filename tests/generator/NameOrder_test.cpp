#include "generator/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace galerix {
namespace {

std::vector<FileRecord> records(const QList<QByteArray> &names)
{
    std::vector<FileRecord> files;
    for (const QByteArray &name : names)
        files.push_back({name, 0, 0});
    return files;
}

QList<QByteArray> names(const std::vector<FileRecord> &files)
{
    QList<QByteArray> result;
    for (const FileRecord &file : files)
        result << file.Name;
    return result;
}

struct OrderCase
{
    QLocale locale;
    QList<QByteArray> expected; // given to the sort reversed
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.locale.name().toStdString();
}

class NameOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(NameOrderTest, OrdersAsAPersonReads)
{
    const OrderCase &c = GetParam();
    QList<QByteArray> input = c.expected;
    std::reverse(input.begin(), input.end());
    std::vector<FileRecord> files = records(input);
    NameOrder(c.locale).sort(files);
    EXPECT_EQ(names(files), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, NameOrderTest,
    ::testing::Values(
        // Numbers as numbers, case ignored, equal names by their exact bytes.
        OrderCase{QLocale(QLocale::English, QLocale::UnitedStates),
                  {"IMG_3.jpg", "IMG1.jpg", "img01.jpg", "img1.jpg", "img2.jpg", "Img10.jpg", "img10a.jpg",
                   "zoo.jpg"}},
        OrderCase{QLocale::c(), {"a.gif", "B.gif", "foto 2.gif", "foto 10.gif", "foto10.gif", "z.gif"}},
        // Accented letters with their base letter, as the language has it.
        OrderCase{
            QLocale(QLocale::Spanish, QLocale::Spain),
            {"Arbol.jpg", "arbol.jpg", "\xc3\xa1rbol.jpg", "b.jpg", "nube.jpg", "\xc3\xb1u.jpg", "Zeta.jpg"}},
        OrderCase{QLocale(QLocale::German, QLocale::Germany),
                  {"\xc3\xa4.jpg", "o.jpg", "\xc3\xb6.jpg", "p.jpg", "z.jpg"}},
        OrderCase{QLocale(QLocale::Swedish, QLocale::Sweden),
                  {"o.jpg", "z.jpg", "\xc3\xa5.jpg", "\xc3\xa4.jpg", "\xc3\xb6.jpg"}},
        // Letters that the language joins: ASCII names, but no letter-by-letter order.
        OrderCase{QLocale(QLocale::Czech, QLocale::CzechRepublic),
                  {"cesta.jpg", "hrad.jpg", "chata.jpg", "ivan.jpg"}},
        OrderCase{QLocale(QLocale::Danish, QLocale::Denmark), {"bil.jpg", "zebra.jpg", "aase.jpg"}}));

// Big passes of names beyond ASCII make their keys on two threads; the order
// must be the one a single collator gives.
TEST(NameOrder, BigPassesOfAccentedNamesKeepTheCollatorsOrder)
{
    const NameOrder order(QLocale(QLocale::Spanish, QLocale::Spain));
    std::mt19937 random(11);
    const QList<QByteArray> letters = {"a", "\xc3\xa1", "e", "\xc3\xa9", "n", "\xc3\xb1", "N", "\xc3\x91",
                                       "o", "\xc3\xb3", "1", "2",        "0", " ",        "-"};
    std::uniform_int_distribution<int> letter(0, int(letters.size()) - 1);
    std::uniform_int_distribution<int> length(1, 10);
    QList<QByteArray> input;
    for (int i = 0; i < 20000; ++i) {
        QByteArray name;
        for (int n = length(random); n > 0; --n)
            name += letters[letter(random)];
        input << name + ".jpg";
    }

    std::vector<FileRecord> files = records(input);
    order.sort(files);
    QList<QByteArray> expected = input;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const QByteArray &a, const QByteArray &b) { return order.lessThan(a, b); });
    EXPECT_EQ(names(files), expected);
}

TEST(NameOrder, SortsNamesThatAreNotUtf8WithoutLosingAny)
{
    std::vector<FileRecord> files = records({"caf\xe9.jpg", "cafe.jpg", "caf\xc3\xa9.jpg", "\xff.jpg"});
    NameOrder(QLocale(QLocale::French, QLocale::France)).sort(files);
    QList<QByteArray> sorted = names(files);
    EXPECT_EQ(sorted.size(), 4);
    EXPECT_EQ(sorted.indexOf("cafe.jpg"), sorted.indexOf("caf\xc3\xa9.jpg") - 1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<QByteArray>{"cafe.jpg", "caf\xc3\xa9.jpg", "caf\xe9.jpg", "\xff.jpg"}));
}

// Large directories of ASCII names are ordered through a table of the
// collator's weights; it must give exactly the collator's order.
class FastOrder : public ::testing::TestWithParam<QLocale>
{
};

TEST_P(FastOrder, AgreesWithTheCollator)
{
    const NameOrder order(GetParam());
    std::mt19937 random(20240105);
    const char alphabet[] = "aAbBcChHzZ0123456789 _-.,()[]'~!#&+=@\x01";
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(1, 12);
    QList<QByteArray> input;
    for (int i = 0; i < 3000; ++i) {
        QByteArray name;
        for (int n = length(random); n > 0; --n)
            name += alphabet[letter(random)];
        input << name + (i % 2 ? ".gif" : ".JPG");
    }
    input << "img2.gif"
          << "img10.gif"
          << "img010.gif"
          << "IMG2.gif"
          << "img 2.gif"
          << "img-2.gif";
    input << QByteArray(250, '9') + ".gif" << QByteArray(249, '9') + "8.gif";

    std::vector<FileRecord> files = records(input);
    order.sort(files);
    QList<QByteArray> expected = input;
    std::sort(expected.begin(), expected.end(),
              [&](const QByteArray &a, const QByteArray &b) { return order.lessThan(a, b); });
    EXPECT_EQ(names(files), expected);
}

// The same when all names share a beginning beyond ASCII, which is set
// aside: the rest must order them as the whole names do.
TEST_P(FastOrder, AgreesWithTheCollatorPastASharedBeginning)
{
    const NameOrder order(GetParam());
    std::mt19937 random(7);
    const char alphabet[] = "aAcChH0123456789 _-.";
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(0, 6);
    for (const QByteArray &shared : {QByteArray("A\xc3\xb1o nuevo "),
                                     QByteArray("\xc3\x91"
                                                "and\xc3\xba"),
                                     QByteArray("Caf\xc3\xa9 12"), QByteArray("Vacaciones c"),
                                     QByteArray("\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe 2024-")}) {
        QList<QByteArray> input;
        for (int i = 0; i < 400; ++i) {
            QByteArray name = shared;
            for (int n = length(random); n > 0; --n)
                name += alphabet[letter(random)];
            input << name + ".jpg";
        }
        std::vector<FileRecord> files = records(input);
        order.sort(files);
        QList<QByteArray> expected = input;
        std::sort(expected.begin(), expected.end(),
                  [&](const QByteArray &a, const QByteArray &b) { return order.lessThan(a, b); });
        EXPECT_EQ(names(files), expected) << shared.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FastOrder,
    ::testing::Values(QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                      QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::German, QLocale::Germany),
                      QLocale(QLocale::French, QLocale::France),
                      QLocale(QLocale::Czech, QLocale::CzechRepublic),
                      QLocale(QLocale::Danish, QLocale::Denmark), QLocale(QLocale::Swedish, QLocale::Sweden),
                      QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Thai, QLocale::Thailand)));

TEST(FastOrder, IsUsedForCommonLocales)
{
    EXPECT_TRUE(NameOrder(QLocale(QLocale::English, QLocale::UnitedStates)).hasAsciiTable());
    EXPECT_TRUE(NameOrder(QLocale(QLocale::Spanish, QLocale::Spain)).hasAsciiTable());
    EXPECT_TRUE(NameOrder(QLocale::c()).hasAsciiTable());
}

} // namespace
} // namespace galerix
