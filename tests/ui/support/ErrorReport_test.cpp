/*
 * Checks how errors and messages are worded and shown. guarded runs a handler and turns an
 * exception leaving it into a report; the report's text is completed by errorReportText and goes
 * to the current error presenter together with the parent window. ScopedPresenters puts a test's
 * own functions in that place for as long as it lives, so the tests collect texts in lists. The
 * boxes themselves are made and examined without being shown.
 */
#include "ui/support/ErrorReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include <stdexcept>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct TextRuleCase
{
    const char16_t *message;
    const char16_t *shown;
};

class ErrorReportText : public ::testing::TestWithParam<TextRuleCase>
{
};

TEST_P(ErrorReportText, AddsAFullStopOnlyAfterCharactersAboveIt)
{
    const auto &c = GetParam();
    EXPECT_EQ(errorReportText(QString::fromUtf16(c.message)), QString::fromUtf16(c.shown));
}

// The last character's code decides. Up to and including the full stop (U+002E) nothing is added,
// so a comma (U+002C) and a dash (U+002D) stay as they are, while a slash (U+002F), the next code
// up, gets one. The ellipsis lies far above and becomes "….". Empty text has no last character and
// stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rule, ErrorReportText,
    ::testing::Values(TextRuleCase{u"Cannot create file /tmp/a.html", u"Cannot create file /tmp/a.html."},
                      TextRuleCase{u"Esquema ya existente.", u"Esquema ya existente."},
                      TextRuleCase{u"", u""}, TextRuleCase{u"a", u"a."},
                      TextRuleCase{u"ends in a blank ", u"ends in a blank "},
                      TextRuleCase{u"ends in a comma,", u"ends in a comma,"},
                      TextRuleCase{u"ends in a dash-", u"ends in a dash-"},
                      TextRuleCase{u"ends in a line break\n", u"ends in a line break\n"},
                      TextRuleCase{u"ends in a slash/", u"ends in a slash/."},
                      TextRuleCase{u"Invalid Path Name", u"Invalid Path Name."},
                      TextRuleCase{u"'x' is not a valid integer value", u"'x' is not a valid integer value."},
                      TextRuleCase{u"No se encontró ningún álbum", u"No se encontró ningún álbum."},
                      TextRuleCase{u"termina en acento á", u"termina en acento á."},
                      TextRuleCase{u"ends in an ellipsis…", u"ends in an ellipsis…."}));

TEST(ErrorBox, IsAnErrorBoxWithOkCaptionedGalerix)
{
    const auto box = makeErrorBox(nullptr, QStringLiteral("Cannot create file <b>x</b>."));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Galerix"));
    EXPECT_EQ(box->text(), QStringLiteral("Cannot create file <b>x</b>."));
    // Plain text keeps "<b>" in a file name visible as typed; with automatic detection the box
    // could take it for markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

TEST(MessageBox, IsAPlainBoxWithOkCaptionedGalerix)
{
    const auto box = makeMessageBox(nullptr, QStringLiteral("Esquema ya existente."));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Galerix"));
    EXPECT_EQ(box->text(), QStringLiteral("Esquema ya existente."));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

class Guarded : public ::testing::Test
{
protected:
    QWidget window;
    QStringList errors;
    QList<QWidget *> parents;
    // Declared last and therefore destroyed first, so the function it installs is gone before the
    // lists it adds to.
    ScopedPresenters presenters{[this](QWidget *parent, const QString &text) {
        parents << parent;
        errors << text;
    }};
};

TEST_F(Guarded, ReportsAnEscapingErrorByTheRuleAndEndsTheHandlerThere)
{
    bool after = false;
    const bool finished = guarded(&window, [&] {
        throw Error(QStringLiteral("Cannot create file /x/~velmora.html"));
        // Stays unreached: the exception leaves the handler at the line above, so after is still
        // false and guarded returns false.
        after = true;
    });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(after);
    EXPECT_THAT(errors, ElementsAre(QStringLiteral("Cannot create file /x/~velmora.html.")));
    EXPECT_THAT(parents, ElementsAre(&window));
}

TEST_F(Guarded, ReportsOtherStandardErrorsByTheirText)
{
    // Exceptions other than Error are reported by what(), with the same rule for the full stop.
    EXPECT_FALSE(guarded(&window, [] { throw std::runtime_error("disk full"); }));
    EXPECT_THAT(errors, ElementsAre(QStringLiteral("disk full.")));
}

TEST_F(Guarded, ReportsNothingWhenTheHandlerRunsToItsEnd)
{
    int runs = 0;
    EXPECT_TRUE(guarded(&window, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(Guarded, TheProgramGoesOnAfterAReport)
{
    guarded(&window, [] { throw Error(QStringLiteral("first")); });
    guarded(&window, [] { throw Error(QStringLiteral("second.")); });
    // "first" gains a full stop and "second." keeps its own. Two entries show that the first
    // failure did not stop the second handler from being run.
    EXPECT_THAT(errors, ElementsAre(QStringLiteral("first."), QStringLiteral("second.")));
}

TEST(Presenters, ShowMessageKeepsTheTextAsGiven)
{
    QStringList messages;
    // The empty first argument leaves errors aside; just the message presenter is given here.
    // Unlike an error report, the message gets no full stop added.
    ScopedPresenters presenters({}, [&](QWidget *, const QString &text) { messages << text; });
    showMessage(nullptr, QStringLiteral("Seleccione el directorio base"));
    EXPECT_THAT(messages, ElementsAre(QStringLiteral("Seleccione el directorio base")));
}

TEST(Presenters, AreRestoredWhenTheScopeEnds)
{
    QStringList outer;
    ScopedPresenters outerScope([&](QWidget *, const QString &text) { outer << text; });
    {
        QStringList inner;
        // Takes over from outerScope until the end of this block, when the destructor has to bring
        // back the outer function and not the default one.
        ScopedPresenters innerScope([&](QWidget *, const QString &text) { inner << text; });
        reportError(nullptr, QStringLiteral("inner"));
        EXPECT_THAT(inner, ElementsAre(QStringLiteral("inner.")));
    }
    reportError(nullptr, QStringLiteral("outer"));
    EXPECT_THAT(outer, ElementsAre(QStringLiteral("outer.")));
}

} // namespace
} // namespace galerix
