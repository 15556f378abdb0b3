#pragma once

#include "tests/shared/PictureFiles.h"

#include <QByteArray>
#include <QtEndian>

#include <vips/vips.h>

// Pictures made to lie about themselves or to take a run down, byte by byte:
// what cameras, damaged disks and attackers write. Tests that use them link
// libvips (PkgConfig::VIPS).
namespace galerix::test {

// An EXIF block as a camera may write it: Orientation in IFD0 as `type`
// (EXIF's SHORT 3, LONG 4, ...; little-endian, inline), and DateTimeOriginal.
inline QByteArray exifBlock(quint16 type, quint32 orientation, const char *original = "2021:07:04 18:30:05")
{
    const auto le16 = [](QByteArray &to, quint16 v) { to.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto le32
        = [&](QByteArray &to, quint32 v) { le16(to, quint16(v & 0xFFFF)), le16(to, quint16(v >> 16)); };
    const auto entry = [&](QByteArray &to, quint16 tag, quint16 kind, quint32 count, quint32 value) {
        le16(to, tag), le16(to, kind), le32(to, count), le32(to, value);
    };
    constexpr quint32 Ifd0 = 8, ExifIfd = Ifd0 + 2 + 2 * 12 + 4, Text = ExifIfd + 2 + 12 + 4;
    QByteArray tiff("II*\0", 4);
    le32(tiff, Ifd0);
    le16(tiff, 2);
    const bool wide = type == 4 || type == 9; // LONG, SLONG
    const bool narrow = type == 1 || type == 6; // BYTE, SBYTE
    entry(tiff, 0x0112, type, 1, wide ? orientation : narrow ? (orientation & 0xFF) : (orientation & 0xFFFF));
    entry(tiff, 0x8769, 4, 1, ExifIfd);
    le32(tiff, 0);
    le16(tiff, 1);
    entry(tiff, 0x9003, 2, 20, Text);
    le32(tiff, 0);
    tiff.append(original, 19).append('\0');
    return QByteArray("Exif\0\0", 6) + tiff;
}

// A JPEG with no metadata of its own, for blocks put in by hand.
inline QByteArray bareJpeg(int width, int height)
{
    VipsImage *image = twoColours(width, height);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_jpegsave_buffer(image, &buffer, &length, "strip", TRUE, nullptr);
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

inline QByteArray jpegSegment(uchar marker, const QByteArray &body)
{
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
}

// `picture` with `inserted` right after its start, or right after its frame header.
inline QByteArray withSegment(const QByteArray &picture, const QByteArray &inserted, bool afterFrame)
{
    qsizetype at = 2;
    if (afterFrame) {
        const qsizetype frame = picture.indexOf(QByteArray("\xFF\xC0", 2));
        at = frame + 2 + ((uchar(picture[frame + 2]) << 8) | uchar(picture[frame + 3]));
    }
    return picture.left(at) + inserted + picture.mid(at);
}

// A GIF of 35 bytes whose one frame claims width x height pixels.
inline QByteArray gifClaiming(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&](quint16 value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    le16(width), le16(height);
    gif.append("\x80\x00\x00", 3); // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif.append(',');
    le16(0), le16(0), le16(width), le16(height);
    gif.append('\0');
    gif.append("\x02\x02\x4C\x01\x00;", 6); // a few codes of image data, then the end
    return gif;
}

// Noise, so that the picture's data and not its headers fill the file.
inline QByteArray noisyJpeg(int width, int height)
{
    ensureTestVips();
    VipsImage *noise = nullptr, *bytes = nullptr, *rgb = nullptr;
    vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 40.0, nullptr);
    vips_cast_uchar(noise, &bytes, nullptr);
    VipsImage *bands[] = {bytes, bytes, bytes};
    vips_bandjoin(bands, &rgb, 3, nullptr);
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_jpegsave_buffer(rgb, &buffer, &length, "strip", TRUE, nullptr);
    for (VipsImage *image : {noise, bytes, rgb})
        g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

inline qsizetype markerAt(const QByteArray &jpeg, char marker)
{
    return jpeg.indexOf(QByteArray("\xFF", 1) + marker);
}

// The first `percent` of `jpeg`, closed with an end marker as if it were whole.
inline QByteArray cutWithEndMarker(const QByteArray &jpeg, int percent)
{
    return jpeg.left(jpeg.size() * percent / 100) + "\xFF\xD9";
}

// The same picture written progressive.
inline QByteArray progressiveJpeg(const QByteArray &jpeg)
{
    VipsImage *image = vips_image_new_from_buffer(jpeg.constData(), size_t(jpeg.size()), "", nullptr);
    void *buffer = nullptr;
    size_t length = 0;
    const int status
        = vips_jpegsave_buffer(image, &buffer, &length, "interlace", TRUE, "strip", TRUE, nullptr);
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

// The headers of `jpeg` up to its first scan, its frame (baseline or
// progressive) claiming width x height, then the end marker: no data at all.
inline QByteArray headersOnly(QByteArray jpeg, quint16 width, quint16 height)
{
    qsizetype frame = markerAt(jpeg, char(0xC0));
    if (frame < 0)
        frame = markerAt(jpeg, char(0xC2));
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    const qsizetype scan = markerAt(jpeg, char(0xDA));
    const qsizetype scanHeader = 2 + qFromBigEndian<quint16>(jpeg.constData() + scan + 2);
    return jpeg.left(scan + scanHeader) + "\xFF\xD9";
}

} // namespace galerix::test
