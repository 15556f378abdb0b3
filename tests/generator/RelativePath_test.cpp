/*
 * Tables of worked examples for the path from one directory to another, in drive notation with
 * backslashes and in notation with slashes. The result climbs with ".." to the last folder both
 * share and goes down from there, ending in the separator of its notation. It is empty when both
 * are the same directory and also when no relation can be given, so a caller cannot tell these two
 * apart from the result alone.
 */
#include "generator/RelativePath.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

// The three strings are UTF-8; the paths are only compared as text and need not exist.
struct PathCase
{
    const char *base;
    const char *target;
    const char *expected;
};

// Found by GoogleTest through its name, so that a failing case is shown as its two paths instead
// of as raw bytes.
void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.base << " + " << c.target;
}

class DriveNotation : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(DriveNotation, GivesTheTargetSeenFromTheBase)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(RelativePath(QString::fromUtf8(c.base), QString::fromUtf8(c.target)),
              QString::fromUtf8(c.expected));
}

// Whole folder names are compared, so "C:\Web" and "C:\Website" share only the root and give
// "..\Website\". From "C:\A\B\C" to "C:\A\X\Y" only A is shared: two steps up, then "X\Y\". The
// drive letter is not compared, as the cases with D: show, but upper and lower case in folder
// names is.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, DriveNotation,
                         ::testing::Values(PathCase{R"(C:\Web)", R"(C:\Web)", ""},
                                           PathCase{R"(C:\Web)", R"(C:\Web\Fotos)", R"(Fotos\)"},
                                           PathCase{R"(C:\Web)", R"(C:\Web\Fotos\2001)", R"(Fotos\2001\)"},
                                           PathCase{R"(C:\Web\Site)", R"(C:\Web)", R"(..\)"},
                                           PathCase{R"(C:\Web\Site\Galeria)", R"(C:\Web)", R"(..\..\)"},
                                           PathCase{R"(C:\Web\Site)", R"(C:\Web\Fotos)", R"(..\Fotos\)"},
                                           PathCase{R"(C:\A\B\C)", R"(C:\A\X\Y)", R"(..\..\X\Y\)"},
                                           PathCase{R"(C:\Web)", R"(C:\Website)", R"(..\Website\)"},
                                           PathCase{R"(C:)", R"(C:\Fotos)", R"(Fotos\)"},
                                           PathCase{R"(C:\Web)", R"(C:)", R"(..\)"},
                                           PathCase{R"(C:)", R"(C:)", ""},
                                           PathCase{R"(D:\Web)", R"(C:\Web\Fotos)", R"(Fotos\)"},
                                           PathCase{R"(D:\Web)", R"(C:\Fotos)", R"(..\Fotos\)"},
                                           PathCase{R"(C:\web)", R"(C:\Web\Fotos)", R"(..\Web\Fotos\)"}));

// A fixture of its own, so that failures name the notation and further groups of cases can be
// added to this one alone.
class SlashNotation : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(SlashNotation, GivesTheTargetSeenFromTheBase)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(RelativePath(QString::fromUtf8(c.base), QString::fromUtf8(c.target)),
              QString::fromUtf8(c.expected));
}

// The same rules with "/". The root counts as no folder, so "/" to "/Fotos" needs no step up, and
// "/Web" to "/" needs exactly one.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SlashNotation,
    ::testing::Values(PathCase{"/Web", "/Web", ""}, PathCase{"/Web", "/Web/Fotos", "Fotos/"},
                      PathCase{"/Web", "/Web/Fotos/2001", "Fotos/2001/"},
                      PathCase{"/Web/Site", "/Web", "../"}, PathCase{"/Web/Site/Galeria", "/Web", "../../"},
                      PathCase{"/Web/Site", "/Web/Fotos", "../Fotos/"},
                      PathCase{"/A/B/C", "/A/X/Y", "../../X/Y/"}, PathCase{"/Web", "/Website", "../Website/"},
                      PathCase{"/", "/Fotos", "Fotos/"}, PathCase{"/Web", "/", "../"}, PathCase{"/", "/", ""},
                      PathCase{"/web", "/Web/Fotos", "../Web/Fotos/"}));

INSTANTIATE_TEST_SUITE_P(SpelledAsStored, SlashNotation,
                         ::testing::Values(
                             // A final "/" as the examined directory carries it changes nothing.
                             PathCase{"/home/ana", "/home/ana/Fotos/", "Fotos/"},
                             PathCase{"/home/ana/Fotos/", "/home/ana/Fotos", ""},
                             PathCase{"/home/ana/Web", "/home/ana/Fotos/Año 2001", "../Fotos/Año 2001/"},
                             // A backslash is a character of a Linux name, not a separator.
                             PathCase{"/Web", R"(/Web/a\b)", R"(a\b/)"},
                             PathCase{"/Web/Site", "/Web/Site2/x", "../Site2/x/"}));

// A "?" or an empty text stands for no directory, on either side. Paths in two different notations
// have no common root either, and the result is empty instead of a guess.
INSTANTIATE_TEST_SUITE_P(NoDirectoryChosen, SlashNotation,
                         ::testing::Values(PathCase{"?", "/home/ana/Fotos", ""},
                                           PathCase{"/home/ana", "?", ""}, PathCase{"?", "?", ""},
                                           PathCase{"", "/Fotos", ""},
                                           PathCase{R"(C:\Web)", "/Web/Fotos", ""}));

} // namespace
} // namespace galerix
