#include "ui/result/CodeDocumentBuilder.h"

#include "generator/OutputLines.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace galerix {
namespace {

// What the code view's own setPlainText makes of the text.
std::unique_ptr<QTextDocument> plainDocument(const QString &text)
{
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(text);
    return document;
}

void expectSameDocument(QTextDocument &built, QTextDocument &plain)
{
    EXPECT_EQ(built.blockCount(), plain.blockCount());
    EXPECT_EQ(built.toRawText(), plain.toRawText());
    EXPECT_FALSE(built.isModified());
    EXPECT_TRUE(built.isUndoRedoEnabled());
    EXPECT_FALSE(built.isUndoAvailable());
}

TEST(CodeDocumentBuilder, BuildsWhatSetPlainTextWouldFromPiecesOfAPage)
{
    // Every kind of line end the page can hold, in items split into pieces
    // at every item boundary, as a page is handed over while being written.
    const QString items[] = {
        QStringLiteral("<!-- Generado por Galerix -->"), QStringLiteral("uno\r\ndos"), QString(),
        QStringLiteral("lf\nsolo"), QStringLiteral("cr\rsolo"), QStringLiteral("para") + QChar(0x2029) + QStringLiteral("graph"),
        QStringLiteral("line") + QChar(0x2028) + QStringLiteral("sep"), QStringLiteral("Niño\u00a0año"),
        QStringLiteral("\U0001F600 fin")};
    for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), qsizetype(1) << 20}) {
        SCOPED_TRACE(pieceSize);
        CodeDocumentBuilder builder;
        OutputLines page;
        page.setFollower([&](QStringView piece) { builder.append(piece); }, pieceSize);
        for (int round = 0; round < 50; ++round) {
            for (const QString &item : items)
                page.add(item);
        }
        page.handOver();
        const std::unique_ptr<QTextDocument> built = builder.finish();
        ASSERT_NE(built, nullptr);
        expectSameDocument(*built, *plainDocument(page.text()));
    }
}

TEST(CodeDocumentBuilder, AnEmptyPageAndAnAbandonedOne)
{
    CodeDocumentBuilder empty;
    const std::unique_ptr<QTextDocument> built = empty.finish();
    ASSERT_NE(built, nullptr);
    expectSameDocument(*built, *plainDocument(QString()));

    // Given up while pieces are still arriving: nothing is left behind.
    auto abandoned = std::make_unique<CodeDocumentBuilder>();
    for (int i = 0; i < 1000; ++i)
        abandoned->append(QStringLiteral("linea %1\r\n").arg(i));
    abandoned.reset();
}

} // namespace
} // namespace galerix
