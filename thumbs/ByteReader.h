#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <cstring>

namespace galerix::thumbs {

// Numbers stored in a picture's headers, read in their byte order. Every
// read is bounded: a number not wholly within the bytes reads as 0, so a
// walk over damaged headers never reads past them; what must tell a short
// block from a zero asks fits() first.
class ByteReader
{
public:
    enum class Order { BigEndian, LittleEndian };

    constexpr explicit ByteReader(QByteArrayView bytes, Order order = Order::BigEndian)
        : m_bytes(bytes)
        , m_order(order)
    {
    }

    // Whether [at, at + size) lies within the bytes.
    constexpr bool fits(qsizetype at, qsizetype size) const
    {
        return at >= 0 && size >= 0 && at <= m_bytes.size() && size <= m_bytes.size() - at;
    }

    quint8 u8(qsizetype at) const { return fits(at, 1) ? quint8(m_bytes[at]) : 0; }
    quint16 u16(qsizetype at) const { return read<quint16>(at); }
    quint32 u32(qsizetype at) const { return read<quint32>(at); }
    quint64 u64(qsizetype at) const { return read<quint64>(at); }

    // A number of `size` bytes (1 to 8), as IPTC's extended lengths and
    // TIFF's values of several widths are stored.
    quint64 number(qsizetype at, qsizetype size) const
    {
        if (size < 1 || size > 8 || !fits(at, size))
            return 0;
        // Zeros on the most significant side widen it to 64 bits.
        uchar wide[8] = {};
        const bool big = m_order == Order::BigEndian;
        std::memcpy(wide + (big ? 8 - size : 0), m_bytes.data() + at, size_t(size));
        return big ? qFromBigEndian<quint64>(wide) : qFromLittleEndian<quint64>(wide);
    }

private:
    template<typename T> T read(qsizetype at) const
    {
        if (!fits(at, qsizetype(sizeof(T))))
            return 0;
        const char *from = m_bytes.data() + at;
        return m_order == Order::BigEndian ? qFromBigEndian<T>(from) : qFromLittleEndian<T>(from);
    }

    QByteArrayView m_bytes;
    Order m_order;
};

} // namespace galerix::thumbs
