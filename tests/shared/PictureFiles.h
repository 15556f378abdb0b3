/*
 * Paints small two-colour pictures in memory, encodes them with libvips, and decodes picture bytes
 * back into pixel values a test can compare. The encoders share one path: twoColours() makes the
 * image, a libvips saver fills a buffer, and takeBuffer() turns that into a QByteArray or throws.
 * Apart from these, whole files are read and written, and snapshot() maps a tree to inodes and
 * write times, so that comparing two of them shows which files were replaced or rewritten.
 */
#pragma once

#include "tests/shared/DirEntries.h"

#include <QByteArray>
#include <QFile>
#include <QMap>

#include <vips/vips.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>
#include <vector>

// Tiny pictures made with libvips at test time, and what tells what a run
// wrote. Tests that use them link libvips (PkgConfig::VIPS).
namespace galerix::test {

struct Rgb
{
    int r, g, b;
};

inline void ensureTestVips()
{
    // Initialised at the first call only; a failure is remembered, so later calls throw as well.
    static const bool ready = VIPS_INIT("thumbs_test") == 0;
    if (!ready)
        throw std::runtime_error("no libvips");
}

// An image whose top half is red and lower half blue, so that turning it shows.
inline VipsImage *twoColours(int width, int height, int bands = 3)
{
    ensureTestVips();
    // The zero fill leaves green at 0, so the loop only writes red, blue and, with 4 bands, alpha.
    QByteArray pixels(qsizetype(width) * height * bands, '\0');
    // An odd height gives the extra row to blue: of 5 rows, 2 are red and 3 blue. Alpha splits
    // left from right instead, opaque then transparent.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar *p = reinterpret_cast<uchar *>(pixels.data()) + (qsizetype(y) * width + x) * bands;
            p[0] = y < height / 2 ? 255 : 0;
            p[2] = y < height / 2 ? 0 : 255;
            if (bands == 4)
                p[3] = x < width / 2 ? 255 : 0;
        }
    }
    // libvips takes its own copy, as `pixels` is gone on return. The caller owns the image and
    // must unref it.
    VipsImage *image = vips_image_new_from_memory_copy(pixels.constData(), size_t(pixels.size()), width,
                                                       height, bands, VIPS_FORMAT_UCHAR);
    image->Type = VIPS_INTERPRETATION_sRGB;
    return image;
}

inline QByteArray takeBuffer(int status, void *buffer, size_t length)
{
    // On failure the libvips message is thrown and the buffer is not read; otherwise the bytes are
    // copied before the buffer goes back to GLib's allocator.
    if (status != 0)
        throw std::runtime_error(vips_error_buffer());
    QByteArray bytes(static_cast<const char *>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

struct JpegMeta
{
    // 0 writes no orientation tag; EXIF's own values run from 1 to 8.
    int orientation = 0;
    const char *original = nullptr; // exif-ifd2-DateTimeOriginal
    const char *dateTime = nullptr; // exif-ifd0-DateTime
};

inline QByteArray jpeg(int width, int height, JpegMeta meta = {})
{
    VipsImage *image = twoColours(width, height);
    if (meta.orientation)
        vips_image_set_int(image, VIPS_META_ORIENTATION, meta.orientation);
    if (meta.original)
        vips_image_set_string(image, "exif-ifd2-DateTimeOriginal", meta.original);
    if (meta.dateTime)
        vips_image_set_string(image, "exif-ifd0-DateTime", meta.dateTime);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_jpegsave_buffer(image, &buffer, &length, nullptr);
    // Released before takeBuffer(), which may throw and would otherwise leak the image.
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

inline QByteArray png(int width, int height, bool alpha)
{
    VipsImage *image = twoColours(width, height, alpha ? 4 : 3);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_pngsave_buffer(image, &buffer, &length, nullptr);
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

inline QByteArray gif(int width, int height)
{
    VipsImage *image = twoColours(width, height);
    void *buffer = nullptr;
    size_t length = 0;
    const int status = vips_gifsave_buffer(image, &buffer, &length, nullptr);
    g_object_unref(image);
    return takeBuffer(status, buffer, length);
}

struct Loaded
{
    int width = 0, height = 0, bands = 0;
    // Pixels lie row by row: with a width of 40, at(3, 2) is element 83. Keep x below width, or it
    // lands in a later row.
    std::vector<double> at(int x, int y) const { return pixels.at(qsizetype(y) * width + x); }
    std::vector<std::vector<double>> pixels;
};

// A picture as a viewer would show it, loaded from its bytes.
inline Loaded load(const QByteArray &bytes)
{
    ensureTestVips();
    VipsImage *image = vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "", nullptr);
    if (!image)
        throw std::runtime_error(vips_error_buffer());
    VipsImage *bytesImage = nullptr;
    // One byte a band is what the slicing below counts on: with 3 bands, pixel 2 is bytes 6 to 8.
    vips_cast_uchar(image, &bytesImage, nullptr);
    size_t size = 0;
    uchar *memory = static_cast<uchar *>(vips_image_write_to_memory(bytesImage, &size));
    Loaded loaded{image->Xsize, image->Ysize, image->Bands, {}};
    for (qsizetype i = 0; i < qsizetype(loaded.width) * loaded.height; ++i)
        loaded.pixels.emplace_back(memory + i * loaded.bands, memory + (i + 1) * loaded.bands);
    g_free(memory);
    g_object_unref(bytesImage);
    g_object_unref(image);
    return loaded;
}

inline QByteArray readBytes(const QByteArray &path)
{
    // A file that cannot be opened gives the same empty result as an empty one.
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Every file below a directory with its inode and last write, to tell what a run touched.
using Snapshot = QMap<QByteArray, std::pair<ino_t, qint64>>;
// Recurses with a growing prefix, so a nested file is keyed like "a/b.jpg". Directories get no
// entry of their own, and a link is recorded as itself, never entered.
inline void snapshotInto(const QByteArray &directory, const QByteArray &prefix, Snapshot &snapshot)
{
    forEachEntry(directory, [&](int dirFd, const QByteArray &name) {
        struct stat st;
        ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW);
        if (S_ISDIR(st.st_mode))
            snapshotInto(directory + '/' + name, prefix + name + '/', snapshot);
        else
            snapshot.insert(prefix + name,
                            {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    });
}
inline Snapshot snapshot(const QByteArray &directory)
{
    // Keys start below `directory`, so snapshots of two different folders can be compared.
    Snapshot result;
    snapshotInto(directory, {}, result);
    return result;
}

} // namespace galerix::test
