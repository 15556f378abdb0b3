#include "dirtree/DirNameOrder.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace galerix {
namespace {

QStringList Ordered(const QStringList &names)
{
    QStringList out;
    for (const qsizetype i : DirDisplayOrder(names))
        out.append(names[i]);
    return out;
}

class DirNameOrderTest : public ::testing::Test
{
protected:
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
    const QStringList spellings = {QStringLiteral("fotos"), QStringLiteral("FOTOS"), QStringLiteral("Fotos")};
    const Case cases[] = {
        {QLocale::c(),
         {QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")},
         {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},
        {QLocale::c(), spellings, {QStringLiteral("FOTOS"), QStringLiteral("Fotos"), QStringLiteral("fotos")}},
        {QLocale(QLocale::Spanish, QLocale::Spain),
         {QStringLiteral("zeta"), QString::fromUtf8("\xc3\x89xito"), QStringLiteral("exito"), QStringLiteral("Eva")},
         {QStringLiteral("Eva"), QStringLiteral("exito"), QString::fromUtf8("\xc3\x89xito"), QStringLiteral("zeta")}},
        {QLocale(QLocale::Spanish, QLocale::Spain), spellings,
         {QStringLiteral("FOTOS"), QStringLiteral("Fotos"), QStringLiteral("fotos")}},
        {QLocale::c(), {}, {}},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(Ordered(c.in), c.out) << qPrintable(c.locale.name());
    }
}

} // namespace
} // namespace galerix
