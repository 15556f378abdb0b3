#include "thumbs/JpegHeader.h"
#include "thumbs/VipsPicture.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/PictureFixture.h"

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
        const char *what;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"plain", jpeg(64, 48)},
        {"dated", jpeg(64, 48, {0, "2021:07:04 18:30:05", "2022:01:01 00:00:00"})},
        {"only DateTime", jpeg(64, 48, {0, nullptr, "2019:12:31 23:59:59"})},
        {"blank date", jpeg(64, 48, {0, "0000:00:00 00:00:00", "2020:02:29 12:00:00"})},
        {"impossible date", jpeg(64, 48, {0, "2021:02:30 10:00:00", nullptr})},
        {"progressive", progressive(jpeg(40, 30, {6, "2020:01:02 03:04:05"}))},
    };
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.push_back({"orientation", jpeg(64, 48, {orientation, nullptr, nullptr})});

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
    const Facts turned = readWith(jpeg(64, 48, {6, nullptr, nullptr}), true);
    EXPECT_EQ(turned.facts.width, 48);
    EXPECT_EQ(turned.facts.height, 64);
}

TEST(JpegHeader, LeavesWhatIsNoPlainJpegToLibvips)
{
    const QByteArray whole = jpeg(64, 48, {0, "2021:07:04 18:30:05"});
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a picture"),
        png(10, 10, false),
        whole.left(40),                       // cut inside the EXIF block
        QByteArray("\xff\xd8\xff\xda\x00\x02", 6), // image data before any frame header
        QByteArray("\xff\xd8\xff\xe1\x00\x01", 6), // a length shorter than itself
        QByteArray("\xff\xd8\xff\xe1\xff\xff", 6), // a segment past the end of the file
    };
    for (const QByteArray &bytes : cases) {
        const Facts quick = readWith(bytes, true);
        EXPECT_FALSE(quick.read) << bytes.left(16).toHex().toStdString();
        EXPECT_FALSE(quick.facts.readable);
    }
    // Cut after the frame header: the header is whole, as for libvips.
    const Facts cut = readWith(whole.left(whole.size() / 2), true);
    EXPECT_TRUE(cut.read);
    EXPECT_EQ(cut.facts.width, 64);
}

TEST(JpegHeader, ReadsExifMoments)
{
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"2021:07:04 18:30:05", true},
        {"2021:07:04 18:30:05\0", true},
        {"2000:02:29 00:00:00", true},
        {"1900:02:29 00:00:00", false},
        {"0000:00:00 00:00:00", false},
        {"    :  :     :  :  ", false},
        {"2021:07:04 24:00:00", false},
        {"2021-07-04 18:30:05", false},
        {"2021:07:04", false},
    };
    for (const auto &c : cases) {
        PictureFacts facts;
        EXPECT_EQ(thumbs::setTakenFromExif(QByteArrayView(c.text, qstrlen(c.text)), facts), c.valid) << c.text;
        EXPECT_EQ(facts.hasTaken, c.valid) << c.text;
    }
}

} // namespace
} // namespace galerix::test
