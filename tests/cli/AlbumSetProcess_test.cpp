// Albums and pages written by the real program over small trees made here.
#include "CliSupport.h"
#include "schemes/SchemeLayout.h"
#include "tests/shared/PictureFiles.h"
#include "tests/shared/ProgramProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;

namespace {

// Each test runs the program on a tree of its own: pictures in Fotos, pages in web, and a home and
// config folder that keep the user's real settings out. storeScheme has to come before generate,
// as it makes the web folder and writes the store the program reads; written and brokenLinks then
// look at what the run left on disk.
class AlbumSetProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test's body, so no run starts without its folder.
        ASSERT_TRUE(m_dir.isValid());
        // vacía holds no picture and .oculta is hidden: neither may appear among the pages the
        // tests expect.
        for (const char *folder : {"home", "config", "Fotos/2024/viaje", "Fotos/2024/vacía", "Fotos/.oculta"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(folder));
        const QByteArray photo = jpeg(64, 48);
        for (const char *name :
             {"Fotos/uno.jpg", "Fotos/dos.jpg", "Fotos/2024/a.jpg", "Fotos/2024/b.jpg",
              "Fotos/2024/viaje/folder.jpg", "Fotos/2024/viaje/c.jpg", "Fotos/.oculta/x.jpg"})
            writeBytes(path(name), photo);
        // The first line becomes the album's $TITLE and the next its $ALT. Fotos has no such file
        // and is titled by its folder name.
        writeBytes(path("Fotos/2024/album.txt"), "Año 2024\nTodo el año.\n");
        // A link back up: followed, it would never end.
        ASSERT_EQ(::symlink("..", QFile::encodeName(path("Fotos/2024/bucle")).constData()), 0);
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }

    // Writes the default scheme straight into the store, without the program. The links between
    // pages are not set, so they come from their defaults.
    void storeScheme(int depth, int pageSize,
                     const QString &entry = QStringLiteral("<a href=\"$FILE\">$NAME</a>"))
    {
        // Local to this call, so the store is closed again before the program opens it.
        Registry registry(path("config") + QStringLiteral("/galerix/registry.db"));
        const QString tags = rootKey(QStringLiteral("Tags"));
        const QString defs = rootKey(QStringLiteral("DefText"));
        registry.writeString(tags, u"StartBody",
                             QStringLiteral("<h1>$TITLE</h1>$UP $PREV $PAGE/$LASTPAGE $NEXT"));
        registry.writeString(tags, u"EndBody", QStringLiteral("<p>fin</p>"));
        registry.writeString(tags, u"Group", QStringLiteral("0"));
        registry.writeString(tags, u"AlbumDepth", QString::number(depth));
        registry.writeString(tags, u"PageSize", QString::number(pageSize));
        registry.writeString(defs, u"DefTextPairs", entry);
        registry.writeString(defs, u"DefTextNones", entry);
        registry.writeString(
            defs, u"DefTextAlbum",
            QStringLiteral("<a href=\"$FILE\"><img src=\"$THUMB\" alt=\"$ALT\"> $TITLE ($COUNT)</a>"));
        // StartPath is the base directory of the pages, StartPath2 the folder examined for
        // pictures; both end with a slash, as stored paths do.
        registry.writeString(rootKey(QStringLiteral("Options")), u"StartPath", path("web/"));
        registry.writeString(rootKey(QStringLiteral("Options")), u"StartPath2", path("Fotos/"));
        QDir(m_dir.path()).mkpath(QStringLiteral("web"));
    }

    // A null output leaves --output away, and the page goes to standard output. extra comes last,
    // for options that override the stored scheme for the run.
    ProcessResult generate(QStringList extra = {}, const char *output = "web/index.html")
    {
        QStringList arguments{QStringLiteral("--generate")};
        if (output)
            arguments << QStringLiteral("--output") << path(output);
        arguments += extra;
        return runProgram(QStringLiteral(GALERIX_PROGRAM), arguments,
                          userEnvironment(path("home"), path("config")), m_dir.path(), 60000);
    }

    // The pages and other visible files below web/, by their paths there,
    // thumbnails left out.
    QStringList written() const
    {
        QStringList files;
        QDirIterator it(path("web"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(path("web")).relativeFilePath(it.next()));
        files.removeIf([](const QString &file) { return file.startsWith(QStringLiteral("miniaturas/")); });
        // The iterator gives no fixed order, and the tests compare whole lists. In sorted order
        // index-2.html precedes index.html, as the hyphen comes before the dot.
        files.sort();
        return files;
    }

    // Every href and src of every page below web/ that leads nowhere.
    QStringList brokenLinks() const
    {
        // Takes double-quoted values only, as the templates here write them. A web address would
        // count as broken too: each value is looked up as a file.
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        QStringList broken;
        QDirIterator it(path("web"), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString page = it.next();
            const QString text = QString::fromUtf8(readBytes(page));
            for (const QRegularExpressionMatch &m : link.globalMatch(text)) {
                QString target = m.captured(1);
                // The page holds the path percent-encoded and then escaped for HTML, so the two
                // are undone in reverse.
                target.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
                const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
                // Resolved from the page's own folder: ../miniaturas/x.jpg in web/2024/index.html
                // is looked up as web/miniaturas/x.jpg.
                if (!QFileInfo::exists(QFileInfo(page).dir().filePath(decoded)))
                    broken.append(QDir(path("web")).relativeFilePath(page) + QStringLiteral(" -> ") + target);
            }
        }
        return broken;
    }

    QTemporaryDir m_dir;
};

TEST_F(AlbumSetProcessTest, DepthTwoWritesALinkedSetWithCovers)
{
    // Depth 2 reaches the year and the trip below it; page size 0 leaves each album on one page.
    storeScheme(2, 0, QStringLiteral("<a href=\"$FILE\"><img src=\"$THUMB\"></a>"));
    const ProcessResult result = generate();
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_EQ(written().filter(QRegularExpression(QStringLiteral("html$"))),
              (QStringList{"2024/index.html", "2024/viaje/index.html", "index.html"}));
    EXPECT_EQ(brokenLinks(), QStringList());
    const QString top = QString::fromUtf8(readBytes(path("web/index.html")));
    EXPECT_THAT(top.toStdString(), HasSubstr("<h1>Fotos</h1>"));
    // Four pictures: a.jpg and b.jpg of the year itself, folder.jpg and c.jpg of the trip.
    EXPECT_THAT(top.toStdString(), HasSubstr("alt=\"Todo el año.\"> Año 2024 (4)</a>"));
    // The page of 2024, on which the trip is shown as an entry with its cover.
    const QString viaje = QString::fromUtf8(readBytes(path("web/2024/index.html")));
    // folder.jpg is the cover whatever its place in the order.
    EXPECT_THAT(viaje.toStdString(), HasSubstr("folder.jpg"));
    EXPECT_THAT(viaje.toStdString(), ::testing::Not(HasSubstr("c.jpg\" alt")));
    EXPECT_THAT(viaje.toStdString(), HasSubstr("<a href=\"../index.html\" rel=\"up\">Fotos</a>"));
}

// Two damaged files of one name in two albums are two lines, each naming
// its picture by the way to it from the examined directory.
TEST_F(AlbumSetProcessTest, AProblemNamesItsPictureWithItsAlbum)
{
    // $WIDTH can only be filled by opening the picture, which is where the damage shows.
    storeScheme(2, 0, QStringLiteral("<img src=\"$FILE\" width=\"$WIDTH\">"));
    writeBytes(path("Fotos/2024/bad.jpg"), "not a picture at all");
    writeBytes(path("Fotos/2024/viaje/bad.jpg"), "not a picture at all");
    const ProcessResult result = generate();
    // A picture that cannot be read is reported but does not fail the run.
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    const QStringList lines = QString::fromUtf8(result.error).split(u'\n');
    EXPECT_EQ(lines.filter(QStringLiteral("galerix: cannot read the picture '2024/bad.jpg': ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("galerix: cannot read the picture '2024/viaje/bad.jpg': ")).size(),
              1);
    EXPECT_EQ(lines.filter(QStringLiteral("'bad.jpg'")), QStringList());
}

// One level of albums: the trip below the year is no album of its own, and
// its pictures show in the year's, with their thumbnails; the link back up
// in the year is never followed.
TEST_F(AlbumSetProcessTest, TheLastLevelShowsThePicturesOfTheFoldersBelowIt)
{
    storeScheme(1, 0, QStringLiteral("<a href=\"$FILE\"><img src=\"$THUMB\" alt=\"$NAME\"></a>"));
    const ProcessResult result = generate();
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_EQ(written().filter(QRegularExpression(QStringLiteral("html$"))),
              (QStringList{"2024/index.html", "index.html"}));
    EXPECT_EQ(brokenLinks(), QStringList());
    // Still four, as at depth 2: the trip's pictures count for the year either way.
    EXPECT_THAT(readBytes(path("web/index.html")).toStdString(), HasSubstr("Año 2024 (4)</a>"));
    const std::string year = readBytes(path("web/2024/index.html")).toStdString();
    // From web/2024 two steps up lead to the test's folder, and from there into Fotos: pages link
    // to the original pictures where they lie. The thumbnails are one step up, in the folder the
    // whole set shares.
    EXPECT_THAT(year, HasSubstr("<a href=\"../../Fotos/2024/viaje/c.jpg\"><img src=\"../miniaturas/@"));
    EXPECT_THAT(year, HasSubstr("/c.jpg.jpg\" alt=\"c.jpg\">"));
}

// Without albums or pages, the keys of a set are filled as on the one page
// of a set of one album when the scheme carries a set's templates, and left
// as typed when it carries none.
TEST_F(AlbumSetProcessTest, DepthZeroFillsTheSetKeysOnlyWithASetsTemplates)
{
    storeScheme(0, 0);
    ProcessResult result = generate({}, nullptr);
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    // $UP, $PREV and $NEXT are empty on a lone page, but the spaces between the keys stay: two
    // before 1/1 and one after it.
    EXPECT_THAT(result.output.toStdString(), HasSubstr("<h1>Fotos</h1>  1/1 \r\n"));
    EXPECT_EQ(written(), QStringList());

    {
        Registry registry(path("config") + QStringLiteral("/galerix/registry.db"));
        // Written as values, not taken out, because a missing value would load its default.
        registry.writeString(rootKey(QStringLiteral("DefText")), u"DefTextAlbum", QString());
        for (const char16_t *link : {u"LinkUp", u"LinkPrev", u"LinkNext"})
            registry.writeString(rootKey(QStringLiteral("Tags")), link, QString());
    }
    result = generate({}, nullptr);
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_THAT(result.output.toStdString(), HasSubstr("<h1>$TITLE</h1>$UP $PREV $PAGE/$LASTPAGE $NEXT"));
}

TEST_F(AlbumSetProcessTest, PagesSplitAtThePageSizeAndStalePagesGoOnlyWhileOurs)
{
    storeScheme(0, 1);
    ASSERT_EQ(generate().status, 0);
    // Two pictures, uno.jpg and dos.jpg, at one a page make two pages; the albums below do not
    // count at depth 0.
    EXPECT_EQ(written(), (QStringList{"index-2.html", "index.html"}));
    EXPECT_EQ(brokenLinks(), QStringList());
    EXPECT_THAT(readBytes(path("web/index.html")).toStdString(), HasSubstr("1/2 <a href=\"index-2.html\""));

    // Rerun with room for both: page 2 is no longer part of the set.
    ASSERT_EQ(generate({QStringLiteral("--page-size"), QStringLiteral("2")}).status, 0);
    EXPECT_EQ(written(), (QStringList{"index.html"}));

    // A page the user has changed since is theirs.
    ASSERT_EQ(generate().status, 0);
    writeBytes(path("web/index-2.html"), "mine");
    ASSERT_EQ(generate({QStringLiteral("--page-size"), QStringLiteral("2")}).status, 0);
    // Page 2 is stale here as well, but its bytes are no longer those the program wrote, so it
    // stays.
    EXPECT_EQ(readBytes(path("web/index-2.html")), "mine");
}

TEST_F(AlbumSetProcessTest, AFileThisProgramDidNotWriteStopsTheRunBeforeAnythingIsWritten)
{
    storeScheme(1, 0);
    QDir(m_dir.path()).mkpath(QStringLiteral("web/2024"));
    writeBytes(path("web/2024/index.html"), "someone else's");
    const ProcessResult result = generate();
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.error.toStdString(), HasSubstr("2024/index.html"));
    // Even the top page is missing, though nothing stood in its way: the whole set is checked
    // before the first write.
    EXPECT_EQ(written(), (QStringList{"2024/index.html"}));
    EXPECT_EQ(readBytes(path("web/2024/index.html")), "someone else's");
}

// --output inside the thumbnail folder, however spelled, or a symbolic link:
// the run stops before anything of the set is written.
TEST_F(AlbumSetProcessTest, ASetIsNeverWrittenIntoTheThumbnailFolderNorThroughALink)
{
    storeScheme(1, 0, QStringLiteral("<a href=\"$FILE\"><img src=\"$THUMB\"></a>"));
    // The first run makes web/miniaturas, so the cases below aim at a folder that exists.
    ASSERT_EQ(generate().status, 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("otro")));
    // The link's target does not exist. A run that wrote through the link would create it in otro,
    // and the second snapshot would show it.
    ASSERT_EQ(::symlink(QFile::encodeName(path("otro/portada.html")).constData(),
                        QFile::encodeName(path("web/enlace.html")).constData()),
              0);
    const struct
    {
        const char *output;
        const char *said;
    } cases[] = {
        {"web/miniaturas/index.html", "would lie inside the thumbnail folder"},
        {"web/./miniaturas/otra.html", "would lie inside the thumbnail folder"},
        {"web/enlace.html", "is a symbolic link; the set of pages is not written through links"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        // written leaves out miniaturas and never looks at otro, so snapshots are compared
        // instead.
        const Snapshot web = snapshot(QFile::encodeName(path("web")));
        const Snapshot other = snapshot(QFile::encodeName(path("otro")));

        const ProcessResult result = generate({}, c.output);

        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.error.toStdString(), HasSubstr(c.said));
        EXPECT_EQ(snapshot(QFile::encodeName(path("web"))), web);
        EXPECT_EQ(snapshot(QFile::encodeName(path("otro"))), other);
    }
}

TEST_F(AlbumSetProcessTest, PagesThatCollideStopTheRunBeforeAnythingIsWritten)
{
    // Depth 1 gives the album 2024 a page at web/2024/index.html, which needs web/2024 to be a
    // folder.
    storeScheme(1, 0);
    // The first page named like an album's folder: its pages would lie below a file.
    const ProcessResult result = generate({}, "web/2024");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.error.toStdString(), HasSubstr("2024"));
    EXPECT_EQ(written(), QStringList());
}

TEST_F(AlbumSetProcessTest, ASetOfSeveralPagesIsRefusedOnStandardOutput)
{
    storeScheme(1, 0);
    ProcessResult result = generate({}, nullptr);
    // Status 2, not the 1 of the runs stopped over an output path or a file in the way.
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.error.toStdString(), HasSubstr("--output"));
    EXPECT_TRUE(result.output.isEmpty());

    // A set of one page goes where a page goes.
    result = generate({QStringLiteral("--album-depth"), QStringLiteral("0"), QStringLiteral("--page-size"),
                       QStringLiteral("50")},
                      nullptr);
    ASSERT_EQ(result.status, 0) << result.error.toStdString();
    // The options win over the stored depth of 1, and 50 a page holds both pictures of Fotos.
    EXPECT_THAT(result.output.toStdString(), HasSubstr("<h1>Fotos</h1>  1/1 "));
}

} // namespace
