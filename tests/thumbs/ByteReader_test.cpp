/*
 * Pins down how numbers are read from a run of bytes: in the order chosen, and as 0 whenever a
 * requested byte lies outside it. A table covers the reads, then fits() is asked about the same
 * limits directly.
 */
#include "thumbs/ByteReader.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <limits>

namespace galerix::test {
namespace {

using thumbs::ByteReader;

TEST(ByteReader, ReadsEitherOrderWithinItsBytesOnly)
{
    // Each byte holds its position plus one, so an expected value shows which bytes were read and
    // in what order.
    const QByteArray nine("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    // `big` names no order, so its cases also check the default.
    const ByteReader big(nine), little(nine, ByteReader::Order::LittleEndian), none(QByteArrayView{});
    // Adding even a small width to this offset would overflow qsizetype.
    constexpr qsizetype Far = std::numeric_limits<qsizetype>::max();
    const struct
    {
        const char *what;
        quint64 read, expected;
    } cases[] = {
        {"u16 big", big.u16(0), 0x0102},
        {"u16 little", little.u16(0), 0x0201},
        {"u32 big", big.u32(5), 0x06070809},
        {"u32 little", little.u32(5), 0x09080706},
        {"u64 up to the last byte", big.u64(1), 0x0203040506070809},
        {"u64 little", little.u64(0), 0x0807060504030201},
        {"3 bytes big", big.number(6, 3), 0x070809},
        {"3 bytes little", little.number(6, 3), 0x090807},
        {"u8 at the last byte", big.u8(8), 0x09},
        {"u8 past the end", big.u8(9), 0},
        {"u16 over the end", big.u16(8), 0},
        {"u32 over the end", little.u32(6), 0},
        {"u64 over the end", big.u64(2), 0},
        {"number over the end", big.number(7, 3), 0},
        {"number of no bytes", big.number(0, 0), 0},
        {"number wider than 64 bits", big.number(0, 9), 0},
        {"a negative offset", big.u16(-1), 0},
        {"an offset that overflows", big.u32(Far), 0},
        {"no bytes at all", none.u8(0), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.read, c.expected) << c.what;
    EXPECT_TRUE(big.fits(0, 9));
    // No bytes at offset 9 still fit, since they end exactly where the data does.
    EXPECT_TRUE(big.fits(9, 0));
    EXPECT_FALSE(big.fits(1, 9));
    EXPECT_FALSE(big.fits(Far, 2));
    EXPECT_FALSE(big.fits(2, Far));
}

} // namespace
} // namespace galerix::test
