#include "thumbs/JpegHeader.h"

#include "tests/shared/CraftedPictures.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/PictureFixture.h"
#include "thumbs/VipsPicture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace galerix::test {
namespace {

struct Facts
{
    bool read = false;
    PictureFacts facts;
};

// The facts of a file as the quick JPEG reader gives them, or as libvips
// alone gives them (a name without an extension keeps the quick reader out).
Facts readWith(const QByteArray &bytes, bool quick)
{
    static PictureDir dir;
    writeBytes(dir.at("picture"), bytes);
    const int fd = ::open(dir.at("picture").constData(), O_RDONLY | O_CLOEXEC);
    Facts result;
    result.read = quick ? thumbs::readJpegHeader(fd, result.facts)
                        : thumbs::readHeader(fd, QByteArrayView("picture"), result.facts);
    ::close(fd);
    return result;
}

// The same picture and metadata, written progressive.
QByteArray progressive(const QByteArray &bytes)
{
    ensureTestVips();
    VipsImage *image = vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_jpegsave_buffer(image, &buffer, &length, "interlace", TRUE, nullptr);
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

TEST(JpegHeader, GivesWhatLibvipsGives)
{
    struct Case
    {
        std::string what;
        QByteArray bytes;
    };
    const QByteArray plain = bareJpeg(60, 40);
    std::vector<Case> cases = {
        {"plain", jpeg(64, 48)},
        {"dated", jpeg(64, 48, {0, "2021:07:04 18:30:05", "2022:01:01 00:00:00"})},
        {"only DateTime", jpeg(64, 48, {0, nullptr, "2019:12:31 23:59:59"})},
        {"blank date", jpeg(64, 48, {0, "0000:00:00 00:00:00", "2020:02:29 12:00:00"})},
        {"impossible date", jpeg(64, 48, {0, "2021:02:30 10:00:00", nullptr})},
        {"progressive", progressive(jpeg(40, 30, {6, "2020:01:02 03:04:05"}))},
        {"EXIF after the frame header", withSegment(plain, jpegSegment(0xE1, exifBlock(3, 6)), true)},
        // Only the first block that says "Exif" counts, even one libexif cannot read.
        {"two EXIF blocks",
         withSegment(plain, jpegSegment(0xE1, "Exif\0\0garbage") + jpegSegment(0xE1, exifBlock(3, 6)),
                     false)},
        {"EXIF without its two zeros",
         withSegment(plain, jpegSegment(0xE1, "Exif" + exifBlock(3, 6).mid(6)), false)},
    };
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.push_back(
            {"orientation " + std::to_string(orientation), jpeg(64, 48, {orientation, nullptr, nullptr})});
    // BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG; in range, out of it, negative, beyond 16 bits.
    for (quint16 type : {1, 3, 4, 6, 8, 9}) {
        for (quint32 orientation : {6u, 9u, 0xFFFFFFFAu, 0x10006u})
            cases.push_back(
                {"orientation " + std::to_string(orientation) + " of EXIF type " + std::to_string(type),
                 withSegment(plain, jpegSegment(0xE1, exifBlock(type, orientation)), false)});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Facts quick = readWith(c.bytes, true);
        const Facts vips = readWith(c.bytes, false);
        ASSERT_TRUE(quick.read);
        ASSERT_TRUE(vips.read);
        EXPECT_EQ(quick.facts.width, vips.facts.width);
        EXPECT_EQ(quick.facts.height, vips.facts.height);
        EXPECT_EQ(quick.facts.hasTaken, vips.facts.hasTaken);
        EXPECT_EQ(quick.facts.takenDate, vips.facts.takenDate);
        EXPECT_EQ(quick.facts.takenTime, vips.facts.takenTime);
    }
    // The fixtures do turn the picture: libvips' answer is no default.
    for (const QByteArray &turned : {withSegment(plain, jpegSegment(0xE1, exifBlock(3, 6)), false),
                                     withSegment(plain, jpegSegment(0xE1, exifBlock(4, 6)), false),
                                     withSegment(plain, jpegSegment(0xE1, exifBlock(3, 6)), true)}) {
        const Facts vips = readWith(turned, false);
        EXPECT_LT(vips.facts.width, vips.facts.height);
        EXPECT_TRUE(vips.facts.hasTaken);
    }
}

TEST(JpegHeader, LeavesWhatIsNoPlainJpegToLibvips)
{
    const QByteArray whole = jpeg(64, 48, {0, "2021:07:04 18:30:05"});
    const QByteArray plain = bareJpeg(60, 40);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a picture"),
        png(10, 10, false),
        whole.left(40), // cut inside the EXIF block
        whole.left(whole.indexOf("\xFF\xDA")), // cut before the first scan
        QByteArray("\xff\xd8\xff\xda\x00\x02", 6), // image data before any frame header
        QByteArray("\xff\xd8\xff\xe1\x00\x01", 6), // a length shorter than itself
        QByteArray("\xff\xd8\xff\xe1\xff\xff", 6), // a segment past the end of the file
        // Orientation as text or as a fraction: libvips reads those its own way.
        withSegment(plain, jpegSegment(0xE1, exifBlock(2, 0x36)), false),
        withSegment(plain, jpegSegment(0xE1, exifBlock(5, 6)), false),
    };
    for (const QByteArray &bytes : cases) {
        const Facts quick = readWith(bytes, true);
        EXPECT_FALSE(quick.read) << bytes.left(16).toHex().toStdString();
        EXPECT_FALSE(quick.facts.readable);
    }
    // Cut inside the first scan: the headers are whole, as for libvips.
    const Facts cut = readWith(whole.left(whole.indexOf("\xFF\xDA") + 20), true);
    EXPECT_TRUE(cut.read);
    EXPECT_EQ(cut.facts.width, 64);
}

TEST(JpegHeader, ReadHeaderGivesLibvipsAnswerWhenTheQuickReaderCannotBeSure)
{
    const QByteArray plain = bareJpeg(60, 40);
    for (quint16 type : {2, 5, 7, 10}) { // ASCII, RATIONAL, UNDEFINED, SRATIONAL
        SCOPED_TRACE(type);
        const QByteArray bytes = withSegment(plain, jpegSegment(0xE1, exifBlock(type, 0x36)), false);
        static PictureDir dir;
        writeBytes(dir.at("picture.jpg"), bytes);
        const int fd = ::open(dir.at("picture.jpg").constData(), O_RDONLY | O_CLOEXEC);
        PictureFacts facts;
        EXPECT_TRUE(thumbs::readHeader(fd, QByteArrayView("picture.jpg"), facts));
        ::close(fd);
        const Facts vips = readWith(bytes, false);
        EXPECT_EQ(facts.width, vips.facts.width);
        EXPECT_EQ(facts.height, vips.facts.height);
        EXPECT_EQ(facts.hasTaken, vips.facts.hasTaken);
    }
}

TEST(JpegHeader, ReadsExifMoments)
{
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"2021:07:04 18:30:05", true},  {"2021:07:04 18:30:05\0", true}, {"2000:02:29 00:00:00", true},
        {"1900:02:29 00:00:00", false}, {"0000:00:00 00:00:00", false},  {"    :  :     :  :  ", false},
        {"2021:07:04 24:00:00", false}, {"2021-07-04 18:30:05", false},  {"2021:07:04", false},
    };
    for (const auto &c : cases) {
        PictureFacts facts;
        EXPECT_EQ(thumbs::setTakenFromExif(QByteArrayView(c.text, qstrlen(c.text)), facts), c.valid)
            << c.text;
        EXPECT_EQ(facts.hasTaken, c.valid) << c.text;
    }
}

} // namespace
} // namespace galerix::test
