/*
 * Turns the index list from dirDisplayOrder into names and compares it with a written-out list or
 * with a sort by QCollator. The order follows the default QLocale, which belongs to the whole
 * process, so both tests set it before they ask for an order and the fixture puts it back
 * afterwards.
 */
#include "dirtree/DirNameOrder.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>

namespace galerix {
namespace {

// dirDisplayOrder gives positions in the list, not names: for gamma, beta, Alpha in the C locale
// that is 2, 1, 0. A lost or repeated position shows as a wrong list.
QStringList ordered(const QStringList &names)
{
    QStringList out;
    for (const qsizetype i : dirDisplayOrder(names))
        out.append(names[i]);
    return out;
}

class DirNameOrderTest : public ::testing::Test
{
protected:
    // Without this the last locale set, Czech for one, would stay the default for later tests in
    // the same process.
    ~DirNameOrderTest() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(DirNameOrderTest, IgnoresCaseAndBreaksTiesByCharacters)
{
    struct Case
    {
        QLocale locale;
        QStringList in;
        QStringList out;
    };
    // Equal but for case, so the characters decide: F (0x46) sorts before f (0x66), then O before
    // o.
    const QStringList spellings = {QStringLiteral("fotos"), QStringLiteral("FOTOS"), QStringLiteral("Fotos")};
    const Case cases[] = {
        {QLocale::c(),
         {QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")},
         {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},
        {QLocale::c(),
         spellings,
         {QStringLiteral("FOTOS"), QStringLiteral("Fotos"), QStringLiteral("fotos")}},
        {QLocale(QLocale::Spanish, QLocale::Spain),
         {QStringLiteral("zeta"), QString::fromUtf8("\xc3\x89xito"), QStringLiteral("exito"),
          QStringLiteral("Eva")},
         {QStringLiteral("Eva"), QStringLiteral("exito"), QString::fromUtf8("\xc3\x89xito"),
          QStringLiteral("zeta")}},
        {QLocale(QLocale::Spanish, QLocale::Spain),
         spellings,
         {QStringLiteral("FOTOS"), QStringLiteral("Fotos"), QStringLiteral("fotos")}},
        {QLocale::c(), {}, {}},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(ordered(c.in), c.out) << qPrintable(c.locale.name());
    }
}

// Folders of plain ASCII names are ordered without the collator's keys; the
// order must still be the collator's, also where letter pairs sort as one
// (Czech "ch" comes after "h").
TEST_F(DirNameOrderTest, PlainAsciiNamesFollowTheCollator)
{
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    QRandomGenerator random(4);
    const QString alphabet = QStringLiteral(" !#-._09AaBbCcHhIiZz~()");
    QStringList names = {QStringLiteral("chata"), QStringLiteral("hrad"), QStringLiteral("cesta"),
                         QStringLiteral("Chata"), QStringLiteral("i")};
    while (names.size() < 600) {
        QString name;
        // One to six characters, never an empty name. Duplicates may occur and do no harm, as
        // equal strings can swap places unseen.
        const int length = 1 + int(random.bounded(6));
        for (int i = 0; i < length; ++i)
            name += alphabet[int(random.bounded(int(alphabet.size())))];
        names.append(name);
    }
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Spanish, QLocale::Spain),
                                  QLocale(QLocale::Czech, QLocale::CzechRepublic)}) {
        QLocale::setDefault(locale);
        QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList expected = names;
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            const int c = collator.compare(a, b);
            // The tie-break leaves only identical strings equal, so the expected list is unique
            // although std::sort is not stable.
            return c != 0 ? c < 0 : a < b;
        });
        EXPECT_EQ(ordered(names), expected) << qPrintable(locale.name());
    }
    // Independent of the reference collator above: by single letters chata would come before hrad.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const QStringList czech = ordered({QStringLiteral("chata"), QStringLiteral("hrad"), QStringLiteral("i")});
    EXPECT_EQ(czech, (QStringList{QStringLiteral("hrad"), QStringLiteral("chata"), QStringLiteral("i")}));
}

} // namespace
} // namespace galerix
