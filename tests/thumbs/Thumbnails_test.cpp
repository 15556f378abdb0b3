/*
 * Runs the thumbnail work from end to end on picture files: a test puts pictures in a ThumbRun,
 * runs over a list of names, and judges the facts and problems returned together with the files
 * left in the thumbnail folder. Facts come back in the order of the names, so tests index them by
 * position. Whether a thumbnail was kept or made again is told by comparing snapshots of the
 * folder between runs. The message language is shared state: tests that compare wording set
 * English before the run and put Spanish back afterwards.
 */
#include "ThumbFixture.h"
#include "tests/shared/CraftedPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace galerix;
using namespace galerix::test;

namespace {

// The limits are loose because JPEG is lossy and shrinking blends neighbouring pixels; pure red
// and pure blue would rarely come back exactly.
bool reddish(const std::vector<double> &p)
{
    return p[0] > 200 && p[2] < 60;
}
bool bluish(const std::vector<double> &p)
{
    return p[2] > 200 && p[0] < 60;
}

// The link is relative to the base directory, so it serves as a path there as it stands.
QByteArray thumbAt(const ThumbRun &dir, const PictureFacts &facts)
{
    return readBytes(dir.at(facts.thumbLink));
}

TEST(ThumbnailsTest, UprightInTheBoxNeverEnlargedWithoutMetadata)
{
    ThumbRun dir;
    dir.put("turned.jpg", jpeg(400, 200, {6, "2021:05:04 10:20:30"})); // shown 200 x 400
    // Scaled by its longer side: 200 / 500 gives 0.4, so 500 x 100 becomes 200 x 40. The turned
    // picture is measured as shown, 200 x 400, and halves to 100 x 200.
    dir.put("wide.jpg", jpeg(500, 100));
    dir.put("small.jpg", jpeg(50, 40));
    // libvips reads square brackets in a file name string as options, and a newline can upset
    // line-based handling. Here both are plain characters of the name and must come through into
    // the link unchanged.
    dir.put("evil\n[shrink=2].jpg", jpeg(300, 300));
    const PictureWorkResult result = dir.run({"turned.jpg", "wide.jpg", "small.jpg", "evil\n[shrink=2].jpg"});
    EXPECT_TRUE(result.problems.empty());

    // In the order of the names given to the run, as the loop pairs them by index. small.jpg keeps
    // its 50 x 40, since a picture that fits the box is not enlarged.
    const struct
    {
        QByteArray link;
        int width, height;
    } expected[] = {{"miniaturas/turned.jpg.jpg", 100, 200},
                    {"miniaturas/wide.jpg.jpg", 200, 40},
                    {"miniaturas/small.jpg.jpg", 50, 40},
                    {"miniaturas/evil\n[shrink=2].jpg.jpg", 200, 200}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PictureFacts &facts = result.facts[i];
        SCOPED_TRACE(expected[i].link.toStdString());
        ASSERT_TRUE(facts.hasThumb);
        EXPECT_EQ(facts.thumbLink, expected[i].link);
        EXPECT_EQ(facts.thumbWidth, expected[i].width);
        EXPECT_EQ(facts.thumbHeight, expected[i].height);
        const QByteArray bytes = thumbAt(dir, facts);
        // These two bytes open every JPEG file. The three texts looked for next are the signatures
        // of the Exif, colour profile and XMP segments, so their absence shows that no such
        // segment was copied over.
        EXPECT_TRUE(bytes.startsWith("\xff\xd8"));
        EXPECT_FALSE(bytes.contains("Exif"));
        EXPECT_FALSE(bytes.contains("ICC_PROFILE"));
        EXPECT_FALSE(bytes.contains("http://ns.adobe.com/xap"));
        // Decoding the file checks the size it really has, not just the size the facts report for
        // it.
        const Loaded loaded = load(bytes);
        EXPECT_EQ(loaded.width, expected[i].width);
        EXPECT_EQ(loaded.height, expected[i].height);
    }
    // Orientation 6: the stored top (red) is shown on the right.
    const Loaded turned = load(thumbAt(dir, result.facts[0]));
    EXPECT_TRUE(reddish(turned.at(90, 100)));
    EXPECT_TRUE(bluish(turned.at(10, 100)));
    // The facts come from the same reading.
    EXPECT_EQ(result.facts[0].width, 200);
    // 200 x 400 is the size as shown; the file stores 400 x 200. A page that used the stored size
    // would lay the picture out on its side.
    EXPECT_EQ(result.facts[0].height, 400);
    EXPECT_TRUE(result.facts[0].hasTaken);
}

TEST(ThumbnailsTest, AlphaGivesPngAndTheExtensionIsAlwaysAppended)
{
    ThumbRun dir;
    dir.put("logo.png", png(40, 40, true));
    dir.put("flat.png", png(40, 40, false));
    dir.put("IMG_1.JPG", jpeg(40, 40));
    // Appending keeps the two apart: IMG_1.JPG gives IMG_1.JPG.jpg, and this one gives
    // IMG_1.JPG.jpg.jpg. Were the extension replaced or left alone when already .jpg, both would
    // claim one file.
    dir.put("IMG_1.JPG.jpg", jpeg(40, 40)); // a picture named like another's thumbnail
    dir.put("anim.gif", gif(40, 40));
    const PictureWorkResult result
        = dir.run({"logo.png", "flat.png", "IMG_1.JPG", "IMG_1.JPG.jpg", "anim.gif"});
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.facts[0].thumbLink, "miniaturas/logo.png.png");
    // A PNG without transparency gets a JPEG thumbnail, hence the double extension: the appended
    // one tells the thumbnail's format, not the picture's.
    EXPECT_EQ(result.facts[1].thumbLink, "miniaturas/flat.png.jpg");
    EXPECT_EQ(result.facts[2].thumbLink, "miniaturas/IMG_1.JPG.jpg");
    EXPECT_EQ(result.facts[3].thumbLink, "miniaturas/IMG_1.JPG.jpg.jpg");
    // Only that a thumbnail exists is asked of the GIF; its format is left open.
    EXPECT_TRUE(result.facts[4].hasThumb);
    const QByteArray logo = thumbAt(dir, result.facts[0]);
    ASSERT_TRUE(logo.startsWith("\x89PNG"));
    const Loaded loaded = load(logo);
    // Four bands are red, green, blue and alpha. The left of the picture must stay opaque (255)
    // and the right fully transparent (0).
    EXPECT_EQ(loaded.bands, 4);
    EXPECT_EQ(loaded.at(5, 5)[3], 255);
    EXPECT_EQ(loaded.at(35, 5)[3], 0);
    EXPECT_FALSE(logo.contains("iCCP"));
    EXPECT_FALSE(logo.contains("eXIf"));
}

TEST(ThumbnailsTest, PicturesThatCannotBeDecodedFallBackWithAProblemAndNoFacts)
{
    ThumbRun dir;
    const QByteArray photo = noisyJpeg(600, 400), large = noisyJpeg(1600, 1200);
    // Cut files, a file of headers only, and text under a picture's name. matrix.jpg is laid out
    // like a libvips matrix file, width and height and then the rows, so a loader chosen by
    // content might accept it as an image.
    const struct
    {
        QByteArray name, bytes;
    } damaged[] = {
        {"cut.jpg", photo.first(photo.size() / 2)},
        // Closed with an end marker: libjpeg only warns, and fills the rest with grey.
        {"cut-with-end-30.jpg", cutWithEndMarker(photo, 30)},
        {"cut-with-end-98.jpg", cutWithEndMarker(photo, 98)},
        // Shrunk by 8 while read: the cut lies in the last band of rows libvips decodes.
        {"large-cut-with-end-99.jpg", cutWithEndMarker(large, 99)},
        {"headers-only.jpg", headersOnly(photo, 65000, 65000)},
        {"words.jpg", "plain text"},
        {"matrix.jpg", "2 2\n1 2\n3 4\n"},
    };
    std::vector<QByteArray> names;
    for (const auto &picture : damaged) {
        dir.put(picture.name, picture.bytes);
        names.push_back(picture.name);
    }
    // PNG data under a .jpg name is still a picture: the content decides, not the extension. It is
    // added last, so the indexes of the damaged ones line up with their facts and problems.
    dir.put("png-inside.jpg", png(30, 30, false));
    names.push_back("png-inside.jpg");
    msg::currentLanguage() = msg::Language::English;
    const PictureWorkResult result = dir.run(names);
    msg::currentLanguage() = msg::Language::Spanish;
    // One problem for each damaged picture, and so none for png-inside.jpg.
    ASSERT_EQ(result.problems.size(), std::size(damaged));
    EXPECT_EQ(result.problems[0].message,
              "cannot make the thumbnail of 'cut.jpg': it is cut short or damaged");
    for (size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(damaged[i].name.toStdString());
        // Problems follow the order of the names, as the facts do.
        EXPECT_EQ(result.problems[i].name, damaged[i].name);
        EXPECT_FALSE(result.facts[i].hasThumb);
        // What cannot be decoded keeps nothing its header claims.
        EXPECT_FALSE(result.facts[i].readable);
        EXPECT_EQ(result.facts[i].width, 0);
    }
    EXPECT_EQ(result.facts.back().thumbLink, "miniaturas/png-inside.jpg.jpg");
    // The failures leave neither half-made thumbnails nor temporary files: besides the record and
    // the lock there is just the one good thumbnail.
    const Snapshot files = snapshot(dir.at("miniaturas"));
    EXPECT_EQ(files.keys(),
              QList<QByteArray>({".galerix-thumbs", ".galerix-thumbs.lock", "png-inside.jpg.jpg"}));
}

// However the camera stored the orientation, and wherever among the headers.
TEST(ThumbnailsTest, TheSizeOnThePageAndTheThumbnailAgreeOnOrientation)
{
    ThumbRun dir;
    const QByteArray plain = bareJpeg(600, 400);
    // 0xE1 marks APP1, the JPEG segment that holds Exif data. Both pictures carry orientation 6,
    // stored once as a TIFF long (type 4) and once as a short (type 3), and the second has its
    // segment placed after the frame header.
    dir.put("long.jpg", withSegment(plain, jpegSegment(0xE1, exifBlock(4, 6)), false));
    dir.put("after-frame.jpg", withSegment(plain, jpegSegment(0xE1, exifBlock(3, 6)), true));
    const PictureWorkResult result = dir.run({"long.jpg", "after-frame.jpg"});
    EXPECT_TRUE(result.problems.empty());
    for (const PictureFacts &facts : result.facts) {
        SCOPED_TRACE(facts.thumbLink.toStdString());
        EXPECT_EQ(facts.width, 400);
        EXPECT_EQ(facts.height, 600);
        EXPECT_TRUE(facts.hasTaken);
        // Shown as 400 x 600, the picture shrinks by 200 / 600: the height becomes 200 and the
        // width 133.3, rounded to 133.
        EXPECT_EQ(facts.thumbWidth, 133);
        EXPECT_EQ(facts.thumbHeight, 200);
    }
}

TEST(ThumbnailsTest, FoldersInsideTheBaseAreMirroredOthersGetANameOfTheirOwn)
{
    ThumbRun dir;
    dir.subdirectory("viaje");
    dir.subdirectory("viaje/día 1");
    dir.put("viaje/día 1/a.jpg", jpeg(20, 20));
    QTemporaryDir outside;
    const QByteArray outsidePath = QFile::encodeName(outside.path());
    writeBytes(outsidePath + "/a.jpg", jpeg(20, 20));
    PictureWorkRequest request = dir.request(dir.base() + "/viaje/día 1");
    // Two levels, neither of which exists yet: the run has to create them as well as the mirrored
    // viaje/día 1 below.
    request.thumbFolder = QStringLiteral("img/mini");
    const PictureWorkResult inside = ThumbRun::run(request, {"a.jpg"});
    EXPECT_EQ(inside.facts[0].thumbLink, "img/mini/viaje/día 1/a.jpg.jpg");
    // Only the examined directory changes, so the different place of the second thumbnail comes
    // from that alone.
    request.examinedDirectory = outside.path();
    const PictureWorkResult away = ThumbRun::run(request, {"a.jpg"});
    // The folder's name is "@" and the first 16 hex digits of the SHA-256 of the directory's path.
    // The same path thus finds its thumbnails again on a later run, and two outside folders with
    // pictures of the same name stay apart.
    const QByteArray hash
        = QCryptographicHash::hash(outsidePath, QCryptographicHash::Sha256).toHex().left(16);
    EXPECT_EQ(away.facts[0].thumbLink, "img/mini/@" + hash + "/a.jpg.jpg");
    EXPECT_NE(readBytes(dir.at(inside.facts[0].thumbLink)), QByteArray());
    EXPECT_NE(readBytes(dir.at(away.facts[0].thumbLink)), QByteArray());
    // Each folder's record names the directory its pictures came from.
    EXPECT_TRUE(readBytes(dir.at("img/mini/@" + hash + "/.galerix-thumbs"))
                    .contains("source " + outsidePath.toPercentEncoding("/") + '\n'));
}

TEST(ThumbnailsTest, AThumbnailFolderRecordedForAnotherDirectoryIsRefused)
{
    ThumbRun dir;
    dir.subdirectory("a");
    dir.subdirectory("b");
    dir.put("a/x.jpg", jpeg(20, 20));
    dir.put("b/x.jpg", jpeg(20, 20));
    // Leaves a record whose source is directory a. Moved to where b's record belongs, it makes b's
    // thumbnail folder look like a's.
    ThumbRun::run(dir.request(dir.base() + "/a"), {"x.jpg"});
    ::mkdir(dir.at("miniaturas/b").constData(), 0755);
    ::rename(dir.at("miniaturas/a/.galerix-thumbs").constData(),
             dir.at("miniaturas/b/.galerix-thumbs").constData());
    msg::currentLanguage() = msg::Language::English;
    try {
        // The whole run must fail with an Error, not report a problem for one picture: getting
        // past this call fails the test.
        ThumbRun::run(dir.request(dir.base() + "/b"), {"x.jpg"});
        ADD_FAILURE();
    } catch (const Error &error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("the thumbnail folder '%1/miniaturas/b' holds the thumbnails of another directory "
                           "('%1/a'); it is left alone")
                .arg(QFile::decodeName(dir.base())));
    }
    msg::currentLanguage() = msg::Language::Spanish;
}

TEST(ThumbnailsTest, ASecondRunOverUnchangedPicturesWritesAndReadsNothing)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(300, 200, {1, "2020:02:02 02:02:02"}));
    dir.put("b.png", png(30, 30, true));
    const PictureWorkResult first = dir.run({"a.jpg", "b.png"});
    const Snapshot before = snapshot(dir.at("miniaturas"));
    // Same size and time, other bytes: were a picture read again, it would be a problem.
    struct stat st;
    ::stat(dir.at("a.jpg").constData(), &st);
    // The new bytes are no picture, so decoding them would give a problem.
    dir.put("a.jpg", QByteArray(st.st_size, 'x'));
    // Has to come after the put, since writing the file gives it a new time. Size and time, down
    // to the nanosecond, then match the record again.
    dir.touch("a.jpg", st.st_mtim.tv_sec, st.st_mtim.tv_nsec);

    const PictureWorkResult second = dir.run({"a.jpg", "b.png"});
    EXPECT_TRUE(second.problems.empty());
    // The record is in the snapshot too, so it was not rewritten even with the same content.
    EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(second.facts[i].thumbLink, first.facts[i].thumbLink);
        EXPECT_EQ(second.facts[i].thumbWidth, first.facts[i].thumbWidth);
        EXPECT_EQ(second.facts[i].width, first.facts[i].width);
        EXPECT_EQ(second.facts[i].takenDate, first.facts[i].takenDate);
        EXPECT_EQ(second.facts[i].takenTime, first.facts[i].takenTime);
    }
    // Facts alone take them from the record too.
    PictureWorkRequest factsOnly = dir.request();
    // No thumbnail is asked for, yet the width of 300 can only come from the record, as the file
    // now holds nothing but the letter x.
    factsOnly.thumbnails = false;
    const PictureWorkResult facts = ThumbRun::run(factsOnly, {"a.jpg"});
    EXPECT_TRUE(facts.problems.empty());
    EXPECT_EQ(facts.facts[0].width, 300);
}

TEST(ThumbnailsTest, AChangedPictureOrANewBoxRebuildsOnlyWhatChanged)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(300, 200));
    dir.put("b.jpg", jpeg(300, 200));
    dir.run({"a.jpg", "b.jpg"});
    const Snapshot first = snapshot(dir.at("miniaturas"));
    struct stat st;
    ::stat(dir.at("a.jpg").constData(), &st);
    // Moves the time by one nanosecond and leaves the bytes alone. The remainder keeps the value
    // in range: 999999999 becomes 0, which still differs from what was recorded.
    dir.touch("a.jpg", st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000); // within the same second

    dir.run({"a.jpg", "b.jpg"});
    const Snapshot second = snapshot(dir.at("miniaturas"));
    // The picture's bytes are the same as before, so it is the writing of a new file that shows
    // here, not another image.
    EXPECT_NE(second["a.jpg.jpg"], first["a.jpg.jpg"]);
    EXPECT_EQ(second["b.jpg.jpg"], first["b.jpg.jpg"]);
    EXPECT_NE(second[".galerix-thumbs"], first[".galerix-thumbs"]);

    PictureWorkRequest smaller = dir.request();
    // Neither picture has changed, but thumbnails made for a box of 200 do not serve one of 100:
    // 300 x 200 now gives a width of 100.
    smaller.thumbSize = 100;
    const PictureWorkResult result = ThumbRun::run(smaller, {"a.jpg", "b.jpg"});
    EXPECT_EQ(result.facts[1].thumbWidth, 100);
    EXPECT_EQ(load(readBytes(dir.at("miniaturas/b.jpg.jpg"))).width, 100);
}

TEST(ThumbnailsTest, ThumbnailsOfGonePicturesAreRemovedOnlyWhenStillOurs)
{
    ThumbRun dir;
    // Four cases: a picture gone, one gone whose thumbnail the user has replaced, one still there
    // but not asked for, and one asked for.
    for (const char *name : {"gone.jpg", "replaced.jpg", "off-page.jpg", "kept.jpg"})
        dir.put(name, jpeg(20, 20));
    dir.run({"gone.jpg", "replaced.jpg", "off-page.jpg", "kept.jpg"});
    ::unlink(dir.at("gone.jpg").constData());
    ::unlink(dir.at("replaced.jpg").constData());
    ::unlink(dir.at("miniaturas/replaced.jpg.jpg").constData());
    // The name is the recorded one but the file is not, so the run can no longer take it for its
    // own thumbnail and must not delete it.
    dir.put("miniaturas/replaced.jpg.jpg", "the user's own file");

    dir.run({"kept.jpg"}); // off-page.jpg is still there, only not on this page
    const Snapshot files = snapshot(dir.at("miniaturas"));
    EXPECT_EQ(files.keys(),
              QList<QByteArray>({".galerix-thumbs", ".galerix-thumbs.lock", "kept.jpg.jpg",
                                 "off-page.jpg.jpg", "replaced.jpg.jpg"}));
    EXPECT_EQ(readBytes(dir.at("miniaturas/replaced.jpg.jpg")), "the user's own file");
    const QByteArray record = readBytes(dir.at("miniaturas/.galerix-thumbs"));
    EXPECT_FALSE(record.contains("gone.jpg"));
    // The replaced file stays on disk but its line goes: a line kept for it would go on claiming a
    // file that belongs to the user.
    EXPECT_FALSE(record.contains("replaced.jpg"));
    EXPECT_TRUE(record.contains("off-page.jpg"));
}

TEST(ThumbnailsTest, CancelKeepsAndRecordsFinishedThumbnailsAndLeavesNoTemporaryFile)
{
    ThumbRun dir;
    std::vector<QByteArray> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("p" + QByteArray::number(i) + ".jpg");
        dir.put(names.back(), jpeg(200, 150));
    }
    std::atomic_bool cancel{false};
    PictureWorkRequest request = dir.request();
    // With a single worker the pictures are done one after another in order, so it is certain that
    // p0 is the one finished when the cancel comes.
    request.jobs = 1;
    request.cancelled = [&cancel] { return cancel.load(); };
    qsizetype seen = 0;
    // Cancels from within the first progress call. The worker sees the flag before it takes up p1,
    // so the call does not come a second time and seen stays at 1.
    request.progress = [&](qsizetype done, qsizetype) {
        seen = done;
        cancel = true;
    };
    EXPECT_THROW(ThumbRun::run(request, names), Cancelled);
    EXPECT_EQ(seen, 1);
    // Although the run ended in an exception, p0's thumbnail is in the record and nothing else is
    // left over, neither a temporary file nor the journal.
    const Snapshot files = snapshot(dir.at("miniaturas"));
    EXPECT_EQ(files.keys(), QList<QByteArray>({".galerix-thumbs", ".galerix-thumbs.lock", "p0.jpg.jpg"}));
    EXPECT_TRUE(readBytes(dir.at("miniaturas/.galerix-thumbs")).contains("p0.jpg.jpg"));

    // The next run finishes the others and keeps the first as it was.
    request.cancelled = nullptr;
    // Both hooks may be empty. Left in place, this one would set the flag again.
    request.progress = nullptr;
    const PictureWorkResult result = ThumbRun::run(request, names);
    EXPECT_TRUE(result.problems.empty());
    const Snapshot after = snapshot(dir.at("miniaturas"));
    EXPECT_EQ(after.size(), 8); // the record, the lock and six thumbnails
    EXPECT_EQ(after["p0.jpg.jpg"], files["p0.jpg.jpg"]);
}

TEST(ThumbnailsTest, ProgressComesAndTheLastCallSaysAllIsDone)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(20, 20));
    dir.put("b.jpg", jpeg(20, 20));
    PictureWorkRequest request = dir.request();
    // Progress may be reported from the workers' threads, so the list is locked while a call is
    // added.
    std::mutex mutex;
    std::vector<std::pair<qsizetype, qsizetype>> calls;
    request.progress = [&](qsizetype done, qsizetype total) {
        std::lock_guard lock(mutex);
        calls.emplace_back(done, total);
    };
    ThumbRun::run(request, {"a.jpg", "b.jpg"});
    ASSERT_FALSE(calls.empty());
    // How many calls come is not fixed; only the final one is, with 2 of 2 done.
    EXPECT_EQ(calls.back(), std::make_pair(qsizetype(2), qsizetype(2)));
}

// The decode-memory budget counts on no more pictures at once than workers:
// the caller only waits, and the workers are never more than asked nor than
// the pictures.
TEST(ThumbnailsTest, PicturesAreReadOnlyByTheWorkersAskedFor)
{
    ThumbRun dir;
    std::vector<QByteArray> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("p" + QByteArray::number(i) + ".jpg");
        dir.put(names.back(), jpeg(20, 20));
    }
    const struct
    {
        int jobs;
        size_t pictures;
        // The smaller of jobs and pictures: 16 jobs for 2 pictures allow 2 threads. Zero jobs
        // leaves the number to the machine, bounded by its ideal thread count.
        size_t mostThreads;
    } cases[] = {{1, 8, 1}, {3, 8, 3}, {16, 2, 2}, {0, 8, size_t(QThread::idealThreadCount())}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jobs);
        // Reading facts alone and making thumbnails are both tried, as each has to keep to the
        // limit.
        for (const bool thumbnails : {false, true}) {
            PictureWorkRequest request = dir.request();
            request.thumbnails = thumbnails;
            request.jobs = c.jobs;
            std::mutex mutex;
            std::set<std::thread::id> threads;
            // The cancel hook serves as a probe: it is called on the threads that do the work, so
            // noting the caller's id collects them. Returning false lets the run go on to its end.
            request.cancelled = [&] {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                return false;
            };
            const std::vector<QByteArray> some(names.begin(), names.begin() + qsizetype(c.pictures));
            // Thumbnails made afresh: up-to-date ones need no picture read.
            QDir(QFile::decodeName(dir.at("miniaturas"))).removeRecursively();
            const PictureWorkResult result = ThumbRun::run(request, some);
            EXPECT_TRUE(result.problems.empty());
            EXPECT_TRUE(std::all_of(result.facts.begin(), result.facts.end(),
                                    [](const PictureFacts &facts) { return facts.width == 20; }));
            // Had the hook never been called, the two checks below would hold without showing
            // anything.
            EXPECT_FALSE(threads.empty());
            // At most, not exactly: with pictures this small one worker can finish several before
            // another has started.
            EXPECT_LE(threads.size(), c.mostThreads);
            // This is the thread that called run; it must not have worked on a picture itself, or
            // one more than the limit could be in memory at once.
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        }
    }
}

} // namespace

namespace {

// A CMYK JPEG carrying its profile, as print-ready files do.
QByteArray cmykJpeg(int width, int height)
{
    VipsImage *rgb = twoColours(width, height);
    VipsImage *cmyk = nullptr;
    // "cmyk" and "srgb" name profiles built into libvips. The transform attaches the output
    // profile to the image, and the save then embeds it in the JPEG.
    if (vips_icc_transform(rgb, &cmyk, "cmyk", "input_profile", "srgb", nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
    g_object_unref(rgb);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_jpegsave_buffer(cmyk, &buffer, &length, nullptr);
    // The encoded buffer does not depend on the image, which can go before takeBuffer looks at the
    // status.
    g_object_unref(cmyk);
    return takeBuffer(status, buffer, length);
}

TEST(ThumbnailsTest, APictureWithAColourProfileComesOutInSrgbWithoutIt)
{
    ThumbRun dir;
    const QByteArray picture = cmykJpeg(64, 64);
    // Without an embedded profile in the picture, finding none in the thumbnail would prove
    // nothing.
    ASSERT_TRUE(picture.contains("ICC_PROFILE"));
    dir.put("print.jpg", picture);
    const PictureWorkResult result = dir.run({"print.jpg"});
    ASSERT_TRUE(result.facts[0].hasThumb);
    const QByteArray bytes = thumbAt(dir, result.facts[0]);
    EXPECT_FALSE(bytes.contains("ICC_PROFILE"));
    const Loaded loaded = load(bytes);
    // Three bands show that the four inks were converted to red, green and blue, not merely
    // stripped of their profile.
    EXPECT_EQ(loaded.bands, 3);
    // Printing inks reach neither pure red nor pure blue: the hue is what must survive.
    const std::vector<double> top = loaded.at(32, 5), bottom = loaded.at(32, 58);
    // At 64 x 64 the picture is not shrunk, so row 5 lies well within the upper colour and row 58
    // within the lower. A lead of 100 tells red from blue without asking for exact values.
    EXPECT_GT(top[0], top[2] + 100);
    EXPECT_GT(bottom[2], bottom[0] + 100);
}

} // namespace
