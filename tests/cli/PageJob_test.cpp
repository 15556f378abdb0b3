/*
 * Checks how a stored scheme and a command-line request become a page, and which message comes
 * back when they cannot. The fixture builds a small folder tree and a store whose default scheme
 * prints bare "$FILE" values. Tests write further fields over that scheme or add named ones, then
 * call preparePage, which settles the directories and templates, and writePage, which turns the
 * resulting job into bytes. Some look at the job alone, others at the page's lines or at the text
 * of the error thrown. Directories and store are made afresh for each test, so changes to them do
 * not carry over.
 */
#include "cli/PageJob.h"

#include "CliSupport.h"
#include "generator/PageGenerator.h"
#include "platform/base/Error.h"
#include "schemes/SchemeListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include <unistd.h>

#include <map>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;

namespace {

using Fields = std::map<QString, QString>; // "Section/Name" -> text

// Splits each key at its first slash: "Tags/Group" is written as Group under the scheme's Tags
// key. Fields not named in the map keep their stored values, so a test can change a few settings
// on top of those from SetUp. The scheme is not entered in the list of schemes.
void writeScheme(Registry &registry, const QString &name, const Fields &fields)
{
    for (const auto &[field, text] : fields) {
        const QString section = field.section(u'/', 0, 0);
        registry.writeString(layout::schemeKey(name) + u'\\' + section, field.section(u'/', 1), text);
    }
}

// The page as a list of lines, for entries checked one by one.
QStringList pageLines(const QByteArray &page)
{
    // The final line end leaves one empty string after the split, which is taken off here so that
    // indexes and counts cover real lines alone. A split gives at least one element, so this holds
    // for an empty page too.
    QStringList lines = QString::fromUtf8(page).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // the page ends with a line end
    return lines;
}

// The tests reach the code through generate() for a page and failure() for a refusal; those that
// need the job itself call preparePage directly.
class PageJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir :
             {"Web/Site/Galeria", "Web/Fotos/2001", "Website", "Web/Fotos #1", "A/B/C", "A/X/Y"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromUtf8(dir)));
        // One empty GIF in each folder that a test may examine gives a page with a single entry,
        // whose link shows the prefix under test.
        for (const char *dir : {"Web", "Web/Site", "Web/Site/Galeria", "Web/Fotos", "Web/Fotos/2001",
                                "Website", "Web/Fotos #1", "A/B/C", "A/X/Y"})
            writeBytes(path(dir) + QStringLiteral("/a.gif"), {});
        m_registry = std::make_unique<Registry>(m_dir.path() + QStringLiteral("/registry.db"));
        writeScheme(*m_registry, QString(), entriesOnly());
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }

    // Templates whose page holds the "$FILE" values alone, one a line.
    Fields entriesOnly() const
    {
        // Both entry templates are the same, so an entry's text does not depend on which of them
        // it gets. StartPath is the base that links are written from, StartPath2 the folder
        // examined.
        return {{QStringLiteral("Tags/Group"), QStringLiteral("0")},
                {QStringLiteral("DefText/DefTextPairs"), QStringLiteral("$FILE")},
                {QStringLiteral("DefText/DefTextNones"), QStringLiteral("$FILE")},
                {QStringLiteral("Options/StartPath"), path("Web/")},
                {QStringLiteral("Options/StartPath2"), path("Web/Fotos/")}};
    }

    QByteArray generate(const GenerateRequest &request, const QString &workingDirectory = QString())
    {
        // An empty working directory stands for the temporary folder. The last argument is the
        // directory used when neither the request nor the store gives one.
        const PageJob job = preparePage(
            *m_registry, request, workingDirectory.isEmpty() ? m_dir.path() : workingDirectory, path("Web/"));
        PageGenerator generator;
        return writePage(job, generator);
    }

    // Runs the whole job, so errors from preparing and from writing both end up here. The fixed
    // text for success can be compared like a message; exceptions of other types pass through and
    // fail the test.
    QString failure(const GenerateRequest &request)
    {
        try {
            generate(request);
        } catch (const Error &error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the store is closed before its folder is
    // removed.
    std::unique_ptr<Registry> m_registry;
};

TEST_F(PageJobTest, DefaultSchemeGivesTheWholePage)
{
    // Group and the two paths remain from SetUp; the entry templates are replaced.
    writeScheme(
        *m_registry, QString(),
        {{QStringLiteral("Tags/StartBody"), QStringLiteral("<ul>\r\n<li>")},
         {QStringLiteral("Tags/EndBody"), QStringLiteral("</ul>")},
         {QStringLiteral("Tags/MiddleThumbnail"), QStringLiteral("<li>")},
         {QStringLiteral("DefText/DefTextPairs"), QStringLiteral("<a href=\"$FILE\">$NAME</a> $NUMB")},
         {QStringLiteral("DefText/DefTextNones"), QStringLiteral("<b>$NAME</b>")}});
    writeBytes(path("Web/Fotos/b&c.jpg"), {});
    writeBytes(path("Web/Fotos/z.GIF"), {});
    writeBytes(path("Web/Fotos/notes.txt"), {});

    // Entries take the two templates in turn: the first and third use DefTextPairs, the second
    // DefTextNones. z.GIF is counted though its template does not show the number, so the JPEG
    // after it is 3. The GIFs come before the JPEG, a suffix in capitals still counts, notes.txt
    // is left out, and the ampersand is escaped in link and text alike.
    EXPECT_EQ(generate({}),
              QByteArray("<!-- Generado por Galerix -->\r\n"
                         "<ul>\r\n<li>\r\n"
                         "<a href=\"Fotos/a.gif\">a.gif</a> 1\r\n"
                         "<li>\r\n"
                         "<b>z.GIF</b>\r\n"
                         "<li>\r\n"
                         "<a href=\"Fotos/b&amp;c.jpg\">b&amp;c.jpg</a> 3\r\n"
                         "</ul>\r\n"));
}

// The scheme is stored as "Viajes\2001" and asked for in small letters, which must find it. Its
// name holds a backslash, the separator of the store's keys.
TEST_F(PageJobTest, NamedSchemeIsUsedInsteadOfTheDefault)
{
    Fields fields = entriesOnly();
    fields[QStringLiteral("DefText/DefTextPairs")] = QStringLiteral("viaje: $FILE");
    // With the base equal to the examined folder, the link has no prefix.
    fields[QStringLiteral("Options/StartPath")] = path("Web/Fotos/");
    writeScheme(*m_registry, QStringLiteral("Viajes\\2001"), fields);

    // The unset StartBody and EndBody still give an empty line each, so the first entry stands at
    // index 2. The tests below rely on that.
    EXPECT_EQ(pageLines(generate({QStringLiteral("viajes\\2001"), {}, {}})),
              QStringList({QStringLiteral("<!-- Generado por Galerix -->"), QString(),
                           QStringLiteral("viaje: a.gif"), QString()}));
}

// The "$FILE" prefix of the examined directory seen from the base one.
TEST_F(PageJobTest, GivenDirectoriesReplaceTheStoredOnes)
{
    struct Case
    {
        const char *base;
        const char *examined;
        QString prefix;
    };
    // Seen from "/", the prefix is the full path without its leading slash: /tmp/x becomes
    // "tmp/x/".
    const QString root = m_dir.path().mid(1) + u'/';
    // Covers the same folder, folders below, above and beside the base, and paths with "." and
    // ".." in them. Web and Website share letters but no folder, so comparing the paths as plain
    // text would go wrong. From A/B/C to A/X/Y the shared part is A: two steps up, then X/Y. A "#"
    // must become %23, or a browser would read the rest as a fragment.
    const Case cases[] = {
        {"Web", "Web", QString()},
        {"Web", "Web/Fotos", QStringLiteral("Fotos/")},
        {"Web/", "Web/Fotos/2001/", QStringLiteral("Fotos/2001/")},
        {"Web/Site", "Web", QStringLiteral("../")},
        {"Web/Site/Galeria", "Web", QStringLiteral("../../")},
        {"Web/Site", "Web/Fotos", QStringLiteral("../Fotos/")},
        {"A/B/C", "A/X/Y", QStringLiteral("../../X/Y/")},
        {"Web", "Website", QStringLiteral("../Website/")},
        {"Web/Site", "Web/Fotos #1", QStringLiteral("../Fotos %231/")},
        {"Web/./Site/../Fotos", "Web/Fotos/2001", QStringLiteral("2001/")},
        {"/", "Web/Fotos", root + QStringLiteral("Web/Fotos/")},
    };
    for (const Case &c : cases) {
        // The root is passed as it is; the other bases lie under the temporary folder.
        const QString base = c.base[0] == '/' ? QStringLiteral("/") : path(c.base);
        const QStringList lines = pageLines(generate({QString(), base, path(c.examined)}));
        // Stops the test before lines[2] is read from a page that is too short.
        ASSERT_EQ(lines.size(), 4) << c.base << " " << c.examined;
        EXPECT_EQ(lines[2], c.prefix + QStringLiteral("a.gif")) << c.base << " " << c.examined;
    }
}

TEST_F(PageJobTest, RelativeDirectoriesAreTakenFromTheWorkingDirectory)
{
    // From Web, "Site" is Web/Site and "../Website" is the folder beside Web, so the link climbs
    // two levels.
    const QStringList lines
        = pageLines(generate({QString(), QStringLiteral("Site"), QStringLiteral("../Website")}, path("Web")));
    EXPECT_EQ(lines[2], QStringLiteral("../../Website/a.gif"));
}

// A name typed in the wrong letter case takes the one spelling on disk, as
// the windows' trees show it, for the listing and the prefix alike.
TEST_F(PageJobTest, DirectoriesAreSpelledAsOnDisk)
{
    writeBytes(path("Web/Fotos/b.jpg"), {});
    const QStringList lines = pageLines(generate({QString(), path("web"), path("WEB/fotos")}));
    // Index 3 is the empty MiddleThumbnail between the two entries.
    EXPECT_EQ(lines.mid(2, 3),
              QStringList({QStringLiteral("Fotos/a.gif"), QString(), QStringLiteral("Fotos/b.jpg")}));
}

TEST_F(PageJobTest, StoreWithoutSchemesUsesTheDefaultDirectory)
{
    // The file does not exist. Opening it read-only must act as an empty store and, as the last
    // check shows, must not create it.
    Registry empty(m_dir.path() + QStringLiteral("/empty.db"), Registry::Access::ReadOnly);
    const PageJob job = preparePage(empty, {}, m_dir.path(), path("Web/"));
    // Neither the store nor the request names a directory, so base and examined folder both take
    // the default, without its trailing slash.
    EXPECT_EQ(job.base, path("Web"));
    EXPECT_EQ(job.examined, path("Web"));
    EXPECT_EQ(job.templates.DefTextPairs,
              QStringLiteral("<a href=\"$FILE\" alt=\"$FILE $SIZE bytes\">$FILE</a>"));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/empty.db")));
}

// The command line reads the gallery's settings as the windows load them:
// the defaults of old for a scheme without them, the words as the page run
// knows them, and a word it does not know as stored, for the page run to refuse.
TEST_F(PageJobTest, GallerySettingsReachThePageRun)
{
    // The fixture's scheme holds none of these three settings, so the values checked here are the
    // defaults.
    PageJob job = preparePage(*m_registry, {}, m_dir.path(), path("Web/"));
    EXPECT_EQ(job.templates.Order, QStringLiteral("types"));
    EXPECT_EQ(job.templates.Reverse, QStringLiteral("0"));
    EXPECT_EQ(job.templates.CaptionSources, QStringLiteral("txt xmp iptc exif"));

    writeScheme(*m_registry, QString(),
                {{QStringLiteral("Tags/Order"), QStringLiteral(" Taken")},
                 {QStringLiteral("Tags/Reverse"), QStringLiteral("1")},
                 {QStringLiteral("Tags/CaptionSources"), QStringLiteral("exif, TXT")}});
    job = preparePage(*m_registry, {}, m_dir.path(), path("Web/"));
    // The stored " Taken" loses its blank and its capital, while the caption sources come through
    // exactly as stored.
    EXPECT_EQ(job.templates.Order, QStringLiteral("taken"));
    EXPECT_EQ(job.templates.Reverse, QStringLiteral("1"));
    EXPECT_EQ(job.templates.CaptionSources, QStringLiteral("exif, TXT"));

    writeScheme(*m_registry, QString(), {{QStringLiteral("Tags/Order"), QStringLiteral("fecha")}});
    EXPECT_EQ(preparePage(*m_registry, {}, m_dir.path(), path("Web/")).templates.Order,
              QStringLiteral("fecha"));
}

// --album-depth and --page-size stand in for the scheme's settings, each
// alone, for the one run: the store keeps the scheme's own.
TEST_F(PageJobTest, AlbumSettingsOfTheRequestStandInForTheSchemes)
{
    writeScheme(*m_registry, QString(),
                {{QStringLiteral("Tags/AlbumDepth"), QStringLiteral("2")},
                 {QStringLiteral("Tags/PageSize"), QStringLiteral("60")}});
    // Taken after the scheme is written, so the comparison at the end covers the four prepared
    // jobs and nothing else.
    const QList<StoredKey> before = snapshot(*m_registry);
    const struct
    {
        // An empty optional means that the option was not given, which differs from 0: in the
        // second row 0 replaces the stored depth of 2, while the page size stays at 60.
        std::optional<int> albumDepth, pageSize;
        int depth, size;
    } cases[] = {
        {std::nullopt, std::nullopt, 2, 60},
        {0, std::nullopt, 0, 60},
        {std::nullopt, 0, 2, 0},
        {32, 100000, 32, 100000},
    };
    for (const auto &c : cases) {
        GenerateRequest request;
        // Just the options that were given are pushed, so the others fall through to the scheme.
        if (c.albumDepth)
            request.settings.push_back({findSchemeField(u"AlbumDepth"), QString::number(*c.albumDepth)});
        if (c.pageSize)
            request.settings.push_back({findSchemeField(u"PageSize"), QString::number(*c.pageSize)});
        const PageJob job = preparePage(*m_registry, request, m_dir.path(), path("Web/"));
        EXPECT_EQ(job.templates.AlbumDepth, c.depth);
        EXPECT_EQ(job.templates.PageSize, c.size);
    }
    EXPECT_EQ(snapshot(*m_registry), before);
}

TEST_F(PageJobTest, RefusalsSayWhatIsMissing)
{
    // A stored "?" counts as no directory at all, so the message asks for the option instead of
    // complaining about a path.
    writeScheme(*m_registry, QStringLiteral("Unset"),
                {{QStringLiteral("Options/StartPath"), QStringLiteral("?")},
                 {QStringLiteral("Options/StartPath2"), QStringLiteral("?")}});
    writeScheme(*m_registry, QStringLiteral("Windows"),
                {{QStringLiteral("Options/StartPath"), QStringLiteral("C:\\WEB\\")},
                 {QStringLiteral("Options/StartPath2"), path("Web")}});
    writeScheme(*m_registry, QStringLiteral("Gone"),
                {{QStringLiteral("Options/StartPath"), path("Gone/")},
                 {QStringLiteral("Options/StartPath2"), path("Web")}});
    writeScheme(*m_registry, QStringLiteral("Typed"),
                {{QStringLiteral("Tags/Group"), QStringLiteral("doce")}});
    // Written with setValue because writeString would store text, and the case needs a value of
    // the wrong type under a known name.
    m_registry->setValue(layout::schemeKey(QStringLiteral("Typed2")) + QStringLiteral("\\DefText"),
                         QStringLiteral("DefTextPairs"), RegType::Dword, QByteArray(4, '\0'));
    QFile::link(path("Web/Fotos"), path("link"));
    // This path exists but is a file, which must be refused like a missing one.
    writeBytes(path("file.gif"), {});

    struct Case
    {
        GenerateRequest request;
        QString message;
    };
    // Tags and Folders are names that the store uses for its own keys, a scheme's section and the
    // list of schemes, and must not pass for schemes. The two "Unset" requests each give one
    // directory, so the message has to name the other one. "Gone" shows that a stored directory is
    // checked just like one from the request.
    const Case cases[] = {
        {{QStringLiteral("Nada"), {}, {}}, QStringLiteral("scheme 'Nada' does not exist")},
        {{QStringLiteral("Tags"), {}, {}}, QStringLiteral("scheme 'Tags' does not exist")},
        {{QStringLiteral("Folders"), {}, {}}, QStringLiteral("scheme 'Folders' does not exist")},
        {{QStringLiteral("Unset"), {}, path("Web")},
         QStringLiteral("the scheme has no base directory: give --base DIR")},
        {{QStringLiteral("Unset"), path("Web"), {}},
         QStringLiteral("the scheme has no examined directory: give --examine DIR")},
        {{QStringLiteral("Windows"), {}, {}},
         QStringLiteral(
             "the scheme's base directory 'C:\\WEB\\' is not a path of this system: give --base DIR")},
        {{QStringLiteral("Typed"), {}, {}},
         QStringLiteral("scheme 'Typed' cannot be read: 'doce' is not a valid integer value")},
        {{QStringLiteral("Typed2"), {}, {}},
         QStringLiteral("scheme 'Typed2' cannot be read: Invalid data type for 'DefTextPairs'")},
        {{QString(), {}, path("Missing")}, QStringLiteral("'%1' is not a directory").arg(path("Missing"))},
        {{QString(), {}, path("file.gif")}, QStringLiteral("'%1' is not a directory").arg(path("file.gif"))},
        {{QString(), path("Missing"), {}}, QStringLiteral("'%1' is not a directory").arg(path("Missing"))},
        {{QString(), path("file.gif"), {}}, QStringLiteral("'%1' is not a directory").arg(path("file.gif"))},
        {{QStringLiteral("Gone"), {}, {}}, QStringLiteral("'%1' is not a directory").arg(path("Gone"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failure(c.request), c.message) << c.request.scheme.toStdString();

    // A link to a directory is followed like the directory itself.
    EXPECT_EQ(pageLines(generate({QString(), path("Web"), path("link")}))[2],
              QStringLiteral("../link/a.gif"));
}

// The store's keys ignore letter case but not accents: a name one accent
// away from a listed scheme is offered that name, and is never taken for it.
TEST_F(PageJobTest, MissingSchemeOffersTheNameSpelledAlike)
{
    for (const QString &name : {QStringLiteral("Galería"), QStringLiteral("Cudillero")}) {
        writeScheme(*m_registry, name, entriesOnly());
        // The scheme is entered in the list as well, under a free number so that the second name
        // does not overwrite the first. The offer is drawn from the listed schemes.
        m_registry->writeString(layout::listKey(), QString::number(lowestFreeListNumber(*m_registry)), name);
    }
    struct Case
    {
        QString asked;
        QString message;
    };
    // An accent missing, added or written as a separate character leads to the offer, in capitals
    // too. One letter more or fewer, as in "Galerías" and "Galera", does not.
    const Case cases[] = {
        {QStringLiteral("Galeria"),
         QStringLiteral("scheme 'Galeria' does not exist; did you mean 'Galería'?")},
        {QStringLiteral("GALERIA"),
         QStringLiteral("scheme 'GALERIA' does not exist; did you mean 'Galería'?")},
        // Decomposed, as some keyboards and file names give it.
        {QStringLiteral("Gale\u0301ria"),
         QStringLiteral("scheme 'Gale\u0301ria' does not exist; did you mean 'Galería'?")},
        {QStringLiteral("Cudilléro"),
         QStringLiteral("scheme 'Cudilléro' does not exist; did you mean 'Cudillero'?")},
        {QStringLiteral("Galerías"), QStringLiteral("scheme 'Galerías' does not exist")},
        {QStringLiteral("Galera"), QStringLiteral("scheme 'Galera' does not exist")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failure({c.asked, {}, {}}), c.message) << c.asked.toStdString();
    // Letter case alone reaches the stored scheme, as the store's keys always did.
    EXPECT_EQ(failure({QStringLiteral("galería"), {}, {}}), QStringLiteral("(no error)"));
}

TEST_F(PageJobTest, UnreadableDirectoryIsAnError)
{
    // Permission bits do not stop root, so the directory would be read and no error would come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    QFile::setPermissions(path("Web/Fotos"), QFileDevice::WriteOwner);
    // The message is kept and the permissions are put back before the check, so that the temporary
    // folder can be removed even when the check fails.
    const QString message = failure({QString(), {}, {}});
    QFile::setPermissions(path("Web/Fotos"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_THAT(message.toStdString(), HasSubstr("cannot read the directory"));
}

} // namespace
