#include "tests/gallery/BrowserView.h"
#include "tests/gallery/GalleryFolder.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

// Retakes the README's pictures of the gallery: a page over made-up
// landscapes with captions, and its viewer open.
//   gallery_screenshots <folder>   writes gallery-page.png and gallery-viewer.png
namespace galerix::test {
namespace {

std::vector<GalleryPicture> pleasantPictures()
{
    const auto picture = [](const char *name, QRgb top, QRgb bottom, QRgb sun, QRgb far, QRgb near, int width,
                            int height, const char *caption) {
        return GalleryPicture{QString::fromUtf8(name),
                              {QColor(top), QColor(bottom), QColor(sun), QColor(far), QColor(near)},
                              width,
                              height,
                              QString::fromUtf8(caption)};
    };
    return {
        picture("01-amanecer.jpg", 0xf6b26b, 0xfde6c4, 0xfff4d6, 0x8e7cc3, 0x5b4a8a, 1600, 1200,
                "Amanecer en la sierra de Gredos"),
        picture("02-mediodia.jpg", 0x3d85c6, 0xcfe2f3, 0xffffff, 0x6d9eeb, 0x1c4587, 1600, 1067,
                "Mediodía junto al embalse"),
        picture("03-campos.jpg", 0x6fa8dc, 0xd9ead3, 0xffe599, 0x93c47d, 0x38761d, 1200, 1600,
                "Campos de trigo camino de Ávila"),
        picture("04-atardecer.jpg", 0xcc4125, 0xf9cb9c, 0xffe599, 0x85200c, 0x4c1130, 1600, 1200,
                "Atardecer desde el mirador"),
        picture("05-niebla.jpg", 0x999999, 0xefefef, 0xffffff, 0xb7b7b7, 0x666666, 1600, 1067, ""),
        picture("06-noche.jpg", 0x073763, 0x3d85c6, 0xfff2cc, 0x0b5394, 0x20124d, 1600, 1200,
                "Luna llena sobre el pueblo"),
        picture("07-otono.jpg", 0xe69138, 0xfce5cd, 0xfff2cc, 0xb45f06, 0x783f04, 1200, 1600,
                "Hayedo en otoño"),
        picture("08-costa.jpg", 0x45818e, 0xd0e0e3, 0xffffff, 0x76a5af, 0x134f5c, 1600, 1067,
                "La costa en invierno, con marea baja"),
    };
}

bool save(BrowserView &browser, const QString &path)
{
    const QImage image = browser.grab();
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int takeScreenshots(const QString &folder)
{
    // Dates as the page's Spanish readers write them.
    qputenv("LC_ALL", "es_ES.UTF-8");
    const GalleryFolder gallery(pleasantPictures());
    BrowserView browser(QSize(1280, 800));
    if (!browser.load(gallery.pageUrl()))
        return 1;
    // The pictures in sight, loaded (the others wait lazily below).
    browser.waitFor(QStringLiteral("Array.prototype.every.call(document.images, function (img) {"
                                   "  return img.getBoundingClientRect().top > innerHeight"
                                   "    || (img.complete && img.naturalWidth > 0); })"));
    QTest::qWait(500); // the engine draws a moment after the page's state says it is done
    if (!save(browser, QDir(folder).filePath(QStringLiteral("gallery-page.png"))))
        return 1;

    browser.click(QStringLiteral("#galeria li:nth-child(4) a"));
    const bool shown
        = browser.waitFor(QStringLiteral("(function () {"
                                         "  var foto = document.querySelector('.visor-foto');"
                                         "  return foto.complete && foto.naturalWidth > 0"
                                         "    && getComputedStyle(foto).opacity === '1'"
                                         "    && getComputedStyle(document.getElementById('visor'))"
                                         "         .opacity === '1';"
                                         "})()"));
    QTest::qWait(500);
    if (!shown || !save(browser, QDir(folder).filePath(QStringLiteral("gallery-viewer.png"))))
        return 1;
    return 0;
}

} // namespace
} // namespace galerix::test

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return galerix::test::takeScreenshots(QString::fromLocal8Bit(argv[1]));
}
