#pragma once

#include "tests/shared/ProgramProcess.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <utility>
#include <vector>

// A folder of pictures turned into a page by the real program with the
// scheme "Galería", as a user would: its own home and store, the scheme
// imported from dist/galeria.reg, then --generate.
namespace galerix::test {

// A made-up landscape: a sky, a sun and two rows of hills, so that pages and
// their screenshots show something a person would keep.
struct Landscape
{
    QColor skyTop, skyBottom, sun, farHills, nearHills;
};

inline QImage paintLandscape(const Landscape &colours, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, colours.skyTop);
    sky.setColorAt(1, colours.skyBottom);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.sun);
    painter.drawEllipse(QPointF(width * 0.68, height * 0.38), height * 0.11, height * 0.11);
    const auto hills = [&](const QColor &colour, double base, double swing, double phase) {
        QPainterPath path(QPointF(0, height));
        constexpr int Steps = 48;
        for (int step = 0; step <= Steps; ++step) {
            const double x = double(width) * step / Steps;
            path.lineTo(x, height * (base + swing * std::sin(phase + 6.0 * x / width)));
        }
        path.lineTo(width, height);
        path.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(path);
    };
    hills(colours.farHills, 0.62, 0.05, 0.8);
    hills(colours.nearHills, 0.78, 0.06, 2.6);
    return image;
}

// One picture of the folder: its name (a path below the folder for one in a
// subfolder), its look and size, the text file beside it when it has a
// caption; `damaged` cuts the file short.
struct GalleryPicture
{
    QString name;
    Landscape look;
    int width = 640;
    int height = 480;
    QString caption; // none when empty
    bool damaged = false;
};

// What a folder holds beside its pictures, and how the program runs over it.
struct GallerySetup
{
    // Other files below the folder, by their paths there: an album's "album.txt".
    std::vector<std::pair<QString, QByteArray>> files;
    // After the scheme's own: "--page-size 4" stands in for its PageSize.
    QStringList arguments;
};

class GalleryFolder
{
public:
    explicit GalleryFolder(const std::vector<GalleryPicture> &pictures, const GallerySetup &setup = {})
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("fotos"))
            || !QDir(m_dir.path()).mkpath(QStringLiteral("home/config"))) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        // A minute apart in the given order: the order by date taken falls
        // back on the last change for pictures without a date.
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            writePicture(pictures[i], first.addSecs(60 * qint64(i)));
        for (const auto &[name, bytes] : setup.files)
            writeFile(name, bytes);
        generate(setup.arguments);
    }

    QString pictures() const { return m_dir.filePath(QStringLiteral("fotos")); }
    QString page() const { return m_dir.filePath(QStringLiteral("fotos/index.html")); }
    QUrl pageUrl() const { return QUrl::fromLocalFile(page()); }
    QUrl pictureUrl(const QString &name) const { return QUrl::fromLocalFile(pictures() + u'/' + name); }
    // A file below the folder, by its path there.
    QString path(const QString &relative) const { return pictures() + u'/' + relative; }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    QByteArray pageText() const
    {
        QFile file(page());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    const ProcessResult &generation() const { return m_generation; }

private:
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        ASSERT_TRUE(QFileInfo(file).dir().mkpath(QStringLiteral(".")));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) << file.toStdString();
    }

    void writePicture(const GalleryPicture &picture, const QDateTime &changed)
    {
        const QString path = this->path(picture.name);
        ASSERT_TRUE(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
        const QImage image = paintLandscape(picture.look, picture.width, picture.height);
        if (picture.damaged) {
            QByteArray bytes;
            {
                QFile whole(path);
                ASSERT_TRUE(image.save(path));
                ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
                bytes = whole.readAll();
            }
            QFile cut(path);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(bytes.left(40)); // its signature and the start of its header
        } else {
            ASSERT_TRUE(image.save(path, nullptr, 90)) << path.toStdString();
        }
        {
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadWrite));
            ASSERT_TRUE(written.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        if (!picture.caption.isEmpty()) {
            QFile text(path + QStringLiteral(".txt"));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write(picture.caption.toUtf8());
        }
    }

    void generate(const QStringList &arguments)
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QProcessEnvironment environment
            = userEnvironment(home, m_dir.filePath(QStringLiteral("home/config")));
        const ProcessResult imported = runProgram(
            QStringLiteral(GALERIX_PROGRAM),
            {QStringLiteral("--import"), QStringLiteral(GALERIX_GALLERY_REG)}, environment, home);
        ASSERT_EQ(imported.status, 0) << imported.error.toStdString();
        const QStringList generate{QStringLiteral("--generate"),
                                   QStringLiteral("--scheme"),
                                   QStringLiteral("Galería"),
                                   QStringLiteral("--base"),
                                   pictures(),
                                   QStringLiteral("--examine"),
                                   pictures(),
                                   QStringLiteral("--output"),
                                   page()};
        m_generation = runProgram(QStringLiteral(GALERIX_PROGRAM), generate + arguments, environment, home);
        ASSERT_EQ(m_generation.status, 0) << m_generation.error.toStdString();
    }

    QTemporaryDir m_dir;
    ProcessResult m_generation;
};

// The folder the tests share: a caption from a text file, one made of the
// characters HTML escapes, a picture without caption, a damaged one and a PNG.
// The same order by name and by type (the JPEGs, then the PNGs), and none
// with a date taken.
inline const std::vector<GalleryPicture> &testPictures()
{
    static const std::vector<GalleryPicture> pictures{
        {QStringLiteral("01-amanecer.jpg"),
         {QColor(0xf6b26b), QColor(0xfde6c4), QColor(0xfff4d6), QColor(0x8e7cc3), QColor(0x5b4a8a)},
         640,
         480,
         QStringLiteral("Amanecer en la sierra")},
        {QStringLiteral("02-puerto.jpg"),
         {QColor(0x3d85c6), QColor(0xcfe2f3), QColor(0xffffff), QColor(0x6d9eeb), QColor(0x1c4587)},
         900,
         1200, // taller than the browser's window
         QStringLiteral("Barcos <b>&\"' en el puerto")},
        {QStringLiteral("03-campo.jpg"),
         {QColor(0x6fa8dc), QColor(0xd9ead3), QColor(0xffe599), QColor(0x93c47d), QColor(0x38761d)},
         600,
         400,
         {}},
        {QStringLiteral("04-roto.png"),
         {QColor(0x999999), QColor(0xcccccc), QColor(0xffffff), QColor(0x666666), QColor(0x333333)},
         640,
         480,
         {},
         true},
        {QStringLiteral("05-lago.png"),
         {QColor(0x45818e), QColor(0xd0e0e3), QColor(0xffffff), QColor(0x76a5af), QColor(0x134f5c)},
         500,
         500,
         QStringLiteral("El lago")},
    };
    return pictures;
}

} // namespace galerix::test
