// The bytes a page's text is saved as, from the command line and from the
// result window alike.
#include "generator/PageBytes.h"

#include <gtest/gtest.h>

#include <QString>

namespace galerix {
namespace {

TEST(SavedPageBytes, EveryEndOfLineTheCodeViewKnowsIsSavedAsCrLf)
{
    struct Case
    {
        QString text;
        QByteArray saved;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n"), "a\r\nb\r\n"},
        {QStringLiteral("a\nb\rc\r\n\n"), "a\r\nb\r\nc\r\n\r\n"},
        {QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b\r\n"), "a\r\nb\r\n"},
        {QStringLiteral("a") + QChar(0xFDD0) + QChar(0xFDD1) + u'b', "a\r\n\r\nb"},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("ñ"), "a\xe2\x80\xa8\xc3\xb1"},
        {QString(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageBytes(c.text), c.saved) << c.text.toStdString();
}

// Long runs between line ends are looked through several characters at a
// time: a line end, or a character next to one in value, is found at every
// place of a run.
TEST(SavedPageBytes, ALineEndIsFoundWhereverItStandsInARun)
{
    const char16_t around[]
        = {0x0A, 0x0D, 0x0E, 0x0C, 0x2028, 0x2029, 0x202A, 0xFDD0, 0xFDD1, 0xFDD2, 0xFFFF};
    for (const char16_t unit : around) {
        for (int at = 0; at < 20; ++at) {
            QString text(20, u'x');
            text[at] = QChar(unit);
            const bool ends
                = unit == 0x0A || unit == 0x0D || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1;
            const QByteArray expected
                = ends ? QByteArray(at, 'x') + "\r\n" + QByteArray(19 - at, 'x') : text.toUtf8();
            EXPECT_EQ(pageBytes(text), expected) << int(unit) << " at " << at;
        }
    }
}

// A page of megabytes goes out in pieces; no piece boundary may split a
// character or a line end, wherever it falls.
TEST(SavedPageBytes, LongPagesComeOutInPiecesThatJoinToTheWhole)
{
    QString text;
    const QString pieces[]
        = {QStringLiteral("ab"), QString::fromUtf8("😀"), QStringLiteral("\r\n"), QStringLiteral("ñ"),
           QStringLiteral("\r"), QString(QChar(0x2029)), QStringLiteral("\n"),   QStringLiteral("xyz")};
    for (int i = 0; text.size() < 3000000; ++i)
        text += pieces[i % 8] + pieces[(i * 5 + 3) % 8];

    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QChar(0x2029), u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));

    int count = 0;
    QByteArray joined;
    writePageBytes(text, [&](QByteArrayView piece) {
        ++count;
        joined += piece;
    });
    EXPECT_GT(count, 2);
    EXPECT_EQ(joined, lines.toUtf8());
}

TEST(PageFileBytes, EndsEveryLineWithCrLfInUtf8AndAddsNothing)
{
    const QChar separator = QChar::ParagraphSeparator;
    EXPECT_EQ(pageBytes(QStringLiteral("a") + separator + QStringLiteral("ñ") + separator),
              QByteArray("a\r\n\xc3\xb1\r\n"));
    EXPECT_EQ(pageBytes(QStringLiteral("sin fin")), QByteArray("sin fin"));
    EXPECT_EQ(pageBytes(QString()), QByteArray());
}

} // namespace
} // namespace galerix
