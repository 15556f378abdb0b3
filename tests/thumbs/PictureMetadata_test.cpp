/*
 * Checks two parsers of embedded metadata against bytes built by hand: one finds IPTC records
 * inside Photoshop resources, the other collects single numbers from the first directory of a
 * TIFF. The IPTC functions work on bytes in memory. The TIFF reader takes a descriptor, so
 * tiffWith builds the bytes, each test writes them to "p.tif", opens it and compares the hash that
 * readTiffNumbers fills.
 */
#include "thumbs/PictureMetadata.h"

#include "tests/shared/PictureFiles.h"
#include "tests/shared/PictureFixture.h"
#include "tests/thumbs/CaptionFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace galerix::test {
namespace {

// The first 14 bytes of the segment stand before its resources, so they are dropped where the
// function expects resources alone. A block that ends too early gives an empty result, not the
// part of the records that is left.
TEST(CaptionIptc, FindsTheRecordsAmongPhotoshopResources)
{
    const QByteArray records = iptcDataset(2, 120, "odd");
    const QByteArray segment = photoshopSegment(records);
    EXPECT_EQ(thumbs::iptcFromPhotoshop(QByteArrayView(segment).sliced(14)), records);
    EXPECT_EQ(thumbs::iptcFromPhotoshop(QByteArrayView(segment).sliced(14).chopped(3)), QByteArray()); // cut
    EXPECT_EQ(thumbs::iptcFromPhotoshop(QByteArray("8BIM\x03\xED\0\0\0\0\0\0", 12)), QByteArray()); // none
    // This resource claims 0xFFFFFFFF bytes in a block of 12, so its length has to be checked
    // before anything is taken from it.
    EXPECT_EQ(thumbs::iptcFromPhotoshop(QByteArray("8BIM\x04\x04\0\0\xFF\xFF\xFF\xFF", 12)), QByteArray());
    // As loaders hand the block back: the segment whole, its resources, or the records alone.
    EXPECT_EQ(thumbs::iptcFromLoaderBlock(segment), records);
    EXPECT_EQ(thumbs::iptcFromLoaderBlock(segment.sliced(14)), records);
    EXPECT_EQ(thumbs::iptcFromLoaderBlock(records), records);
}

// A TIFF whose first directory holds `entries` (tag, type, count, value),
// classic or big, in either byte order.
QByteArray tiffWith(bool little, bool big, const std::vector<std::array<quint64, 4>> &entries)
{
    QByteArray tiff;
    // Appends the low `size` bytes of a number in the chosen order: 42 in two bytes becomes 2A 00
    // little-endian and 00 2A big-endian.
    const auto put = [&](quint64 value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (little ? i : size - 1 - i);
            tiff.append(char((value >> shift) & 0xFF));
        }
    };
    tiff += little ? "II" : "MM";
    put(big ? 43 : 42, 2);
    if (big) {
        // The directory follows the header directly, so its offset is the header's own length: 2 +
        // 2 + 2 + 2 + 8 = 16 here, and 2 + 2 + 4 = 8 in the classic form.
        put(8, 2), put(0, 2), put(16, 8);
    } else {
        put(8, 4);
    }
    put(entries.size(), big ? 8 : 2);
    for (const auto &[tag, type, count, value] : entries) {
        put(tag, 2), put(type, 2), put(count, big ? 8 : 4);
        // A value fills its field from the start; a wider one is an offset.
        const int field = big ? 8 : 4, size = type == 3 ? 2 : type == 4 ? 4 : field;
        // A big-endian SHORT of 2 in a classic file becomes 00 02 00 00; written as four bytes it
        // would be 00 00 00 02 and read back as 0.
        put(value, size);
        tiff.append(QByteArray(field - size, '\0'));
    }
    // An offset of zero says that no further directory follows.
    put(0, big ? 8 : 4);
    return tiff;
}

TEST(TiffDirectory, ReadsSingleNumbersInEitherOrderAndWidth)
{
    const std::vector<std::array<quint64, 4>> entries = {
        {278, 4, 1, 300}, // RowsPerStrip, LONG
        {284, 3, 1, 2}, // PlanarConfiguration, SHORT
        {322, 3, 2, 64}, // two values: not a single number
        {282, 5, 1, 72}, // a RATIONAL: not read
    };
    const struct
    {
        const char *what;
        bool little, big;
    } cases[] = {{"classic, little-endian", true, false},
                 {"classic, big-endian", false, false},
                 {"big, little-endian", true, true},
                 {"big, big-endian", false, true}};
    PictureDir dir;
    for (const auto &c : cases) {
        writeBytes(dir.at("p.tif"), tiffWith(c.little, c.big, entries));
        const int fd = ::open(dir.at("p.tif").constData(), O_RDONLY | O_CLOEXEC);
        // A new hash for each layout, so numbers from the one before cannot hide a failed read.
        QHash<quint16, quint64> numbers;
        EXPECT_TRUE(thumbs::readTiffNumbers(fd, numbers)) << c.what;
        ::close(fd);
        EXPECT_EQ(numbers, (QHash<quint16, quint64>{{278, 300}, {284, 2}})) << c.what;
    }
    // A LONG8 in a big TIFF, beyond 32 bits.
    writeBytes(dir.at("p.tif"), tiffWith(true, true, {{323, 16, 1, quint64(5) << 32}}));
    const int fd = ::open(dir.at("p.tif").constData(), O_RDONLY | O_CLOEXEC);
    QHash<quint16, quint64> numbers;
    EXPECT_TRUE(thumbs::readTiffNumbers(fd, numbers));
    ::close(fd);
    EXPECT_EQ(numbers.value(323), quint64(5) << 32);
}

TEST(TiffDirectory, ADirectoryThatCannotBeReadGivesNone)
{
    QByteArray pastTheEnd = tiffWith(true, false, {{278, 4, 1, 300}});
    // Bytes 4 to 7 hold the offset in little-endian order, so byte 7 is the highest and 8 becomes
    // 0x7F000008.
    pastTheEnd[7] = '\x7F'; // the directory's offset, far beyond the file
    // A directory without entries counts as a failure too, not as an empty success. The big TIFF
    // is 72 bytes long and keeps 42 of them; its entries start at 24 and take 20 each, so not even
    // the first is whole. The last header has 6 of its 8 bytes.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"no entries", tiffWith(true, false, {}) + QByteArray(8, '\0')},
        {"directory past the end", pastTheEnd},
        {"entries cut short", tiffWith(false, true, {{278, 4, 1, 300}, {284, 3, 1, 2}}).chopped(30)},
        {"header cut short", QByteArray("II*\0\x08\0", 6)},
    };
    PictureDir dir;
    for (const auto &c : cases) {
        writeBytes(dir.at("p.tif"), c.bytes);
        const int fd = ::open(dir.at("p.tif").constData(), O_RDONLY | O_CLOEXEC);
        QHash<quint16, quint64> numbers;
        EXPECT_FALSE(thumbs::readTiffNumbers(fd, numbers)) << c.what;
        ::close(fd);
    }
}

} // namespace
} // namespace galerix::test
