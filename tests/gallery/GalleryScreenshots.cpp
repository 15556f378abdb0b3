/*
 * Builds two galleries of painted landscapes, shows them in browser views and saves three images
 * of what the views show. main() prepares the environment before Qt starts, and takeScreenshots()
 * then runs in a straight line: make a gallery, load its page, wait for its images, save. The
 * first view serves two shots, the page and then the viewer opened by a click; a second, taller
 * view serves the album's page. A failed load or save ends the run with status 1.
 */
#include "tests/gallery/BrowserView.h"
#include "tests/gallery/GalleryFolder.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <utility>
#include <vector>

// Retakes the README's pictures of the gallery: a page over made-up
// landscapes with captions, its viewer open, and an album's page of a set.
//   gallery_screenshots <folder>   writes gallery-page.png, gallery-viewer.png
//                                  and gallery-albums.png
namespace galerix::test {
namespace {

// Each colour is a plain 0xRRGGBB number: QColor's constructor from a QRgb ignores the alpha byte,
// so its absence does not make the landscape transparent. The text goes through fromUtf8 because
// captions hold accented letters, as in "Campos de trigo camino de Ávila".
GalleryPicture picture(const char *name, QRgb top, QRgb bottom, QRgb sun, QRgb far, QRgb near, int width,
                       int height, const char *caption)
{
    return GalleryPicture{QString::fromUtf8(name),
                          {QColor(top), QColor(bottom), QColor(sun), QColor(far), QColor(near)},
                          width,
                          height,
                          QString::fromUtf8(caption)};
}

// The sizes mix 1600x1200, 1600x1067 and the upright 1200x1600, and 05-niebla.jpg has an empty
// caption, so the page shows entries of unlike shapes, with and without words.
std::vector<GalleryPicture> pleasantPictures()
{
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

// A tree of travels for the page of an album: "castilla" holds three
// sub-albums, each with its title, and twelve pictures of its own, so that
// at ten entries a page it has two.
std::vector<GalleryPicture> travelPictures()
{
    // One set of colours that several pictures share, its fields in the order picture() takes
    // them. The constants of this type have to stay constexpr, because the static constexpr table
    // below is built from them.
    struct Look
    {
        QRgb top, bottom, sun, far, near;
    };
    // Named after what they show.
    constexpr Look Dawn{0xf6b26b, 0xfde6c4, 0xfff4d6, 0x8e7cc3, 0x5b4a8a};
    constexpr Look Noon{0x3d85c6, 0xcfe2f3, 0xffffff, 0x6d9eeb, 0x1c4587};
    constexpr Look Fields{0x6fa8dc, 0xd9ead3, 0xffe599, 0x93c47d, 0x38761d};
    constexpr Look Dusk{0xcc4125, 0xf9cb9c, 0xffe599, 0x85200c, 0x4c1130};
    constexpr Look Wheat{0x9fc5e8, 0xfff2cc, 0xfffbe6, 0xe0c068, 0xbf9000};
    constexpr Look Night{0x073763, 0x3d85c6, 0xfff2cc, 0x0b5394, 0x20124d};
    constexpr Look Autumn{0xe69138, 0xfce5cd, 0xfff2cc, 0xb45f06, 0x783f04};
    constexpr Look Lavender{0xb4a7d6, 0xf4e1f0, 0xfffaf0, 0x8e7cc3, 0x674ea7};
    constexpr Look Pines{0x76a5af, 0xe6f2ef, 0xffffff, 0x6aa84f, 0x274e13};
    constexpr Look Mist{0x999999, 0xefefef, 0xffffff, 0xb7b7b7, 0x666666};
    constexpr Look Sea{0x45818e, 0xd0e0e3, 0xffffff, 0x76a5af, 0x134f5c};
    constexpr Look Rose{0xe06666, 0xf4cccc, 0xfff2cc, 0xa64d79, 0x4c1130};
    struct Named
    {
        const char *name;
        Look look;
        const char *caption;
    };
    // The folders in the names make the albums. The 3 sub-albums of castilla and its 12 own
    // pictures are 15 entries, so at 10 a page the first page is full and the second holds 5.
    static constexpr Named named[] = {
        {"01-madrid.jpg", Dusk, "Los tejados de Madrid al caer la tarde"},
        {"02-toledo.jpg", Noon, "Toledo desde el mirador del Valle"},
        {"cantabrico/01-llanes.jpg", Sea, "Los cubos de la memoria, en Llanes"},
        {"cantabrico/02-playa.jpg", Noon, "Playa de Gulpiyuri"},
        {"castilla/duero/01-vinedos.jpg", Autumn, "Viñedos en septiembre"},
        {"castilla/duero/02-penafiel.jpg", Wheat, "El castillo de Peñafiel"},
        {"castilla/gredos/folder.jpg", Sea, "La laguna Grande"},
        {"castilla/gredos/01-almanzor.jpg", Dawn, "Subida al Almanzor"},
        {"castilla/gredos/02-circo.jpg", Pines, "El circo de Gredos"},
        {"castilla/segovia/01-acueducto.jpg", Rose, "El acueducto al amanecer"},
        {"castilla/segovia/02-alcazar.jpg", Fields, "El alcázar desde la alameda"},
        {"castilla/segovia/03-catedral.jpg", Mist, ""},
        {"castilla/01-avila.jpg", Dawn, "Las murallas de Ávila"},
        {"castilla/02-trigo.jpg", Wheat, "Campos de trigo en junio"},
        {"castilla/03-lavanda.jpg", Lavender, "Lavanda en flor cerca de Brihuega"},
        {"castilla/04-pinar.jpg", Pines, "Pinar de Valsaín"},
        {"castilla/05-niebla.jpg", Mist, "Niebla en el páramo"},
        {"castilla/06-salamanca.jpg", Rose, "La Plaza Mayor de Salamanca"},
        {"castilla/07-otono.jpg", Autumn, "Chopos en otoño junto al Tormes"},
        {"castilla/08-atardecer.jpg", Dusk, "Atardecer en Tierra de Campos"},
        {"castilla/09-noche.jpg", Night, "Noche de luna en La Alberca"},
        {"castilla/10-embalse.jpg", Noon, "El embalse del Burguillo"},
        {"castilla/11-amapolas.jpg", Fields, "Amapolas en la cuneta"},
        {"castilla/12-leon.jpg", Dawn, "La catedral de León"},
    };
    std::vector<GalleryPicture> pictures;
    int i = 0;
    for (const Named &one : named) {
        // Every fifth picture from the fourth on stands upright: i is 3, 8, 13, 18 and 23 over the
        // 24 entries. So castilla/02-trigo.jpg, at 13, is 900x1200 while its neighbours are
        // 1200x900. The counter moves on inside this expression, which must therefore run once per
        // picture.
        const bool tall = i++ % 5 == 3;
        pictures.push_back(picture(one.name, one.look.top, one.look.bottom, one.look.sun, one.look.far,
                                   one.look.near, tall ? 900 : 1200, tall ? 1200 : 900, one.caption));
    }
    return pictures;
}

// Every folder of travelPictures() gets its album.txt here, the title on the first line and the
// caption, if there is one, after it. The page size of 10 is what splits castilla in two and so
// gives its first page the "next" link that takeScreenshots() looks for.
GallerySetup travelSetup()
{
    const auto text = [](const char *name, const char *content) {
        return std::pair{QString::fromUtf8(name), QByteArray(content)};
    };
    return {
        {text("album.txt", "Viajes por la península\nEscapadas de fin de semana, de la sierra a la costa.\n"),
         text("cantabrico/album.txt", "Costa cantábrica\n"),
         text("castilla/album.txt",
              "Castilla y León\nSierras, pueblos de piedra y campos de cereal, de la "
              "primavera al otoño.\n"),
         text("castilla/duero/album.txt", "Ribera del Duero\n"),
         text("castilla/gredos/album.txt", "Sierra de Gredos\n"),
         text("castilla/segovia/album.txt", "Segovia\n")},
        {QStringLiteral("--page-size"), QStringLiteral("10")}};
}

// Waits until the pictures in sight have loaded (the others wait lazily
// below) and the engine has drawn them.
void waitForPictures(BrowserView &browser)
{
    // An image that failed to load is complete too, so naturalWidth has to be above 0 as well.
    // Images that start below the window are passed over, because a lazy one may not load until it
    // is scrolled near. A page without images passes at once, as every() is true of an empty list.
    browser.waitFor(QStringLiteral("Array.prototype.every.call(document.images, function (img) {"
                                   "  return img.getBoundingClientRect().top > innerHeight"
                                   "    || (img.complete && img.naturalWidth > 0); })"));
    QTest::qWait(500); // the engine draws a moment after the page's state says it is done
}

// The path's suffix picks the image format. QImage::save also returns false for a null image, so
// an empty grab ends in the same message as a path that cannot be written.
bool save(BrowserView &browser, const QString &path)
{
    const QImage image = browser.grab();
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Returns the exit status for main(): 0 once all three pictures are written, 1 at the first step
// that fails. Pictures saved before that step stay in the folder.
int takeScreenshots(const QString &folder)
{
    // Dates as the page's Spanish readers write them.
    qputenv("LC_ALL", "es_ES.UTF-8");
    // LC_ALL has to be set by now, since a child process takes over the environment as it stands
    // when it starts. Being declared before the view, the gallery is destroyed after it.
    const GalleryFolder gallery(
        pleasantPictures(),
        {{{QStringLiteral("album.txt"),
           QByteArray("Un año en la sierra\nExcursiones por Gredos y el valle del Tiétar, "
                      "del amanecer a la noche.\n")}},
         {}});
    BrowserView browser(QSize(1280, 800));
    if (!browser.load(gallery.pageUrl()))
        return 1;
    waitForPictures(browser);
    if (!save(browser, QDir(folder).filePath(QStringLiteral("gallery-page.png"))))
        return 1;

    browser.click(QStringLiteral("#galeria li:nth-child(4) a"));
    // During a transition getComputedStyle gives the value of the moment, so an opacity of '1' on
    // both the photo and the viewer means that a fade has ended. Without this the shot could catch
    // a half-transparent picture.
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

    // The first page of an album with sub-albums, its links up and on in sight.
    const GalleryFolder travels(travelPictures(), travelSetup());
    // The height matters to the check below: in a shorter window the page links may fall under its
    // lower edge.
    BrowserView albums(QSize(1280, 900));
    if (!albums.load(travels.url(QStringLiteral("castilla/index.html"))))
        return 1;
    waitForPictures(albums);
    // With an innerHeight of 900, a link whose lower edge is at 880 passes; one at 920 ends the
    // run before the picture is written.
    if (!albums
             .evaluate(QStringLiteral("document.querySelector('.paginas a[rel=next]').getBoundingClientRect()"
                                      ".bottom <= innerHeight"))
             .toBool()) {
        std::fprintf(stderr, "the album page's links are out of sight\n");
        return 1;
    }
    if (!save(albums, QDir(folder).filePath(QStringLiteral("gallery-albums.png"))))
        return 1;
    return 0;
}

} // namespace
} // namespace galerix::test

int main(int argc, char **argv)
{
    // The program's own name counts, so one folder makes argc 2. Status 2 tells a wrong call from
    // a failed shot, which gives 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Qt picks its platform plugin when the QApplication is made, so this has to come first. A
    // platform the caller has chosen is kept; unset and empty both become "offscreen", which needs
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine looks at this when it starts, so it is set before the first view exists.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt requires this attribute before the application object is made; the web engine draws
    // through shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return galerix::test::takeScreenshots(QString::fromLocal8Bit(argv[1]));
}
