// Pictures made to take a run down or to lie about themselves, through the
// whole program: each one is listed, named on standard error and left without
// facts, the page falls back to the picture itself, and the page is written.
#include "CliSupport.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"
#include "tests/shared/CraftedPictures.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/ProgramProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

using namespace galerix;
using namespace galerix::test;

namespace {

// Builds one PNG chunk: length, type, data, CRC. The length is big-endian and counts the data
// alone, not the type or the CRC.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    // The sum over the type is fed into the second call, so the CRC covers type and data as if
    // they were one run of bytes. The length stays out of it, as PNG requires.
    qToBigEndian(quint32(crc32(crc32(0, reinterpret_cast<const Bytef *>(type), 4),
                               reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
                 crc.data());
    return chunk + crc;
}

// The stream keeps its state between calls, so the pieces returned by successive calls on one
// stream join into one deflate stream.
QByteArray deflated(z_stream &stream, const QByteArray &in, int flush)
{
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = uInt(in.size());
    // A completely filled buffer may mean that more output is waiting, so deflate runs again with
    // the same flush value until it leaves room unused.
    do {
        char buffer[1 << 16];
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return out;
}

// A black PNG of one bit a pixel, width x height. After a full flush the
// compressor forgets everything, so one block of rows deflates to the same
// bytes each time: the picture costs one block to make, whatever its size.
QByteArray blackPng(quint32 width, quint32 height)
{
    // The height must be a multiple of this, since rows are added in whole blocks. For 100,000
    // rows the first block is followed by 99 repeats.
    constexpr quint32 BlockRows = 1000;
    // Each row: filter 0, then its pixels.
    const QByteArray block(qsizetype(1 + (width + 7) / 8) * BlockRows, '\0');
    z_stream stream{};
    // Negative window bits give raw deflate without zlib's header and checksum. Both are added by
    // hand below, because zlib sees two blocks while the finished data holds many more.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // A full flush also ends on a byte boundary, so the compressed pieces can be joined as plain
    // bytes. Finishing with no input gives the closing block that a decoder needs.
    const QByteArray first = deflated(stream, block, Z_FULL_FLUSH);
    const QByteArray repeated = deflated(stream, block, Z_FULL_FLUSH);
    const QByteArray last = deflated(stream, {}, Z_FINISH);
    deflateEnd(&stream);

    QByteArray data("\x78\xDA");
    data += first;
    // Calling adler32 with a null pointer yields the checksum's starting value. The sum is over
    // the uncompressed rows, not the deflated bytes.
    const uLong blockSum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(block.constData()),
                                   uInt(block.size()));
    uLong sum = blockSum;
    // The first block is already in, so counting starts at one block. The checksum of the joined
    // rows comes from the two sums and the second length, so the full 1,250,100,000 bytes of a
    // 100,000 x 100,000 picture are never built.
    for (quint32 rows = BlockRows; rows < height; rows += BlockRows) {
        data += repeated;
        sum = adler32_combine(sum, blockSum, z_off_t(block.size()));
    }
    data += last;
    QByteArray trailer(4, '\0');
    qToBigEndian(quint32(sum), trailer.data());
    data += trailer;

    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 1; // one bit a pixel; then 0s: grey, deflate, adaptive filters, not interlaced
    return QByteArray("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", header) + pngChunk("IDAT", data)
        + pngChunk("IEND", {});
}

// Each test puts pictures into web/Fotos, runs the program over the scheme stored by SetUp, and
// compares the page's entries, the error output and the thumbnails left on disk.
class HostilePicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir : {"home", "config", "web/Fotos"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(dir));
        Registry registry(path("config/galerix/registry.db"));
        const QString tags = layout::schemeKey(u"") + QStringLiteral("\\Tags");
        const QString defText = layout::schemeKey(u"") + QStringLiteral("\\DefText");
        const QString options = layout::schemeKey(u"") + QStringLiteral("\\Options");
        // H and F stand on lines of their own, and entries() finds the start and end of the list
        // by them.
        registry.writeString(tags, QStringLiteral("StartBody"), QStringLiteral("H"));
        registry.writeString(tags, QStringLiteral("EndBody"), QStringLiteral("F"));
        registry.writeString(tags, QStringLiteral("Group"), QStringLiteral("0"));
        registry.writeString(tags, QStringLiteral("MiddleThumbnail"), QString());
        registry.writeString(tags, QStringLiteral("PictureTypes"), QStringLiteral("gif jpg png"));
        // The bars keep the position of a missing fact visible: a picture without facts or
        // thumbnail reads "name||||link||". Both templates are the same, so the form does not
        // depend on which one an entry gets.
        const QString definition = QStringLiteral("$NAME|$WIDTH|$HEIGHT|$TAKEN|$THUMB|$TWIDTH|$THEIGHT");
        registry.writeString(defText, QStringLiteral("DefTextPairs"), definition);
        registry.writeString(defText, QStringLiteral("DefTextNones"), definition);
        registry.writeString(options, QStringLiteral("StartPath"), path("web/"));
        registry.writeString(options, QStringLiteral("StartPath2"), path("web/Fotos/"));
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    QByteArray picture(const QByteArray &name) const { return QFile::encodeName(path("web/Fotos/")) + name; }
    void put(const QByteArray &name, const QByteArray &bytes) const
    {
        galerix::test::writeBytes(picture(name), bytes);
    }

    // --jobs left at its default: one thread per core.
    int generate()
    {
        const ProcessResult result
            = runProgram(QStringLiteral(GALERIX_PROGRAM),
                         {QStringLiteral("--generate"), QStringLiteral("--output"), path("page.html")},
                         userEnvironment(path("home"), path("config")), m_dir.path(), 280000);
        m_error = result.error;
        return result.status;
    }

    // The page's entries, without its header and footer.
    QStringList entries() const
    {
        QStringList lines
            = QString::fromUtf8(galerix::test::readBytes(path("page.html"))).split(QStringLiteral("\r\n"));
        // This also drops the blank lines left by the empty MiddleThumbnail.
        lines.removeAll(QString());
        const qsizetype header = lines.indexOf(QStringLiteral("H"));
        // If neither marker is there, both searches give -1 and mid(0, -1) returns all the lines,
        // so a broken page shows up in the comparison.
        return lines.mid(header + 1, lines.lastIndexOf(QStringLiteral("F")) - header - 1);
    }

    QTemporaryDir m_dir;
    QByteArray m_error;
};

TEST_F(HostilePicturesTest, EachIsListedAndToldWithoutFactsAndThePageIsWritten)
{
    const QByteArray photo = noisyJpeg(600, 400);
    // Kept in the page's order, because the error lines are matched to these names by index.
    const QByteArray hostile[] = {"bomb-30000.gif",   "bomb-65535.gif", "cut-with-end.jpg",
                                  "headers-only.jpg", "matrix.jpg",     "zeros.jpg"};
    put("bomb-30000.gif", gifClaiming(30000, 30000));
    put("bomb-65535.gif", gifClaiming(65535, 65535));
    // The first three tenths of a real photo, closed with JPEG's end marker, so the file ends
    // properly although most of its data is gone.
    put("cut-with-end.jpg", photo.left(photo.size() * 3 / 10) + "\xFF\xD9");
    put("headers-only.jpg", headersOnly(photo, 65000, 65000));
    put("matrix.jpg", "2 2\n1 2\n3 4\n");
    const int zeros = ::open(picture("zeros.jpg").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The cast comes before the shift because 10 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::ftruncate(zeros, qint64(10) << 30), 0); // sparse: ten gigabytes that take no room
    ::close(zeros);
    put("fine.jpg", photo);
    // The claim is about 4.3 billion pixels from 35 bytes; 65535 is the largest side that GIF's
    // 16-bit fields can hold.
    ASSERT_EQ(gifClaiming(65535, 65535).size(), 35);

    ASSERT_EQ(generate(), 0) << m_error.toStdString();
    const QStringList page = entries();
    ASSERT_EQ(page.size(), 7) << page.join(u'\n').toStdString();
    // GIFs first, then JPEGs, each in name order.
    const QStringList expected = {QStringLiteral("bomb-30000.gif||||Fotos/bomb-30000.gif||"),
                                  QStringLiteral("bomb-65535.gif||||Fotos/bomb-65535.gif||"),
                                  QStringLiteral("cut-with-end.jpg||||Fotos/cut-with-end.jpg||"),
                                  QStringLiteral("fine.jpg|600|400||miniaturas/Fotos/fine.jpg.jpg|200|133"),
                                  QStringLiteral("headers-only.jpg||||Fotos/headers-only.jpg||"),
                                  QStringLiteral("matrix.jpg||||Fotos/matrix.jpg||"),
                                  QStringLiteral("zeros.jpg||||Fotos/zeros.jpg||")};
    // The sound photo shows that its neighbours do not spoil it: 600 x 400 shrunk to 200 wide
    // gives 133.3 rows, written as 133.
    EXPECT_EQ(page.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    const QStringList told = QString::fromUtf8(m_error).split(u'\n', Qt::SkipEmptyParts);
    // One line for each of the six bad pictures, and none for fine.jpg.
    ASSERT_EQ(told.size(), 6) << m_error.toStdString();
    for (qsizetype i = 0; i < told.size(); ++i) {
        EXPECT_THAT(told[i].toStdString(), ::testing::StartsWith("galerix: "));
        EXPECT_THAT(told[i].toStdString(), ::testing::HasSubstr("'" + hostile[i].toStdString() + "'"));
    }
    // Listing the whole folder also catches half-made thumbnails left behind by the failures.
    const QStringList thumbnails = QDir(path("web/miniaturas/Fotos")).entryList(QDir::Files);
    EXPECT_EQ(thumbnails, QStringList{QStringLiteral("fine.jpg.jpg")});
}

// 100,000 x 100,000 pixels is ten gigapixels, yet read a few rows at a time.
TEST_F(HostilePicturesTest, AHugePngThatShrinksWhileLoadingStillGetsItsThumbnail)
{
    const QByteArray huge = blackPng(100000, 100000);
    // Under 2 MiB of file stands for about 1.25 GB of unpacked rows.
    EXPECT_LT(huge.size(), 2 << 20);
    put("huge.png", huge);
    ASSERT_EQ(generate(), 0) << m_error.toStdString();
    EXPECT_TRUE(m_error.isEmpty()) << m_error.toStdString();
    EXPECT_EQ(entries().join(u'\n').toStdString(),
              "huge.png|100000|100000||miniaturas/Fotos/huge.png.jpg|200|200");
    const Loaded thumbnail
        = load(galerix::test::readBytes(QFile::encodeName(path("web/miniaturas/Fotos/huge.png.jpg"))));
    EXPECT_EQ(thumbnail.width, 200);
    // A zero bit is black in one-bit grey, so the middle of the thumbnail must be black too.
    EXPECT_EQ(thumbnail.at(100, 100)[0], 0);
}

} // namespace
