/*
 * Writes crafted files to disk and checks which facts and thumbnails come out of them, and which
 * files are refused and why. The first tests go through a whole run: they fill a ThumbRun
 * directory, switch facts or thumbnails on or off in its request, and compare the result's facts
 * and problems with the names given. The refusal tests call readHeader and makeThumbnail directly
 * on one open descriptor, because the two can disagree about the same file. The last tests ask
 * libvips itself what it still loads, and sniffKind what it makes of a few leading bytes. The
 * message language is shared state, so the test that changes it also sets it afterwards.
 */
#include "ThumbFixture.h"
#include "tests/shared/CraftedPictures.h"
#include "thumbs/PictureLayout.h"
#include "thumbs/VipsPicture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace galerix;
using namespace galerix::test;

namespace {

// One file and what its header should yield. Width and height are those of the picture as shown,
// after its orientation is applied, and both are 0 where the file is not readable.
struct FactsCase
{
    QByteArray name;
    QByteArray bytes;
    bool readable;
    int width, height;
    QString taken; // "yyyy-MM-ddTHH:mm:ss", empty: none
};

// A picture stored 40 by 20 is shown 20 by 40 with orientation 6 or 5, and stays 40 by 20 with 3.
// Of two dates the first wins; the second counts when the first is absent. The name must not
// matter: PNG bytes under .jpg still give 16 by 9, and "[shrink=2]" has to stay plain text, since
// libvips reads such an ending as a load option, which would turn 64 by 48 into 32 by 24.
std::vector<FactsCase> factsCases()
{
    // Four rows share these bytes under different names, so a difference between them can come
    // only from the name.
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
    // Facts come back one per name, in the order asked and with unreadable files included, so
    // cases[i] and facts[i] belong together. A wrong count ends the test here, before the loop
    // could index past the end.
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
            // ISODate writes whole seconds without milliseconds, which is the form of the expected
            // text.
            EXPECT_EQ(QDateTime(facts.takenDate, facts.takenTime).toString(Qt::ISODate), c.taken);
        }
        EXPECT_FALSE(facts.hasThumb);
    }
    // Facts alone make no thumbnail folder.
    struct stat st;
    EXPECT_NE(::stat(dir.at("miniaturas").constData(), &st), 0);
}

// Three of the five names fail, each for its own reason: text instead of a picture, a directory,
// and a file that was never written. Problems hold the failures alone, so problems[1] is the third
// name, while facts keep a place for every name, so facts[4] is the fifth. That last one being
// readable shows that a failure does not end the run.
TEST(PictureFactsTest, UnreadablePicturesBecomeProblemsInFileOrder)
{
    ThumbRun dir;
    dir.put("a-words.jpg", "plain text");
    dir.put("b-fine.jpg", jpeg(8, 8));
    dir.subdirectory("c-folder.jpg");
    dir.put("e-fine.jpg", jpeg(8, 8));
    PictureWorkRequest request = dir.request();
    request.thumbnails = false;
    // The expected messages are English, so the language has to be set before the run.
    msg::currentLanguage() = msg::Language::English;
    const PictureWorkResult result
        = ThumbRun::run(request, {"a-words.jpg", "b-fine.jpg", "c-folder.jpg", "d-gone.jpg", "e-fine.jpg"});
    // This comes before the assertions because a failing ASSERT leaves the test at once, and later
    // tests in the same process would then still get English.
    msg::currentLanguage() = msg::Language::Spanish;
    ASSERT_EQ(result.problems.size(), 3u);
    EXPECT_EQ(result.problems[0].name, "a-words.jpg");
    EXPECT_EQ(result.problems[0].message,
              "cannot read the picture 'a-words.jpg': it is not a picture of a known kind, or it is damaged");
    EXPECT_EQ(result.problems[1].message, "cannot read the picture 'c-folder.jpg': it is not a regular file");
    EXPECT_EQ(result.problems[2].message, "cannot read the picture 'd-gone.jpg': it no longer exists");
    EXPECT_TRUE(result.facts[4].readable);
}

// The same kind of text file is a problem when facts are asked for, so an empty problem list shows
// that it was not examined. The name still gets its entry in facts, left unreadable.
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

namespace refusals {

// Bytes read by this process so far, by any thread.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The counter stands on a line such as "rchar: 1234"; the six characters of the label are cut
    // off and the space trimmed. It grows with what read calls return, even when the data comes
    // from the page cache. A result of -1 means it could not be read.
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// What the header reader and the thumbnail maker said about one file. A reason of None goes with
// success.
struct Verdicts
{
    bool header;
    thumbs::Refusal headerWhy;
    bool thumbnail;
    thumbs::Refusal thumbnailWhy;
    qint64 read; // bytes read by both
};

// Both calls get the same descriptor, header first, so makeThumbnail has to cope with a file that
// readHeader has already used. The name goes to readHeader alone.
Verdicts verdictsOn(const QByteArray &path, const QByteArray &name)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    Verdicts verdicts{};
    PictureFacts facts;
    thumbs::Thumbnail thumbnail;
    // Sampled after the opening and again after both calls, so the difference covers the two
    // together.
    const qint64 before = bytesRead();
    verdicts.header = thumbs::readHeader(fd, name, facts, &verdicts.headerWhy);
    verdicts.thumbnail = thumbs::makeThumbnail(fd, 200, thumbnail, &verdicts.thumbnailWhy);
    verdicts.read = bytesRead() - before;
    ::close(fd);
    return verdicts;
}

// A claimed size can be refused from the header, as with 30000 by 30000, or 900 million pixels,
// while 2000 by 2000 passes. The two JPEGs cut down to their headers claim the same 65000 by 65000
// but part ways: the progressive one is refused at once, the other passes the header check and
// fails as Damaged only in decoding, where an eighth of its side is 8125 pixels.
TEST(PictureRefusalTest, BombsAreRefusedBeforeDecodingAndLiesWhenDecoding)
{
    using thumbs::Refusal;
    // The row "fine.jpg" uses this photo unchanged, so the refusals of the copies made from it
    // come from their claimed size or missing data.
    const QByteArray photo = noisyJpeg(120, 80);
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool header;
        Refusal headerWhy;
        Refusal thumbnailWhy; // None: made
    } cases[] = {
        {"bomb-65535.gif", gifClaiming(65535, 65535), false, Refusal::TooLarge, Refusal::TooLarge},
        {"bomb-30000.gif", gifClaiming(30000, 30000), false, Refusal::TooLarge, Refusal::TooLarge},
        // Small enough to decode: libvips' strictest reading lets it pass.
        {"claims-2000.gif", gifClaiming(2000, 2000), true, Refusal::None, Refusal::None},
        // Its coefficients alone would take 25 GB.
        {"progressive-headers.jpg", headersOnly(progressiveJpeg(photo), 65000, 65000), false,
         Refusal::TooLarge, Refusal::TooLarge},
        // Decoded a few rows at a time at an eighth of its size: only its missing data gives it away.
        {"headers.jpg", headersOnly(photo, 65000, 65000), true, Refusal::None, Refusal::Damaged},
        {"matrix.jpg", "2 2\n1 2\n3 4\n", false, Refusal::NotPicture, Refusal::NotPicture},
        {"fine.jpg", photo, true, Refusal::None, Refusal::None},
    };
    PictureDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.at(c.name), c.bytes);
        const Verdicts verdicts = verdictsOn(dir.at(c.name), c.name);
        EXPECT_EQ(verdicts.header, c.header);
        EXPECT_EQ(verdicts.headerWhy, c.headerWhy);
        EXPECT_EQ(verdicts.thumbnail, c.thumbnailWhy == Refusal::None);
        EXPECT_EQ(verdicts.thumbnailWhy, c.thumbnailWhy);
    }
}

// Each listed type through its own loader, in the ways cameras and programs store it.
TEST(PictureRefusalTest, EveryListedTypeStillGetsItsThumbnail)
{
    ensureTestVips();
    VipsImage *image = twoColours(300, 200);
    // Runs one libvips saver and hands its status and buffer to takeBuffer, so that rows differ
    // only in the saver and its options. Those options are name and value pairs ended by nullptr.
    const auto saved = [](auto save) {
        void *buffer = nullptr;
        size_t length = 0;
        const int status = save(&buffer, &length);
        return takeBuffer(status, buffer, length);
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"progressive.jpg", progressiveJpeg(jpeg(300, 200))},
        {"interlaced.png", saved([&](void **b, size_t *l) {
             return vips_pngsave_buffer(image, b, l, "interlace", TRUE, nullptr);
         })},
        {"lossy.webp",
         saved([&](void **b, size_t *l) { return vips_webpsave_buffer(image, b, l, nullptr); })},
        {"lossless.webp", saved([&](void **b, size_t *l) {
             return vips_webpsave_buffer(image, b, l, "lossless", TRUE, nullptr);
         })},
        {"strips.tif",
         saved([&](void **b, size_t *l) { return vips_tiffsave_buffer(image, b, l, nullptr); })},
        {"tiles.tif", saved([&](void **b, size_t *l) {
             return vips_tiffsave_buffer(image, b, l, "tile", TRUE, "tile_width", 64, "tile_height", 64,
                                         nullptr);
         })},
        {"picture.heic",
         saved([&](void **b, size_t *l) { return vips_heifsave_buffer(image, b, l, nullptr); })},
        {"picture.avif", saved([&](void **b, size_t *l) {
             // HEIC and AVIF share one saver; the compression is what tells them apart.
             return vips_heifsave_buffer(image, b, l, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1,
                                         nullptr);
         })},
    };
    // The savers ran while the table was being built, so the image is no longer needed.
    g_object_unref(image);
    PictureDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.at(c.name), c.bytes);
        const int fd = ::open(dir.at(c.name).constData(), O_RDONLY | O_CLOEXEC);
        PictureFacts facts;
        thumbs::Thumbnail thumbnail;
        EXPECT_TRUE(thumbs::readHeader(fd, c.name, facts));
        EXPECT_EQ(facts.width, 300);
        EXPECT_TRUE(thumbs::makeThumbnail(fd, 200, thumbnail));
        // 300 by 200 fitted into 200 gives 200 by 133, as 200 * 200 / 300 is 133.3.
        EXPECT_EQ(thumbnail.width, 200);
        EXPECT_EQ(thumbnail.height, 133);
        ::close(fd);
    }
}

TEST(PictureRefusalTest, AHugeFileOfNoKnownKindIsRefusedFromItsFirstBytes)
{
    PictureDir dir;
    // The cast comes before the shift because 10 << 30 does not fit in a 32-bit int.
    dir.file("zeros.jpg", qint64(10) << 30); // sparse: ten gigabytes that take no room
    const Verdicts verdicts = verdictsOn(dir.at("zeros.jpg"), "zeros.jpg");
    EXPECT_FALSE(verdicts.header);
    EXPECT_EQ(verdicts.headerWhy, thumbs::Refusal::NotPicture);
    EXPECT_FALSE(verdicts.thumbnail);
    EXPECT_EQ(verdicts.thumbnailWhy, thumbs::Refusal::NotPicture);
    EXPECT_GE(verdicts.read, 0);
    // One mebibyte is the limit for both calls together, against ten gibibytes of file.
    EXPECT_LT(verdicts.read, 1 << 20);
}

TEST(PictureRefusalTest, OnlyTheLoadersOfTheListedTypesAreLeftToLibvips)
{
    // From here on libvips is called directly, to see which loaders this setup leaves it.
    thumbs::ensureVips();
    const QByteArray matrix = "2 2\n1 2\n3 4\n";
    VipsImage *image = vips_image_new_from_buffer(matrix.constData(), size_t(matrix.size()), "", nullptr);
    EXPECT_EQ(image, nullptr);
    // libvips collects error text until it is cleared, so the expected failure would otherwise
    // show up in a later message.
    vips_error_clear();
    // libvips does not copy the buffer, so these bytes must outlive the image. Their loading shows
    // that the refusal above is not a libvips that loads nothing.
    const QByteArray picture = png(4, 4, false);
    image = vips_image_new_from_buffer(picture.constData(), size_t(picture.size()), "", nullptr);
    ASSERT_NE(image, nullptr);
    g_object_unref(image);
}

TEST(PictureKindTest, KnownByTheirFirstBytesAlone)
{
    using thumbs::PictureKind;
    // Rows with zero bytes give their length, since a plain literal would end at the first zero.
    // The "ftyp" literals are split because f is a hex digit and would be drawn into the escape
    // before it. The box length is big-endian: 00 00 00 18 is 24 bytes, while 00 00 10 00 is 4096
    // and makes the kind Unknown.
    const struct
    {
        QByteArray first;
        PictureKind kind;
    } cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), PictureKind::Jpeg},
        {"GIF89a", PictureKind::Gif},
        {"GIF87a", PictureKind::Gif},
        {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), PictureKind::Png},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureKind::Webp},
        {QByteArray("II*\0\x08\0\0\0", 8), PictureKind::Tiff},
        {QByteArray("MM\0*\0\0\0\x08", 8), PictureKind::Tiff},
        {QByteArray("II+\0\x08\0\0\0", 8), PictureKind::Tiff}, // big TIFF
        {QByteArray("\0\0\0\x18"
                    "ftypheic",
                    12),
         PictureKind::Heif},
        {QByteArray("\0\0\0\x1C"
                    "ftypavif",
                    12),
         PictureKind::Heif},
        {QByteArray("\0\0\0\x1C"
                    "ftypmif1",
                    12),
         PictureKind::Heif},
        // What only looks like them, or what other loaders would make a picture of.
        {QByteArray("\xFF\xD8", 2), PictureKind::Unknown},
        {"GIF7", PictureKind::Unknown},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), PictureKind::Unknown},
        {QByteArray("\0\0\x10\0"
                    "ftypheic",
                    12),
         PictureKind::Unknown}, // first box too long
        {QByteArray("\0\0\0\x18"
                    "ftypisom",
                    12),
         PictureKind::Unknown}, // a film
        {"2 2\n1 2\n3 4\n", PictureKind::Unknown},
        {"P6\n2 2\n255\n", PictureKind::Unknown},
        {"#?RADIANCE\n", PictureKind::Unknown},
        {QByteArray(16, '\0'), PictureKind::Unknown},
        {QByteArray(), PictureKind::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbs::sniffKind(c.first), c.kind) << c.first.toHex().toStdString();
}

} // namespace refusals

} // namespace
