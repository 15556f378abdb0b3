/*
 * Runs an HTML5 checking script, with the system's Python, on the page made from each set of
 * pictures in pageCases(). Each PageCase becomes one parameterised test, which builds a
 * GalleryFolder of its own from the case's pictures and passes when the script exits with 0.
 */
#include "tests/gallery/GalleryFolder.h"
#include "tests/shared/ProgramProcess.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <vector>

namespace galerix::test {
namespace {

struct PageCase
{
    const char *what;
    std::vector<GalleryPicture> pictures;
};

// googletest finds this by argument-dependent lookup, so it has to stay in PageCase's own
// namespace; without it a failing case would be printed as raw bytes.
void PrintTo(const PageCase &page, std::ostream *os)
{
    *os << page.what;
}

std::vector<PageCase> pageCases()
{
    const Landscape plain{Qt::darkBlue, Qt::cyan, Qt::yellow, Qt::darkGreen, Qt::green};
    return {
        {"the test folder", testPictures()},
        {"no picture at all", {}},
        // Names and captions that would break the markup if any of them
        // reached an attribute or element unescaped.
        {"hostile names and captions",
         {{QStringLiteral("\"><img src=x onerror=alert(1)>.jpg"), plain, 64, 48,
           QStringLiteral("</figcaption><p a=\"'")},
          {QStringLiteral("a & b ' c.png"), plain, 48, 64, QStringLiteral("&amp; &#0; <!-- -->")}}},
    };
}

class GalleryPageHtml : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(GalleryPageHtml, ParsesWithoutAnyErrorInAConformingParser)
{
    const GalleryFolder folder(GetParam().pictures);
    ASSERT_TRUE(QFileInfo(folder.page()).isFile());
    const ProcessResult check = runProgram(QStringLiteral(GALERIX_SYSTEM_PYTHON),
                                           {QStringLiteral(GALERIX_CHECK_HTML5), folder.page()},
                                           QProcessEnvironment::systemEnvironment(), folder.pictures());
    // The script's own output goes into the message, as the status alone does not tell which
    // markup was refused.
    EXPECT_EQ(check.status, 0) << check.output.toStdString() << check.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, GalleryPageHtml, ::testing::ValuesIn(pageCases()));

} // namespace
} // namespace galerix::test
