#include "ThumbFixture.h"

#include <sys/stat.h>

using namespace galerix;
using namespace galerix::test;

namespace {

struct FactsCase
{
    QByteArray name;
    QByteArray bytes;
    bool readable;
    int width, height;
    QString taken; // "yyyy-MM-ddTHH:mm:ss", empty: none
};

std::vector<FactsCase> factsCases()
{
    const QByteArray photo = jpeg(64, 48);
    return {
        {"turned.jpg", jpeg(40, 20, {6, "2021:05:04 10:20:30", "2022:01:01 00:00:00"}), true, 20, 40,
         "2021-05-04T10:20:30"},
        {"mirrored.jpg", jpeg(40, 20, {5}), true, 20, 40, {}},
        {"upside-down.jpg", jpeg(40, 20, {3}), true, 40, 20, {}},
        {"only-datetime.jpg", jpeg(40, 20, {1, nullptr, "2019:12:31 23:59:58"}), true, 40, 20,
         "2019-12-31T23:59:58"},
        {"blank-date.jpg", jpeg(40, 20, {1, "0000:00:00 00:00:00"}), true, 40, 20, {}},
        {"spaces-date.jpg", jpeg(40, 20, {1, "    :  :     :  :  "}), true, 40, 20, {}},
        {"alpha.png", png(30, 10, true), true, 30, 10, {}},
        {"moving.gif", gif(12, 8), true, 12, 8, {}},
        {"png-inside.jpg", png(16, 9, false), true, 16, 9, {}},
        {"JPEG-PROPER.JPEG", photo, true, 64, 48, {}},
        {"no-extension", photo, true, 64, 48, {}},
        {"words.jpg", "this is not a picture\n", false, 0, 0, {}},
        {"empty.jpg", "", false, 0, 0, {}},
        {"evil\n[shrink=2].jpg", photo, true, 64, 48, {}},
        {"evil.jpg[shrink=2]", photo, true, 64, 48, {}},
    };
}

TEST(PictureFactsTest, SizeAsShownAndTakenComeFromTheHeader)
{
    ThumbRun dir;
    const std::vector<FactsCase> cases = factsCases();
    std::vector<QByteArray> names;
    for (const FactsCase &c : cases) {
        dir.put(c.name, c.bytes);
        names.push_back(c.name);
    }
    PictureWorkRequest request = dir.request();
    request.thumbnails = false;
    const PictureWorkResult result = ThumbRun::run(request, names);
    ASSERT_EQ(result.facts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const FactsCase &c = cases[i];
        const PictureFacts &facts = result.facts[i];
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(facts.readable, c.readable);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.hasTaken, !c.taken.isEmpty());
        if (facts.hasTaken) {
            EXPECT_EQ(QDateTime(facts.takenDate, facts.takenTime).toString(Qt::ISODate), c.taken);
        }
        EXPECT_FALSE(facts.hasThumb);
    }
    // Facts alone make no thumbnail folder.
    struct stat st;
    EXPECT_NE(::stat(dir.at("miniaturas").constData(), &st), 0);
}

TEST(PictureFactsTest, UnreadablePicturesBecomeProblemsInFileOrder)
{
    ThumbRun dir;
    dir.put("a-words.jpg", "plain text");
    dir.put("b-fine.jpg", jpeg(8, 8));
    dir.subdirectory("c-folder.jpg");
    dir.put("e-fine.jpg", jpeg(8, 8));
    PictureWorkRequest request = dir.request();
    request.thumbnails = false;
    msg::currentLanguage() = msg::Language::English;
    const PictureWorkResult result = ThumbRun::run(request, {"a-words.jpg", "b-fine.jpg", "c-folder.jpg",
                                                             "d-gone.jpg", "e-fine.jpg"});
    msg::currentLanguage() = msg::Language::Spanish;
    ASSERT_EQ(result.problems.size(), 3u);
    EXPECT_EQ(result.problems[0].name, "a-words.jpg");
    EXPECT_EQ(result.problems[0].message,
              "cannot read the picture 'a-words.jpg': it is not a picture of a known kind, or it is damaged");
    EXPECT_EQ(result.problems[1].message, "cannot read the picture 'c-folder.jpg': it is not a regular file");
    EXPECT_EQ(result.problems[2].message, "cannot read the picture 'd-gone.jpg': it no longer exists");
    EXPECT_TRUE(result.facts[4].readable);
}

TEST(PictureFactsTest, NothingAskedReadsNothing)
{
    ThumbRun dir;
    dir.put("words.jpg", "plain text");
    PictureWorkRequest request = dir.request();
    request.facts = request.thumbnails = false;
    const PictureWorkResult result = ThumbRun::run(request, {"words.jpg"});
    ASSERT_EQ(result.facts.size(), 1u);
    EXPECT_FALSE(result.facts[0].readable);
    EXPECT_TRUE(result.problems.empty());
}

} // namespace
