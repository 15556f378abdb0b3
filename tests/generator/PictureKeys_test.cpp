/*
 * Runs the page generator over real files in a temporary directory while a fake runner supplies
 * what would be read from the pictures. Each test sets the fake's facts, writes a page from a
 * template and compares the entries. The fake also keeps its last request and a count of calls,
 * which show how much picture work a template causes. The count runs on through a test, so its
 * expected values depend on the order of the runs.
 */
#include "generator/EntryTemplate.h"
#include "generator/PageGenerator.h"
#include "platform/base/Error.h"
#include "tests/generator/FakePictureRunner.h"
#include "tests/shared/PictureFixture.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

using test::entriesOf;
using test::entryTemplates;
using test::FakeRunner;
using test::PictureDir;

// Every test starts with two files: "foto 1.jpg", for which the fake has full facts, and
// "roto.jpg", which it cannot read. The name with a space and the unreadable picture are thus part
// of most expected entries.
class PictureKeysTest : public ::testing::Test
{
protected:
    PictureKeysTest()
    {
        // Dates are written in the generator's locale; fixing it keeps the expected "7/4/21
        // 6:30:05 PM" independent of the machine.
        generator.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        generator.setPictureRunner(fake.runner());
        PictureFacts photo;
        photo.readable = true;
        photo.width = 3000;
        photo.height = 4000;
        photo.hasTaken = true;
        photo.takenDate = QDate(2021, 7, 4);
        photo.takenTime = QTime(18, 30, 5);
        photo.hasThumb = true;
        photo.thumbLink = "miniaturas/foto 1.jpg.jpg";
        photo.thumbWidth = 150;
        photo.thumbHeight = 200;
        fake.facts["foto 1.jpg"] = photo;
        pictures.file("foto 1.jpg");
        pictures.file("roto.jpg"); // the fake knows nothing of it: unreadable
    }

    // Writes the page anew into the shared output and returns its entries, one for each picture,
    // so a test may call it repeatedly and look only at the latest page.
    QStringList run(const QString &definition)
    {
        generator.WritePage(entryTemplates(definition), pictures.directory(), out);
        return entriesOf(out);
    }

    PictureDir pictures;
    PageGenerator generator;
    FakeRunner fake;
    OutputLines out;
};

TEST_F(PictureKeysTest, FactsAndThumbnailKeysTakeTheirValues)
{
    // For the unreadable "roto.jpg" the facts and sizes become empty text, while $THUMB falls back
    // to the link of the picture itself, so the entry still shows something.
    EXPECT_EQ(run(QStringLiteral("$NAME $WIDTH x $HEIGHT [$TAKEN] <$THUMB> $TWIDTH x $THEIGHT")),
              (QStringList{"foto 1.jpg 3000 x 4000 [7/4/21 6:30:05 PM] <miniaturas/foto 1.jpg.jpg> 150 x 200",
                           "roto.jpg  x  [] <roto.jpg>  x "}));
    // Both files go to the runner in one call, which covers facts and thumbnails together.
    EXPECT_EQ(fake.calls, 1);
    EXPECT_TRUE(fake.lastRequest.facts);
    EXPECT_TRUE(fake.lastRequest.thumbnails);
    EXPECT_EQ(fake.lastFiles, (QList<QByteArray>{"foto 1.jpg", "roto.jpg"}));
}

TEST_F(PictureKeysTest, TheLongestKeyWinsAndNoneShadowsAnother)
{
    // Several keys share the beginning "$T", so a shorter match would leave letters behind. In
    // "$THEIGHTS" the key ends before the S and gives "200S". Keys are case-sensitive, and the
    // incomplete "$THUM" stays as text.
    const struct
    {
        const char *definition;
        const char *entry; // of "foto 1.jpg"
    } cases[] = {
        {"$TAKEN$THUMB$THEIGHT$TWIDTH", "7/4/21 6:30:05 PMminiaturas/foto 1.jpg.jpg200150"},
        {"$THEIGHTS $TWIDTHS", "200S 150S"},
        {"$WIDTH$HEIGHT", "30004000"},
        {"$Thumb $THUM $thumb", "$Thumb $THUM $thumb"},
    };
    for (const auto &c : cases) {
        const QStringList entries = run(QString::fromUtf8(c.definition));
        ASSERT_FALSE(entries.isEmpty()) << c.definition;
        EXPECT_EQ(entries.front(), QString::fromUtf8(c.entry)) << c.definition;
    }
}

TEST_F(PictureKeysTest, TheThumbnailLinkIsEncodedLikeTheFileLink)
{
    // The link passes two stages: bytes that a URL cannot hold as they are become percent codes,
    // as "#" to "%23" and the lone byte FF to "%FF", and "<" is escaped for HTML. The "/" between
    // folders stays. Two links per case show that a second thumbnail does not inherit the folder
    // of the first.
    const struct
    {
        QByteArray first, second;
        const char *firstLink, *secondLink;
    } cases[] = {
        {"mini/a#b?c%d<e>\n\xff.jpg.jpg", "mini/r.jpg.jpg", "mini/a%23b%3Fc%25d&lt;e&gt;%0A%FF.jpg.jpg",
         "mini/r.jpg.jpg"},
        // Another folder from one thumbnail to the next; a byte that is no character before the "/".
        {"a\xe2/b#/x.jpg", "a\xe2/c/x.jpg", "a%E2/b%23/x.jpg", "a%E2/c/x.jpg"},
        {"sin-carpeta.jpg", "d/%.jpg", "sin-carpeta.jpg", "d/%25.jpg"},
    };
    // A copy of readable facts, so that "roto.jpg" also has a thumbnail here and its link is not
    // the fallback to the file itself.
    PictureFacts other = fake.facts["foto 1.jpg"];
    for (const auto &c : cases) {
        fake.facts["foto 1.jpg"].thumbLink = c.first;
        other.thumbLink = c.second;
        fake.facts["roto.jpg"] = other;
        const QStringList entries = run(QStringLiteral("$THUMB"));
        ASSERT_EQ(entries.size(), 2) << c.firstLink;
        EXPECT_EQ(entries[0], QString::fromUtf8(c.firstLink));
        EXPECT_EQ(entries[1], QString::fromUtf8(c.secondLink));
    }
}

TEST_F(PictureKeysTest, TemplatesWithoutTheNewKeysReadNoPicture)
{
    // These keys are answered from the directory listing alone, so the runner must not be called
    // even once.
    run(QStringLiteral("<a href=\"$FILE\">$NAME $SIZE $TIME $NUMB</a>"));
    EXPECT_EQ(fake.calls, 0);
    EXPECT_TRUE(generator.problems().empty());
}

TEST_F(PictureKeysTest, OnlyWhatTheTemplatesUseIsAskedFor)
{
    // Facts and thumbnails are separate wishes: $WIDTH is the picture's own size and needs no
    // thumbnail, $TWIDTH is the thumbnail's and needs no facts. The two runs are opposite, so a
    // flag left over from the first would show in the second.
    run(QStringLiteral("$WIDTH"));
    EXPECT_TRUE(fake.lastRequest.facts);
    EXPECT_FALSE(fake.lastRequest.thumbnails);
    run(QStringLiteral("$TWIDTH"));
    EXPECT_FALSE(fake.lastRequest.facts);
    EXPECT_TRUE(fake.lastRequest.thumbnails);
}

TEST_F(PictureKeysTest, TheRequestCarriesTheSchemesThumbnailSettings)
{
    TemplateSet t = entryTemplates(QStringLiteral("$THUMB"));
    t.ThumbFolder = QStringLiteral("galeria/mini");
    // Two sizes in turn show that the value is taken from the templates on each run and not kept
    // from the one before.
    for (const int stored : {320, 64}) {
        t.ThumbSize = stored;
        generator.setBaseDirectory(QStringLiteral("/srv/web"));
        generator.WritePage(t, pictures.directory(), out);
        EXPECT_EQ(fake.lastRequest.thumbSize, stored);
        EXPECT_EQ(fake.lastRequest.thumbFolder, "galeria/mini");
        EXPECT_EQ(fake.lastRequest.baseDirectory, "/srv/web");
        // The directory given to the generator ends in "/", the one in the request does not.
        EXPECT_EQ(fake.lastRequest.examinedDirectory + u'/', pictures.directory());
    }
}

TEST_F(PictureKeysTest, ProblemsOfSinglePicturesAreKeptForTheCaller)
{
    fake.problems.push_back({"roto.jpg", QStringLiteral("No se pudo leer la imagen «roto.jpg»")});
    // A problem with one picture does not stop the page: both entries are still written, and the
    // problem is read from the generator afterwards.
    EXPECT_EQ(run(QStringLiteral("$NAME $WIDTH")).size(), 2);
    ASSERT_EQ(generator.problems().size(), 1u);
    EXPECT_EQ(generator.problems().front().name, "roto.jpg");
    // The next run starts without them.
    fake.problems.clear();
    run(QStringLiteral("$WIDTH"));
    EXPECT_TRUE(generator.problems().empty());
}

TEST_F(PictureKeysTest, PicturePassesFollowTheSchemesTypes)
{
    pictures.file("b.png");
    pictures.file("a.gif");
    pictures.file("c.webp");
    // The order of the types is the order of the passes: all webp files first, then png, then jpg,
    // and by name within a type. "a.gif" would come first by name but is left out, as gif is not
    // listed.
    TemplateSet t = entryTemplates(QStringLiteral("$NAME"));
    t.PictureTypes = QStringLiteral("webp png jpg");
    generator.WritePage(t, pictures.directory(), out);
    EXPECT_EQ(entriesOf(out), (QStringList{"c.webp", "b.png", "foto 1.jpg", "roto.jpg"}));
}

TEST_F(PictureKeysTest, AnUnfollowableSchemeStopsBeforeThePageChanges)
{
    // Stands for the page of an earlier run. It must survive every refusal below, so the settings
    // have to be checked before the output is cleared.
    out.add(u"old page");
    TemplateSet t = entryTemplates(QStringLiteral("$THUMB"));
    t.PictureTypes = QStringLiteral("gif bmp");
    EXPECT_THROW(generator.WritePage(t, pictures.directory(), out), Error);
    // Types without "bmp" from here on, so that the folder is what each refusal is about.
    t.PictureTypes = QStringLiteral("gif jpg");
    // Refused are folders that climb out, also by a detour as in "a/../../b", absolute ones, those
    // with a line break and the empty name.
    for (const char *folder : {"../fuera", "/tmp/mini", "a/../../b", "mini\nb", ""}) {
        t.ThumbFolder = QString::fromUtf8(folder);
        EXPECT_THROW(generator.WritePage(t, pictures.directory(), out), Error) << folder;
    }
    EXPECT_EQ(out.text(), QStringLiteral("old page\r\n"));
    EXPECT_EQ(fake.calls, 0);
}

TEST_F(PictureKeysTest, CancellingLeavesNoPage)
{
    // Replaces the fake with a runner that gives up at once; its exception must pass through
    // WritePage with its type kept, so that the caller can tell a cancel from an Error.
    generator.setPictureRunner(
        [](PictureWorkRequest &, const std::vector<const FileRecord *> &) -> PictureWorkResult {
            throw Cancelled();
        });
    EXPECT_THROW(run(QStringLiteral("$THUMB")), Cancelled);
}

TEST_F(PictureKeysTest, GalleryKeysAreEscapedAndAltFallsBackToTheName)
{
    // The caption holds each character HTML gives a meaning to, and U+FDD0, which is no character
    // and comes out as the number 64976.
    fake.facts["foto 1.jpg"].caption = QString::fromUtf8("Río <b>&\"'</b> \uFDD0 fin");
    pictures.file("a.b.c.jpg");
    pictures.file("x<y>.jpg");
    // Without a caption $CAPTION is empty and $ALT takes the name up to its last dot, "a.b.c" for
    // "a.b.c.jpg". The name is escaped as well, as "x<y>" shows.
    EXPECT_EQ(run(QStringLiteral("$KIND|$CAPTION|$ALT")),
              (QStringList{"image||a.b.c",
                           "image|R\u00EDo &lt;b&gt;&amp;&quot;&#39;&lt;/b&gt; &#64976; fin|"
                           "R\u00EDo &lt;b&gt;&amp;&quot;&#39;&lt;/b&gt; &#64976; fin",
                           "image||roto", "image||x&lt;y&gt;"}));
    // Captions are a third wish of the request, apart from facts and thumbnails; with nothing set
    // in the templates four sources are asked.
    EXPECT_FALSE(fake.lastRequest.facts);
    EXPECT_FALSE(fake.lastRequest.thumbnails);
    EXPECT_EQ(fake.lastRequest.captionSources.size(), 4u);
}

TEST_F(PictureKeysTest, GalleryKeysShadowNoOtherKey)
{
    fake.facts["foto 1.jpg"].caption = QStringLiteral("pie");
    // $ALTO is $ALT followed by an O, hence "pieO"; an S after the other two keys stays in the
    // same way.
    EXPECT_EQ(run(QStringLiteral("$CAPTIONS $ALTO $KINDS $Caption $CAPTIO")).front(),
              QStringLiteral("pieS pieO imageS $Caption $CAPTIO"));
}

TEST_F(PictureKeysTest, CaptionsAreReadOnlyWhenAskedFor)
{
    TemplateSet t = entryTemplates(QStringLiteral("$NAME $KIND"));
    generator.WritePage(t, pictures.directory(), out);
    EXPECT_EQ(fake.calls, 0);
    // No sources: $ALT is the name, and no picture is opened for it.
    t = entryTemplates(QStringLiteral("$ALT"));
    t.CaptionSources = QStringLiteral("none");
    generator.WritePage(t, pictures.directory(), out);
    EXPECT_EQ(entriesOf(out), (QStringList{"foto 1", "roto"}));
    EXPECT_EQ(fake.calls, 0);
    // With facts asked as well, both come from one request.
    t = entryTemplates(QStringLiteral("$ALT $WIDTH"));
    // Sources are named in any case and separated by a comma, and the request keeps their order.
    t.CaptionSources = QStringLiteral("EXIF, xmp");
    generator.WritePage(t, pictures.directory(), out);
    // Still the first call of this test, as neither page above needed the runner.
    EXPECT_EQ(fake.calls, 1);
    EXPECT_TRUE(fake.lastRequest.facts);
    EXPECT_EQ(fake.lastRequest.captionSources,
              (std::vector<thumbs::CaptionSource>{thumbs::CaptionSource::Exif, thumbs::CaptionSource::Xmp}));
}

// The question is answered from the templates alone, before a directory is read.
TEST(NeedsPictureWork, OnlyTheNewKeysNeedThePictures)
{
    TemplateSet t;
    t.DefTextPairs = QStringLiteral("$FILE $NAME $SIZE $KSIZE $TIME $NUMB $DATE");
    t.DefTextNones = t.DefTextPairs;
    EXPECT_FALSE(PageGenerator::needsPictureWork(t));
    for (const char *key :
         {"$WIDTH", "$HEIGHT", "$TAKEN", "$THUMB", "$TWIDTH", "$THEIGHT", "$CAPTION", "$ALT"}) {
        // Only the second definition changes while the first stays free of picture keys, so both
        // must be looked at.
        t.DefTextNones = QString::fromUtf8(key);
        EXPECT_TRUE(PageGenerator::needsPictureWork(t)) << key;
    }
    // The kind follows from the type of the file, so no picture has to be opened for it.
    t.DefTextNones = QStringLiteral("$KIND");
    EXPECT_FALSE(PageGenerator::needsPictureWork(t));
    t.Order = QStringLiteral("taken"); // known once the headers are read
    EXPECT_TRUE(PageGenerator::needsPictureWork(t));
}

} // namespace
} // namespace galerix
