/*
 * Writes whole pages from templates set up in code, over folders filled with known files, and
 * holds each against a stored file. Template functions give the scheme, fill functions give the
 * folder, pageOf joins the two, and compareWithGolden checks or records the result. Clock, locale,
 * time zone and file times are all fixed, since a change in one of them could alter the bytes of a
 * page.
 */
#include "generator/OutputLines.h"
#include "generator/PageGenerator.h"
#include "generator/TemplateSet.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/PictureFixture.h"
#include "tests/shared/TimeZone.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

// Pages of schemes that use none of the gallery's keys and settings, against
// the pages an earlier Galerix wrote for them byte for byte (GOLDEN_DIR).
// GALERIX_RECORD_GOLDEN=1 writes the files instead of comparing: only ever
// with a build of the code they are to stand for.
namespace galerix {
namespace {

using test::PictureDir;

// This is 12:26:40 UTC, which is 14:26:40 in Madrid, where summer time is in force on that day.
constexpr std::time_t Noon = 1'600'000'000; // 13 September 2020

TemplateSet plainList()
{
    TemplateSet t;
    t.StartBody = QStringLiteral("<html><body>\r\n<p>Generada el $DATE a las $TIME</p>");
    t.EndBody = QStringLiteral("<p>$DATE $TIME</p>\r\n</body></html>");
    t.Group = 1;
    t.DefTextPairs = QStringLiteral("<a href=\"$FILE\" alt=\"$FILE $SIZE bytes\">$FILE</a>");
    // Both defaults hold the same text, so the page does not depend on which of them an entry
    // uses.
    t.DefTextNones = t.DefTextPairs;
    return t;
}

TemplateSet alternatingGroups()
{
    // The two row classes and the two entry texts differ, so the page itself shows which template
    // was used where.
    TemplateSet t;
    t.StartBody = QStringLiteral("<table>");
    t.EndBody = QStringLiteral("</table>");
    t.StartGroup1 = QStringLiteral("<tr class=\"uno\">");
    t.EndGroup1 = QStringLiteral("</tr>");
    t.StartGroup2 = QStringLiteral("<tr class=\"dos\">");
    t.EndGroup2 = QStringLiteral("</tr>");
    t.MiddleThumbnail = QStringLiteral("<!-- entre -->");
    t.Group = 2;
    t.DefTextPairs = QStringLiteral("<td>$NUMB: $NAME ($KSIZE KiB, $TIME)</td>");
    // "$CAPTIO" is one letter short of the "$CAPTION" used in setKeysWithoutSetTemplates, so the
    // stored page also pins what becomes of a near miss.
    t.DefTextNones
        = QStringLiteral("<td class=\"n\">$NUMB: <a href=\"$FILE\">$NAME</a> $SIZE $CAPTIO $AL $KIN</td>");
    t.PictureTypes = QStringLiteral("jpg gif png");
    return t;
}

TemplateSet pictureKeys()
{
    TemplateSet t;
    t.StartBody = QStringLiteral("<div>");
    t.EndBody = QStringLiteral("</div>");
    t.Group = 0;
    t.DefTextPairs = QStringLiteral("<img src=\"$THUMB\" width=\"$TWIDTH\" height=\"$THEIGHT\" alt=\"$NAME\" "
                                    "title=\"$WIDTH x $HEIGHT, $TAKEN\">");
    t.DefTextNones = QStringLiteral("<a href=\"$FILE\">$NUMB $NAME $TIME $WIDTH $HEIGHT $TAKEN</a>");
    // Of the pictures in fillPictures only the 64 x 32 one has a side longer than 48; the 30 x 40,
    // 20 x 20 and 16 x 8 ones fit within it.
    t.ThumbSize = 48;
    t.ThumbFolder = QStringLiteral("mini/pequeñas");
    t.PictureTypes = QStringLiteral("gif jpg png webp");
    return t;
}

// A header and footer that name the keys of a set, in a scheme that carries
// none of its templates: they stay as typed.
TemplateSet setKeysWithoutSetTemplates()
{
    TemplateSet t = plainList();
    t.StartBody = QStringLiteral(
        "<html><head><title>$TITLE</title></head><body>\r\n$UP<h1>$TITLE</h1><p>$CAPTION</p>");
    t.EndBody = QStringLiteral("<p>$PREV $PAGE/$LASTPAGE $NEXT</p>\r\n</body></html>");
    // Emptied by hand, so the case holds whatever a fresh TemplateSet contains.
    t.DefTextAlbum.clear();
    t.LinkUp.clear();
    t.LinkPrev.clear();
    t.LinkNext.clear();
    return t;
}

// Names that try every escape, in sparse files of fixed sizes and times.
void fillNames(const PictureDir &dir)
{
    // The sizes try the rounding of $KSIZE: 2048 bytes are exactly 2 KiB, 1500 are not a whole
    // number, and 0 is an empty file. "a10" beside "a2" makes the sort order of numbers visible,
    // and Noon - 86400 falls on the day before.
    const struct
    {
        const char *name;
        qint64 size;
        std::time_t time;
    } files[] = {
        {"b.gif", 2048, Noon},       {"a10.jpg", 1500, Noon + 60},
        {"a2.JPG", 10, Noon + 3600}, {"foto ñ.jpeg", 123456, Noon - 86400},
        {"x<y>&'\".jpg", 1, Noon},   {"r\xff\xfe.jpg", 7, Noon},
        {"100%#?.gif", 0, Noon},     {"línea\nnueva.jpg", 3, Noon},
        {"c.png", 99, Noon},         {".oculta.jpg", 1, Noon},
        {"texto.txt", 1, Noon},
    };
    for (const auto &f : files)
        dir.file(f.name, f.size, f.time);
    // A directory with a picture's extension: its name alone does not tell it from a file.
    dir.subdirectory("carpeta.jpg");
}

void fillPictures(const PictureDir &dir)
{
    // Comes before the table, whose initialisers already encode the pictures.
    test::ensureTestVips();
    // Orientation 6 means a quarter turn, so the stored 30 x 40 is seen as 40 x 30. The two JPEGs
    // carry their dates in different fields, and roto.jpg is three bytes long, too short to hold a
    // picture.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"retrato.jpg", test::jpeg(30, 40, {.orientation = 6, .original = "2019:05:06 07:08:09"})},
        {"paisaje.jpg", test::jpeg(64, 32, {.dateTime = "2020:01:02 03:04:05"})},
        {"alfa.png", test::png(20, 20, true)},
        {"anim.gif", test::gif(16, 8)},
        {"roto.jpg", QByteArray("\xFF\xD8\xFF", 3)},
    };
    for (const auto &f : files) {
        test::writeBytes(dir.at(f.name), f.bytes);
        // Set after writing, which would otherwise leave the current time. The two entries are
        // access and modification time.
        const timespec times[2] = {{Noon, 0}, {Noon, 0}};
        ::utimensat(AT_FDCWD, dir.at(f.name).constData(), times, 0);
    }
}

QByteArray pageOf(const TemplateSet &templates, const PictureDir &dir, const QString &prefix)
{
    PageGenerator generator;
    // Fixed so that the machine's own locale cannot change the page.
    generator.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    generator.setClock([] { return QDateTime::fromSecsSinceEpoch(Noon); });
    generator.setBaseDirectory(dir.directory());
    generator.setRelativePrefix(prefix);
    OutputLines out;
    generator.WritePage(templates, dir.directory(), out);
    return out.text().toUtf8();
}

void compareWithGolden(const char *name, const QByteArray &page)
{
    const QString path = QStringLiteral(GOLDEN_DIR "/%1.html").arg(QString::fromUtf8(name));
    QFile file(path);
    // Only the presence of the variable counts: even an empty value or "0" records.
    if (qEnvironmentVariableIsSet("GALERIX_RECORD_GOLDEN")) {
        // A failed assertion leaves this function only, so the caller goes on to the next page.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(page);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray golden = file.readAll();
    EXPECT_EQ(page.size(), golden.size()) << name;
    // Compared inside EXPECT_TRUE so that a failure prints the new page once, not both pages in
    // escaped form.
    EXPECT_TRUE(page == golden) << name << ":\n" << page.toStdString();
}

TEST(GoldenPages, SchemesWithoutTheGalleryKeysGiveThePagesOfOld)
{
    // Declared first, so the zone is in place before files are dated and pages written.
    const test::TimeZone zone("Europe/Madrid");
    PictureDir names;
    fillNames(names);
    compareWithGolden("plain-list", pageOf(plainList(), names, QString()));
    // This prefix has backslashes and spaces, while the next page's uses a forward slash.
    compareWithGolden("plain-list-prefixed",
                      pageOf(plainList(), names, QStringLiteral("..\\Fotos de 2020\\")));
    compareWithGolden("alternating-groups", pageOf(alternatingGroups(), names, QStringLiteral("fotos/")));
    compareWithGolden("set-keys-without-set-templates",
                      pageOf(setKeysWithoutSetTemplates(), names, QString()));

    PictureDir pictures;
    fillPictures(pictures);
    compareWithGolden("picture-keys", pageOf(pictureKeys(), pictures, QString()));
}

} // namespace
} // namespace galerix
