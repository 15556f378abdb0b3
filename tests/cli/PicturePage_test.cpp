// A page with the picture keys over real pictures, written by --generate.
#include "CliSupport.h"
#include "platform/base/Language.h"
#include "platform/pictures/LocaleFormats.h"
#include "platform/pictures/PictureTypes.h"
#include "schemes/SchemeLayout.h"
#include "tests/shared/PictureFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

using namespace galerix;
using namespace galerix::test;

namespace {

const QString AllKeys = QStringLiteral("$NAME|$WIDTH|$HEIGHT|$TAKEN|$THUMB|$TWIDTH|$THEIGHT");

class PicturePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("web/Fotos"));
        put("web/Fotos/b.jpg", jpeg(60, 40, {6, "2021:07:04 18:30:05", "2022:01:01 00:00:00"}));
        put("web/Fotos/a.png", png(30, 20, true));
        put("web/Fotos/c.gif", gif(500, 300));
        const QByteArray whole = jpeg(400, 300);
        put("web/Fotos/d.jpg", whole.left(whole.size() / 2)); // cut short
        put("web/Fotos/e.jpg", "not a picture at all");
        m_context = {path("config/registry.db"), m_dir.path(), path("web/")};
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    QByteArray native(const char *relative) const { return QFile::encodeName(path(relative)); }
    void put(const char *relative, const QByteArray &bytes) const
    {
        galerix::test::writeBytes(native(relative), bytes);
    }

    void storeScheme(const QString &definition, const QString &base,
                     const QString &types = QStringLiteral("gif jpg png"))
    {
        Registry registry(m_context.databasePath);
        const QString key = layout::schemeKey(u"");
        registry.writeString(key + QStringLiteral("\\Tags"), u"StartBody", QStringLiteral("H"));
        registry.writeString(key + QStringLiteral("\\Tags"), u"EndBody", QStringLiteral("F"));
        registry.writeString(key + QStringLiteral("\\Tags"), u"Group", QStringLiteral("0"));
        registry.writeString(key + QStringLiteral("\\Tags"), u"MiddleThumbnail", QStringLiteral("--"));
        registry.writeString(key + QStringLiteral("\\Tags"), u"PictureTypes", types);
        registry.writeString(key + QStringLiteral("\\DefText"), u"DefTextPairs", definition);
        registry.writeString(key + QStringLiteral("\\DefText"), u"DefTextNones", definition);
        registry.writeString(key + QStringLiteral("\\Options"), u"StartPath", base);
        registry.writeString(key + QStringLiteral("\\Options"), u"StartPath2", path("web/Fotos/"));
    }

    int generate(const char *jobs = "2")
    {
        m_console.output.clear();
        m_console.error.clear();
        return runCommand({QStringLiteral("--generate"), QStringLiteral("--output"), path("page.html"),
                           QStringLiteral("--jobs"), QString::fromLatin1(jobs)},
                          m_console, m_context);
    }

    // The entries of the written page, without header, footer and separators.
    QStringList entries() const
    {
        QStringList lines
            = QString::fromUtf8(galerix::test::readBytes(native("page.html"))).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        lines.removeAll(QStringLiteral("--"));
        const qsizetype header = lines.indexOf(QStringLiteral("H"));
        return lines.mid(header + 1, lines.lastIndexOf(QStringLiteral("F")) - header - 1);
    }

    QTemporaryDir m_dir;
    CommandContext m_context;
    CaughtConsole m_console;
};

TEST_F(PicturePageTest, EveryEntryIsRightAndTheThumbnailsAreSafeAndFitTheBox)
{
    storeScheme(AllKeys, path("web/"));
    ASSERT_EQ(generate(), 0) << m_console.error.toStdString();

    const RegionalFormats formats(QLocale::system());
    const QString taken = formats.shortDate(QDate(2021, 7, 4)) + u' ' + formats.longTime(QTime(18, 30, 5));
    const QStringList page = entries();
    ASSERT_EQ(page.size(), 5) << page.join(u'\n').toStdString();
    // gif first, then jpg, then png; the GIF is shrunk into the 200 box, the small ones never enlarged.
    EXPECT_THAT(
        page[0].toStdString(),
        ::testing::MatchesRegex("c\\.gif\\|500\\|300\\|\\|miniaturas/Fotos/c\\.gif\\.(jpg|png)\\|200\\|120"));
    EXPECT_EQ(page[1], QStringLiteral("b.jpg|40|60|%1|miniaturas/Fotos/b.jpg.jpg|40|60").arg(taken));
    EXPECT_THAT(page[2].toStdString(), ::testing::StartsWith("d.jpg|"));
    EXPECT_THAT(page[2].toStdString(), ::testing::EndsWith("|Fotos/d.jpg||"));
    EXPECT_EQ(page[3], QStringLiteral("e.jpg||||Fotos/e.jpg||"));
    EXPECT_EQ(page[4], QStringLiteral("a.png|30|20||miniaturas/Fotos/a.png.png|30|20"));

    // The two damaged files are told, one line each; the page was written all the same.
    const QStringList told = QString::fromUtf8(m_console.error).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(told.size(), 2) << m_console.error.toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("galerix: ")) && told[0].contains(QStringLiteral("d.jpg")));
    EXPECT_TRUE(told[1].contains(QStringLiteral("e.jpg")));

    // The rotated photo's thumbnail stands upright and carries no metadata.
    const QByteArray thumb = galerix::test::readBytes(native("web/miniaturas/Fotos/b.jpg.jpg"));
    const Loaded upright = load(thumb);
    EXPECT_EQ(upright.width, 40);
    EXPECT_EQ(upright.height, 60);
    VipsImage *image = vips_image_new_from_buffer(thumb.constData(), size_t(thumb.size()), "", nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(vips_image_get_typeof(image, VIPS_META_EXIF_NAME), GType(0));
    EXPECT_EQ(vips_image_get_typeof(image, VIPS_META_ICC_NAME), GType(0));
    EXPECT_EQ(vips_image_get_typeof(image, VIPS_META_ORIENTATION), GType(0));
    g_object_unref(image);
    // The picture with alpha keeps it.
    EXPECT_EQ(load(galerix::test::readBytes(native("web/miniaturas/Fotos/a.png.png"))).bands, 4);

    // A second run over the same pictures writes no file and gives the same page.
    const QByteArray firstPage = galerix::test::readBytes(native("page.html"));
    const Snapshot before = snapshot(native("web"));
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(snapshot(native("web")), before);
    EXPECT_EQ(galerix::test::readBytes(native("page.html")), firstPage);
}

TEST_F(PicturePageTest, ProgressShowsOnATerminalAndCtrlCStopsBetweenPictures)
{
    storeScheme(QStringLiteral("$THUMB"), path("web/"));
    m_console.terminal = true;
    ASSERT_EQ(generate(), 0);
    EXPECT_THAT(m_console.error.toStdString(), ::testing::HasSubstr("\rmaking thumbnails: 5 of 5"));
    EXPECT_TRUE(m_console.error.endsWith("\n"));

    // Ctrl-C as the first picture is done: the run stops, keeps and records
    // what is finished, leaves no temporary file and writes no page.
    QDir(path("web/miniaturas")).removeRecursively();
    const QByteArray oldPage = galerix::test::readBytes(native("page.html"));
    m_context.catchInterrupt = true;
    bool raised = false;
    m_console.onError = [&](QByteArrayView data) {
        if (!raised && data.contains("making thumbnails")) {
            raised = true;
            std::raise(SIGINT);
        }
    };
    EXPECT_EQ(generate("1"), 130);
    EXPECT_TRUE(raised);
    EXPECT_THAT(m_console.error.toStdString(), ::testing::HasSubstr("galerix: interrupted"));
    EXPECT_EQ(galerix::test::readBytes(native("page.html")), oldPage); // the old page stays as it was
    const Snapshot left = snapshot(native("web/miniaturas"));
    EXPECT_TRUE(left.contains("Fotos/c.gif.jpg") || left.contains("Fotos/c.gif.png"));
    EXPECT_FALSE(left.contains("Fotos/a.png.png")); // the last pass was never reached
    for (auto it = left.begin(); it != left.end(); ++it)
        EXPECT_FALSE(it.key().contains(".galerix-tmp-")) << it.key().toStdString();

    // The next run goes on where it stopped.
    m_console.onError = nullptr;
    ASSERT_EQ(generate(), 0);
    EXPECT_TRUE(QFileInfo::exists(path("web/miniaturas/Fotos/a.png.png")));
}

// A set run ends, on a terminal only, with one line of what it made; the
// pictures of a folder below the last level of albums count in it.
TEST_F(PicturePageTest, ASetEndsWithWhatItMadeOnATerminal)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("web/Fotos/viaje/día 1"));
    put("web/Fotos/viaje/f.jpg", jpeg(20, 10));
    put("web/Fotos/viaje/día 1/g.jpg", jpeg(20, 10));
    storeScheme(QStringLiteral("$THUMB"), path("web/"));
    {
        Registry registry(m_context.databasePath);
        registry.writeString(layout::schemeKey(u"") + QStringLiteral("\\Tags"), u"AlbumDepth",
                             QStringLiteral("1"));
    }
    const auto lastLine = [this] {
        const QList<QByteArray> lines = m_console.error.split('\n');
        return lines.size() < 2 ? QByteArray() : lines[lines.size() - 2];
    };
    m_console.terminal = true;
    ASSERT_EQ(generate(), 0) << m_console.error.toStdString();
    // d.jpg and e.jpg cannot be read: no thumbnail of theirs.
    EXPECT_EQ(lastLine(), "galerix: wrote 2 pages: 2 albums, 7 pictures, 5 thumbnails made")
        << m_console.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("web/miniaturas/Fotos/viaje/día 1/g.jpg.jpg")));
    ASSERT_EQ(generate(), 0);
    EXPECT_EQ(lastLine(), "galerix: wrote 2 pages: 2 albums, 7 pictures, 0 thumbnails made");

    m_console.terminal = false;
    ASSERT_EQ(generate(), 0);
    EXPECT_FALSE(m_console.error.contains("wrote")) << m_console.error.toStdString();
}

TEST_F(PicturePageTest, TemplatesWithoutThePictureKeysWriteNoFile)
{
    storeScheme(layout::DefaultDefinition.toString(), path("web/"), DefaultPictureTypes.toString());
    const Snapshot before = snapshot(native("web"));
    ASSERT_EQ(generate(), 0) << m_console.error.toStdString();
    EXPECT_EQ(snapshot(native("web")), before);
    EXPECT_TRUE(m_console.error.isEmpty()) << m_console.error.toStdString();
    EXPECT_EQ(entries().size(), 4); // c.gif, b.jpg, d.jpg, e.jpg
}

TEST_F(PicturePageTest, ABadThumbnailFolderIsRefusedBeforeAnythingIsWritten)
{
    // Outside the base, and names that look like another: " " gave links beginning with a blank.
    msg::currentLanguage() = msg::Language::English; // as the program's command line speaks
    const auto spanishAgain = qScopeGuard([] { msg::currentLanguage() = msg::Language::Spanish; });
    for (const char *folder : {"../fuera", " ", " mini", "mini ", "img/ mini", "img\xc2\xa0"}) {
        SCOPED_TRACE(folder);
        storeScheme(AllKeys, path("web/"));
        {
            Registry registry(m_context.databasePath);
            registry.writeString(layout::schemeKey(u"") + QStringLiteral("\\Tags"), u"ThumbFolder",
                                 QString::fromUtf8(folder));
        }
        const Snapshot before = snapshot(native("web"));
        EXPECT_EQ(generate(), 1);
        EXPECT_THAT(
            m_console.error.toStdString(),
            ::testing::HasSubstr(std::string("the thumbnail folder name '") + folder + "' cannot be used"));
        EXPECT_EQ(snapshot(native("web")), before);
        EXPECT_FALSE(QFileInfo::exists(path("fuera")));
        EXPECT_FALSE(QFileInfo::exists(path("page.html")));
    }
}

} // namespace
