/*
 * Checks the order NameCollation gives to file names, with digits compared as numbers or as text.
 * The `ordered` helpers turn the indices from order() back into names, once for UTF-8 bytes and
 * once for UTF-16 strings, and both forms must agree. Small fixed lists pin down the expected
 * order, while TableOrder sorts random names and holds the result against lessThan(), in locales
 * with an ASCII table and without one.
 */
#include "platform/base/NameCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace galerix {
namespace {

using Digits = NameCollation::Digits;

// order() gives positions in the input, not names: the first index says which name comes first.
// The views passed in point into `names`, which stays alive throughout.
QList<QByteArray> ordered(const NameCollation &collation, const QList<QByteArray> &names)
{
    QList<QByteArray> result;
    for (const std::uint32_t i : collation.order(std::vector<QByteArrayView>(names.begin(), names.end())))
        result.append(names[i]);
    return result;
}

QStringList ordered(const NameCollation &collation, const QStringList &names)
{
    QStringList result;
    for (const std::uint32_t i : collation.order(names))
        result.append(names[i]);
    return result;
}

const char *digitsName(Digits digits)
{
    return digits == Digits::AsNumbers ? "as numbers" : "as text";
}

// The parameter, on the table's way (English) and on the collator's (Czech,
// where "ch" comes after "h").
TEST(NameCollation, DigitsCompareAsNumbersOrAsText)
{
    struct Case
    {
        QLocale locale;
        Digits digits;
        QList<QByteArray> expected; // given reversed
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // As numbers, img02b counts as 2 and comes before img10. As text, '0' < '1' < '2' puts img02b
    // first and IMG2 after img10a. In Czech, hrad stands before chata because "ch" follows "h".
    const Case cases[] = {
        {english, Digits::AsNumbers, {"IMG2.jpg", "img2.jpg", "img02b.jpg", "img10.jpg", "img10a.jpg"}},
        {english, Digits::AsText, {"img02b.jpg", "img10.jpg", "img10a.jpg", "IMG2.jpg", "img2.jpg"}},
        {czech, Digits::AsNumbers, {"hrad2", "hrad10", "chata2", "chata10"}},
        {czech, Digits::AsText, {"hrad10", "hrad2", "chata10", "chata2"}},
    };
    for (const Case &c : cases) {
        const NameCollation collation(c.locale, c.digits);
        EXPECT_EQ(collation.hasAsciiTable(), c.locale == english) << qPrintable(c.locale.name());
        QList<QByteArray> input = c.expected;
        // Reversed, so that an order() that leaves its input as it is cannot pass.
        std::reverse(input.begin(), input.end());
        EXPECT_EQ(ordered(collation, input), c.expected)
            << qPrintable(c.locale.name()) << ", digits " << digitsName(c.digits);
    }
}

// Names that collate equal stand in the order of their code points, whether
// given as UTF-8 or as UTF-16 (whose own order would put a character beyond
// U+FFFF before one of U+E000..U+FFFF).
TEST(NameCollation, EqualNamesFollowTheirCodePoints)
{
    const NameCollation collation(QLocale::c(), Digits::AsText);
    const QString fullwidthA = QString::fromUtf8("\xef\xbc\xa1"); // U+FF21
    const QString boldA = QString::fromUtf8("\xf0\x9d\x90\x80"); // U+1D400
    // In UTF-16, U+1D400 starts with the unit 0xD835, which is below 0xFF21. Comparing units would
    // therefore put boldA before fullwidthA, against their code points.
    const QStringList expected = {QStringLiteral("A"), QStringLiteral("a"), fullwidthA, boldA};
    EXPECT_EQ(ordered(collation, QStringList{boldA, fullwidthA, QStringLiteral("a"), QStringLiteral("A")}),
              expected);
    QList<QByteArray> utf8;
    for (const QString &name : expected)
        utf8 << name.toUtf8();
    EXPECT_EQ(ordered(collation, QList<QByteArray>(utf8.rbegin(), utf8.rend())), utf8);
}

struct TableCase
{
    QLocale locale;
    Digits digits;
    bool hasTable;
};

// GoogleTest finds this by the type's namespace and uses it to show the parameter; otherwise a
// failing case would print as raw bytes.
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.locale.name().toStdString() << ", digits " << digitsName(c.digits);
}

// Random ASCII names, in the locales with a table and in those whose rules
// the check turns down (Czech "ch", Greenlandic "K'"), must come out as the
// collator orders them, with digits as numbers and as text.
class TableOrder : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(TableOrder, AgreesWithTheCollator)
{
    const TableCase &c = GetParam();
    const NameCollation collation(c.locale, c.digits);
    EXPECT_EQ(collation.hasAsciiTable(), c.hasTable);
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(31);
    const char alphabet[] = "aAcChHkKzZ0123456789 _-.,'\"~!\x01\x7f";
    // sizeof counts the closing NUL, and both bounds are inclusive, so the last letter is at
    // sizeof - 2.
    std::uniform_int_distribution<int> letter(0, sizeof alphabet - 2);
    // Names this short repeat and often differ only in case or punctuation, which puts the
    // tie-breaking to work. Empty names do not occur.
    std::uniform_int_distribution<int> length(1, 8);
    QList<QByteArray> input;
    for (int i = 0; i < 3000; ++i) {
        QByteArray name;
        for (int n = length(random); n > 0; --n)
            name += alphabet[letter(random)];
        input << name;
    }
    QList<QByteArray> expected = input;
    // std::sort is not stable, so the comparison below relies on lessThan() setting an order
    // between any two names that differ.
    std::sort(expected.begin(), expected.end(),
              [&](const QByteArray &a, const QByteArray &b) { return collation.lessThan(a, b); });
    EXPECT_EQ(ordered(collation, input), expected);

    // The same names as UTF-16. They are plain ASCII, so fromLatin1 carries them over exactly and
    // the expected order stays the same.
    QStringList strings;
    for (const QByteArray &name : input)
        strings << QString::fromLatin1(name);
    QStringList expectedStrings;
    for (const QByteArray &name : expected)
        expectedStrings << QString::fromLatin1(name);
    EXPECT_EQ(ordered(collation, strings), expectedStrings);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TableOrder,
    ::testing::Values(TableCase{QLocale::c(), Digits::AsNumbers, true},
                      TableCase{QLocale::c(), Digits::AsText, true},
                      TableCase{QLocale(QLocale::Spanish, QLocale::Spain), Digits::AsNumbers, true},
                      TableCase{QLocale(QLocale::Spanish, QLocale::Spain), Digits::AsText, true},
                      TableCase{QLocale(QLocale::Czech, QLocale::CzechRepublic), Digits::AsNumbers, false},
                      TableCase{QLocale(QLocale::Czech, QLocale::CzechRepublic), Digits::AsText, false},
                      TableCase{QLocale(QLocale::Greenlandic, QLocale::Greenland), Digits::AsNumbers, false},
                      TableCase{QLocale(QLocale::Greenlandic, QLocale::Greenland), Digits::AsText, false}));

} // namespace
} // namespace galerix
