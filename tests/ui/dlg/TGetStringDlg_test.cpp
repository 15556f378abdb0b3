/*
 * Drives the name dialog through its own widgets: captions, the limit of 127 whole characters, the
 * fixed size, and which ways of closing it count as accepting. Each test builds its own dialog;
 * most open it without blocking, send keys and clicks, then read text() or result(). The
 * showModal() tests either queue their input on a timer beforehand, because that call blocks in an
 * event loop, or set a runner that answers in place of the loop.
 */
#include "ui/dlg/TGetStringDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace galerix {
namespace {

TEST(GetStringDlg, HasItsCaptionLabelAndButtons)
{
    TGetStringDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Galerix"));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("Ingrese nombre de Esquema:"));
    EXPECT_EQ(dlg.Button1->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(dlg.Button2->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(dlg.Button1->isDefault());
    EXPECT_TRUE(dlg.text().isEmpty());
    EXPECT_FALSE(dlg.isVisible());
}

TEST(GetStringDlg, KeepsAtMost127CharactersOfWhatIsTyped)
{
    TGetStringDlg dlg;
    dlg.open();
    // The limit is reached by the 127th key; the last three must have no effect.
    QTest::keyClicks(dlg.Edit1, QString(130, u'x'));
    EXPECT_EQ(dlg.text(), QString(127, u'x'));
    // A name is counted in characters, whatever their encoding.
    dlg.setText(QString(130, u'ñ'));
    EXPECT_EQ(dlg.text(), QString(127, u'ñ'));
    dlg.Button2->click();
}

TEST(GetStringDlg, NeverCutsACharacterInHalf)
{
    // "😀" is two UTF-16 units and one character.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    TGetStringDlg dlg;
    dlg.open();

    dlg.setText(QString(126, u'x'));
    dlg.Edit1->end(false);
    // With 126 characters there is room for one more, so the first emoji fits as the 127th
    // although the text is then 128 UTF-16 units long.
    dlg.Edit1->insert(emoji + emoji); // pasted: only what fits is kept
    EXPECT_EQ(dlg.text(), QString(126, u'x') + emoji);

    dlg.setText(QString(126, u'x') + emoji);
    dlg.Edit1->end(false);
    QTest::keyClicks(dlg.Edit1, QStringLiteral("y"));
    EXPECT_EQ(dlg.text(), QString(126, u'x') + emoji);

    // Typed in the middle, the new text gives way, not the end.
    dlg.setText(QString(125, u'x') + emoji + emoji);
    // 125 letters and two emoji already make 127 characters.
    dlg.Edit1->setCursorPosition(1);
    dlg.Edit1->insert(emoji);
    EXPECT_EQ(dlg.text(), QString(125, u'x') + emoji + emoji);

    dlg.setText(emoji.repeated(130));
    EXPECT_EQ(dlg.text(), emoji.repeated(127));
    dlg.Button2->click();
}

TEST(GetStringDlg, HasAFixedSize)
{
    TGetStringDlg dlg;
    dlg.open();
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    dlg.Button2->click();
}

struct CloseCase
{
    // Used as the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::function<void(TGetStringDlg &)> close;
    int result;
};

class GetStringDlgClosing : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(GetStringDlgClosing, GivesOkOnlyThroughAceptar)
{
    TGetStringDlg dlg;
    dlg.open();
    QTest::keyClicks(dlg.Edit1, QStringLiteral("Fotos"));
    GetParam().close(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GetStringDlgClosing,
    ::testing::Values(
        CloseCase{"Aceptar", [](TGetStringDlg &d) { QTest::mouseClick(d.Button1, Qt::LeftButton); }, 1},
        CloseCase{"EnterInTheEdit", [](TGetStringDlg &d) { QTest::keyClick(d.Edit1, Qt::Key_Return); }, 1},
        CloseCase{"Cancel", [](TGetStringDlg &d) { QTest::mouseClick(d.Button2, Qt::LeftButton); }, 2},
        CloseCase{"CloseBox", [](TGetStringDlg &d) { d.close(); }, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GetStringDlg, EscapeClosesNothing)
{
    TGetStringDlg dlg;
    dlg.open();
    // QDialog rejects on Escape by default, so the dialog has to hold this key back itself.
    QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.Button2->click();
}

TEST(GetStringDlg, ShowModalRunsTheDialogAndGivesItsResult)
{
    TGetStringDlg dlg;
    // showModal() blocks, so the input is queued first and runs once the dialog's event loop does.
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClicks(dlg.Edit1, QStringLiteral("Viaje"));
        dlg.Button1->click();
    });
    EXPECT_EQ(dlg.showModal(), TGetStringDlg::Ok);
    EXPECT_EQ(dlg.text(), QStringLiteral("Viaje"));

    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    EXPECT_EQ(dlg.showModal(), TGetStringDlg::Cancel);
}

TEST(GetStringDlg, KeepsTheTextFromOneUseToTheNextAndOffersItSelected)
{
    TGetStringDlg dlg;
    // The runner replaces the modal loop; what it returns becomes the result of showModal().
    dlg.setModalRunner([](TGetStringDlg &d) {
        d.setText(QStringLiteral("Fotos"));
        return int(TGetStringDlg::Cancel);
    });
    EXPECT_EQ(dlg.showModal(), TGetStringDlg::Cancel);

    // An empty runner brings the real loop back, which the timer below needs.
    dlg.setModalRunner({});
    QString shown;
    QString selected;
    // Read while the dialog is open, as the selection is what the user meets there.
    QTimer::singleShot(0, &dlg, [&] {
        shown = dlg.Edit1->text();
        selected = dlg.Edit1->selectedText();
        dlg.Button1->click();
    });
    EXPECT_EQ(dlg.showModal(), TGetStringDlg::Ok);
    EXPECT_EQ(shown, QStringLiteral("Fotos"));
    EXPECT_EQ(selected, QStringLiteral("Fotos"));
}

} // namespace
} // namespace galerix
