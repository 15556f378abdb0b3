/*
 * Runs the picture work over four files whose captions come from embedded XMP or from a text file
 * beside them, and compares what is reported. The fixture writes the files once for each test, and
 * the tests vary which parts of the work are requested. Results are matched with `names` by
 * position.
 */
#include "tests/shared/CraftedPictures.h"
#include "tests/shared/PictureFiles.h"
#include "tests/thumbs/CaptionFixtures.h"
#include "tests/thumbs/ThumbFixture.h"
#include "thumbs/PictureWork.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace galerix::test {
namespace {

QByteArray jpegWithXmpCaption(const char *caption)
{
    // 0xE1 is the APP1 marker; the 29 bytes are the XMP signature with its closing NUL, which the
    // explicit length keeps.
    return withSegment(bareJpeg(40, 30),
                       jpegSegment(0xE1,
                                   bytes("http://ns.adobe.com/xap/1.0/\0", 29)
                                       + xmpDescription(QByteArray("<rdf:li xml:lang=\"x-default\">")
                                                        + caption + "</rdf:li>")),
                       false);
}

// A page's pictures: one with its caption inside, one with a text file
// beside it as well, a GIF that cannot be read but has a text file, a
// picture whose text file is a planted link to a file it must not show.
class CaptionRun : public ::testing::Test
{
protected:
    CaptionRun()
    {
        pictures.put("inside.jpg", jpegWithXmpCaption("Dentro de la foto"));
        pictures.put("beside.jpg", jpegWithXmpCaption("Dentro, no se usa"));
        // The line ending must not reach the caption: "Al lado" is expected.
        pictures.put("beside.jpg.txt", "Al lado\r\n");
        pictures.put("broken.gif", "GIF89a, nothing more");
        // Named without the picture's extension, unlike beside.jpg.txt, so both ways of naming a
        // text file are covered.
        pictures.put("broken.txt", "Un GIF roto");
        pictures.put("linked.jpg", jpegWithXmpCaption("Dentro del enlazado"));
        pictures.put("secret", "secreto");
        ::symlink(pictures.at("secret").constData(), pictures.at("linked.jpg.txt").constData());
    }

    // Takes the request by value, so setting the caption sources leaves the caller's copy as it
    // was.
    QStringList captions(PictureWorkRequest request)
    {
        request.captionSources = thumbs::parseCaptionSources(QString());
        const PictureWorkResult result = ThumbRun::run(request, names);
        QStringList found;
        for (const PictureFacts &facts : result.facts)
            found.append(facts.caption);
        return found;
    }

    ThumbRun pictures;
    const std::vector<QByteArray> names{"inside.jpg", "beside.jpg", "broken.gif", "linked.jpg"};
    // Same order as `names`. The linked picture falls back to its embedded caption, so "secreto"
    // must not appear.
    const QStringList expected{"Dentro de la foto", "Al lado", "Un GIF roto", "Dentro del enlazado"};
};

TEST_F(CaptionRun, WithFactsThumbnailsOrAlone)
{
    // The order of runs matters: the first makes the thumbnails that the second finds up to date.
    // Flags stay cleared once cleared, so the last run asks for neither thumbnails nor facts.
    PictureWorkRequest request = pictures.request();
    EXPECT_EQ(captions(request), expected) << "thumbnails made";
    EXPECT_EQ(captions(request), expected) << "thumbnails up to date, headers not read again";
    request.thumbnails = false;
    EXPECT_EQ(captions(request), expected) << "facts";
    request.facts = false;
    EXPECT_EQ(captions(request), expected) << "captions alone";
}

TEST_F(CaptionRun, TheBrokenPictureKeepsItsProblemAndTheOthersTheirFacts)
{
    PictureWorkRequest request = pictures.request();
    request.thumbnails = false;
    request.captionSources = thumbs::parseCaptionSources(QString());
    const PictureWorkResult result = ThumbRun::run(request, names);
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems.front().name, "broken.gif");
    EXPECT_EQ(result.facts[0].width, 40);
    // The unreadable GIF still has its place in the facts, so index 2 is broken.gif and the later
    // picture keeps its own index.
    EXPECT_FALSE(result.facts[2].readable);
}

} // namespace
} // namespace galerix::test
