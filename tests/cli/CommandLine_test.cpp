// The commands run in this process, with their standard streams caught.
#include "cli/CommandLine.h"

#include "CliSupport.h"
#include "cli/RegistryFile.h"
#include "platform/base/Language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Fixture for commands run against a store and a picture folder of their own. GoogleTest builds a
// fresh object for each test, so files, store and caught output do not carry over from one test to
// the next.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // working directory.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Fotos"));
        // The picture is an empty file, which is why the generated caption below reads "a.gif 0
        // bytes".
        writeBytes(path("Fotos/a.gif"), {});
        // Only the path of the database is set here, not the file itself, so tests can check
        // whether a command creates it. The temporary directory stands in for the working
        // directory: relative names in the arguments and paths built with path() meet in the same
        // files.
        m_context = {path("config/registry.db"), m_dir.path(), path("Fotos/")};
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }

    // Runs one command and returns its exit status. Output and error are emptied first, so they
    // hold the last run only; a test that needs earlier text must copy it before the next run.
    // Input is left alone, so it has to be set before the call.
    int run(std::initializer_list<const char *> arguments)
    {
        QStringList list;
        for (const char *argument : arguments)
            list.append(QString::fromUtf8(argument));
        m_console.output.clear();
        m_console.error.clear();
        return runCommand(list, m_console, m_context);
    }

    // Opens the same database file the commands use. Used as a temporary, the registry is closed
    // at the end of the statement; a named one needs its own block so that it is closed before a
    // command runs. Tests that expect no database file check for that before any call of this.
    std::unique_ptr<Registry> store() { return std::make_unique<Registry>(m_context.databasePath); }

    // Removes the directory with all its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    CommandContext m_context;
    CaughtConsole m_console;
};

// Every line gets its own CR LF, the last one too, so texts can be joined with + and the line
// numbers simply add up.
QString regLines(std::initializer_list<const char *> list)
{
    QString text;
    for (const char *line : list)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

// A faulty file changes nothing, not even the parts before its fault, and
// the message gives the file and the line.
TEST_F(CommandLineTest, FaultyImportAppliesNothing)
{
    fillRichStore(*store());
    // Taken from a newly opened store, as is the one after each run, so what is compared is what
    // reached the database file.
    const auto before = snapshot(*store());
    const QString good = regLines(
        {"Windows Registry Editor Version 5.00", "", "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]",
         "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]", "\"1\"=\"Nuevo\""});
    struct Case
    {
        QString tail;
        const char *message;
    };
    // One case for each kind of refusal: a key outside the program's own branch, a text value
    // whose single byte 41 cannot make up two-byte characters, and a quote left open. The message
    // is compared whole, down to its closing line feed.
    const Case cases[] = {
        {regLines({"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]",
                   "\"x\"=\"evil.exe\""}),
         "galerix: bad.reg:6: key HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run is "
         "outside "
         "HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix; nothing was imported\n"},
        {regLines({"\"2\"=hex(1):41"}),
         "galerix: bad.reg:6: a text value of this format needs an even number of bytes; nothing was "
         "imported\n"},
        {regLines({"\"2\"=\"unclosed"}),
         "galerix: bad.reg:6: a quoted text does not end; nothing was imported\n"},
    };
    for (const Case &c : cases) {
        writeBytes(path("bad.reg"), utf16le(good + c.tail));
        EXPECT_EQ(run({"--import", "bad.reg"}), 1);
        EXPECT_EQ(m_console.error, QByteArray(c.message));
        EXPECT_EQ(snapshot(*store()), before);
    }
}

TEST_F(CommandLineTest, ImportFromStandardInput)
{
    // The text is given as UTF-8 under the REGEDIT4 header, and "Año" must come back from the
    // store unharmed.
    m_console.input
        = regLines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]", "\"1\"=\"Año\""})
              .toUtf8();
    EXPECT_EQ(run({"--import", "-"}), 0) << m_console.error.toStdString();
    EXPECT_EQ(store()->readString(rootKey(QStringLiteral("Folders")), QStringLiteral("1"), {}),
              QStringLiteral("Año"));

    m_console.input = "REGEDIT4\n[HKEY_USERS\\x]\n";
    EXPECT_EQ(run({"--import", "-"}), 1);
    EXPECT_THAT(m_console.error.toStdString(),
                StartsWith("galerix: standard input:2: key HKEY_USERS\\x is outside"));
}

TEST_F(CommandLineTest, FaultyImportDoesNotCreateTheStore)
{
    writeBytes(path("bad.reg"), "not a registry file");
    EXPECT_EQ(run({"--import", "bad.reg"}), 1);
    EXPECT_EQ(m_console.error,
              QByteArray("galerix: bad.reg:1: not a registry file: the first line must be "
                         "'Windows Registry Editor Version 5.00' or 'REGEDIT4'; nothing was imported\n"));
    EXPECT_EQ(run({"--import", "missing.reg"}), 1);
    // Only the start is compared, as the reason that follows the colon is not fixed by this test.
    EXPECT_THAT(m_console.error.toStdString(), StartsWith("galerix: cannot read 'missing.reg': "));
    EXPECT_FALSE(QFileInfo::exists(m_context.databasePath));
}

// A shared scheme, as the package ships the gallery: it lists itself as "1".
const char *const SharedScheme[] = {
    "Windows Registry Editor Version 5.00",
    "",
    "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Galería\\Tags]",
    "\"Order\"=\"taken\"",
    "",
    "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]",
    "\"1\"=\"Galería\"",
};

QString sharedScheme()
{
    QString text;
    for (const char *line : SharedScheme)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

// The user's own scheme "1" stays listed, and a second import of the same
// file changes nothing.
TEST_F(CommandLineTest, ImportingASharedSchemeKeepsTheUsersList)
{
    {
        // The block closes this registry before the import opens the same database.
        auto registry = store();
        registry->writeString(rootKey(QStringLiteral("Folders")), QStringLiteral("1"),
                              QStringLiteral("Fotos"));
        registry->writeString(rootKey(QStringLiteral("Fotos\\Tags")), QStringLiteral("Group"),
                              QStringLiteral("3"));
    }
    writeBytes(path("galeria.reg"), utf16le(sharedScheme()));
    // The file's "1" meets a "1" that is already taken by Fotos. Both schemes must be listed
    // afterwards, Fotos first, so the shared one is added to the list and does not overwrite the
    // entry.
    EXPECT_EQ(run({"--import", "galeria.reg"}), 0) << m_console.error.toStdString();
    EXPECT_EQ(run({"--list-schemes"}), 0);
    EXPECT_EQ(m_console.output, QByteArray("Fotos\nGalería\n"));

    // The second import finds Galería listed already. Comparing whole snapshots also catches a
    // repeated list entry or a value written differently.
    const auto once = snapshot(*store());
    EXPECT_EQ(run({"--import", "galeria.reg"}), 0) << m_console.error.toStdString();
    EXPECT_EQ(snapshot(*store()), once);
}

// Only the windows give a new store the ready gallery scheme: the command
// line stores what it is given, and nothing when it only reads.
TEST_F(CommandLineTest, TheCommandLineNeverAddsTheGalleryScheme)
{
    EXPECT_EQ(run({"--generate", "--output", "-"}), 0) << m_console.error.toStdString();
    EXPECT_EQ(run({"--list-schemes"}), 0);
    // The page written by the run before is gone from the output by now, so this looks at the list
    // alone.
    EXPECT_TRUE(m_console.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_context.databasePath));

    writeBytes(path("viajes.reg"),
               regLines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Viajes]",
                         "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]", "\"1\"=\"Viajes\""})
                   .toUtf8());
    EXPECT_EQ(run({"--import", "viajes.reg"}), 0) << m_console.error.toStdString();
    // Exactly these two keys may exist. The section for Viajes holds no values, yet its key must
    // be created.
    EXPECT_EQ(store()->subkeys(rootKey()),
              QStringList({QStringLiteral("Folders"), QStringLiteral("Viajes")}));
    EXPECT_EQ(run({"--list-schemes"}), 0);
    EXPECT_EQ(m_console.output, QByteArray("Viajes\n"));
}

TEST_F(CommandLineTest, ExportToStandardOutputAndToAFile)
{
    fillRichStore(*store());
    EXPECT_EQ(run({"--export", "-"}), 0);
    // Copied because the next run empties the caught output.
    const QByteArray exported = m_console.output;
    EXPECT_TRUE(exported.startsWith("\xFF\xFE"
                                    "W\0i\0"));
    // Standard output must carry the export byte for byte, with no line end or encoding changed on
    // the way.
    EXPECT_EQ(exported, exportRegistryFile(*store()));

    writeBytes(path("old.reg"), "older export");
    EXPECT_EQ(run({"--export", "old.reg"}), 0);
    EXPECT_TRUE(m_console.output.isEmpty());
    EXPECT_EQ(readBytes(path("old.reg")), exported);
}

TEST_F(CommandLineTest, ListSchemesInListOrderAndTellsOfUnreadableEntries)
{
    {
        auto registry = store();
        // The names are chosen so that numeric and textual order differ: 1, 2, 10 by number, but
        // 1, 10, 2 as text. They are also written out of order, and "x" is no number, so it must
        // be left out without a complaint.
        const QString list = rootKey(QStringLiteral("Folders"));
        registry->writeString(list, QStringLiteral("2"), QStringLiteral("Viajes"));
        registry->writeString(list, QStringLiteral("10"), QStringLiteral("Décimo"));
        registry->writeString(list, QStringLiteral("1"), QStringLiteral("Año 2001"));
        registry->writeString(list, QStringLiteral("x"), QStringLiteral("not listed"));
    }
    EXPECT_EQ(run({"--list-schemes"}), 0);
    EXPECT_EQ(m_console.output, QByteArray("Año 2001\nViajes\nDécimo\n"));
    EXPECT_TRUE(m_console.error.isEmpty());

    store()->setValue(rootKey(QStringLiteral("Folders")), QStringLiteral("3"), RegType::Dword,
                      QByteArray(4, '\0'));
    // One unreadable entry makes the status 1 but does not stop the listing: the readable schemes
    // are still printed in full, and the error names the entry by its number.
    EXPECT_EQ(run({"--list-schemes"}), 1);
    EXPECT_EQ(m_console.output, QByteArray("Año 2001\nViajes\nDécimo\n"));
    EXPECT_EQ(
        m_console.error,
        QByteArray("galerix: the scheme list holds an entry that is not text: Invalid data type for '3'\n"));
}

TEST_F(CommandLineTest, ListOfAStoreNeverWrittenIsEmpty)
{
    EXPECT_EQ(run({"--list-schemes"}), 0);
    EXPECT_TRUE(m_console.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_context.databasePath));
}

TEST_F(CommandLineTest, GenerateReplacesTheOutputFileWhole)
{
    // Far longer than a page with one picture. If the file were overwritten without being cut, the
    // rest of the x's would end up in page and fail the comparison with standard output at the
    // end.
    writeBytes(path("page.html"), QByteArray(100000, 'x'));
    EXPECT_EQ(run({"--generate", "--output", "page.html"}), 0) << m_console.error.toStdString();
    const QByteArray page = readBytes(path("page.html"));
    EXPECT_THAT(page.toStdString(), StartsWith("<!-- Generado por Galerix -->\r\n"));
    EXPECT_THAT(page.toStdString(), HasSubstr("<a href=\"a.gif\" alt=\"a.gif 0 bytes\">a.gif</a>\r\n"));
    // Hidden files are listed as well, so a temporary file left beside the page would be found.
    // Fotos does not appear because only files are asked for.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("page.html")});

    // A symbolic link is written through, as a shell's redirection does.
    QFile::link(path("page.html"), path("link.html"));
    EXPECT_EQ(run({"--generate", "--output=link.html"}), 0);
    // Replacing the link itself by a new file would leave a plain file here.
    EXPECT_TRUE(QFileInfo(path("link.html")).isSymLink());
    EXPECT_EQ(readBytes(path("page.html")), page);

    EXPECT_EQ(run({"--generate", "--output", "-"}), 0);
    EXPECT_EQ(m_console.output, page);
}

TEST_F(CommandLineTest, FailedGenerateWritesNothing)
{
    writeBytes(path("page.html"), "kept");
    EXPECT_EQ(run({"--generate", "--scheme", "Nada", "--output", "page.html"}), 1);
    EXPECT_EQ(m_console.error, QByteArray("galerix: scheme 'Nada' does not exist\n"));
    EXPECT_EQ(readBytes(path("page.html")), QByteArray("kept"));

    // The message shows the full path although the argument was relative, which tells the user
    // where the name was looked for.
    EXPECT_EQ(run({"--generate", "--output", "no/such/dir/page.html"}), 1);
    EXPECT_THAT(m_console.error.toStdString(),
                StartsWith("galerix: cannot write '" + path("no/such/dir/page.html").toStdString() + "': "));
    // A page that cannot be saved must not turn up on standard output instead.
    EXPECT_TRUE(m_console.output.isEmpty());
}

TEST_F(CommandLineTest, AGallerySettingThePageCannotFollowIsToldAndWritesNothing)
{
    writeBytes(path("page.html"), "kept");
    const struct
    {
        const char *value, *text, *message;
    } cases[] = {
        {"Order", "fecha",
         "galerix: 'fecha' is not a page order Galerix knows; the orders are types, name, taken "
         "and changed\n"},
        {"Reverse", "si",
         "galerix: 'si' is not a Reverse value; write 1 to turn the order round or 0 to keep it\n"},
        {"CaptionSources", "txt exiv",
         "galerix: 'exiv' is not a caption source Galerix knows; the sources are txt, xmp, iptc and exif, or "
         "'none' "
         "for none\n"},
    };
    msg::currentLanguage() = msg::Language::English; // as the program's command line speaks
    for (const auto &c : cases) {
        // The last line reads, for example, "Order"="fecha". To undo it, section() keeps
        // everything before the third quotation mark, up to "Order"=, and a pair of quotes is
        // added, giving "Order"="". This relies on the lines above holding no quotation marks.
        const QString reg = regLines({"Windows Registry Editor Version 5.00", "",
                                      "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]"})
            + QStringLiteral("\"%1\"=\"%2\"\r\n").arg(QString::fromUtf8(c.value), QString::fromUtf8(c.text));
        writeBytes(path("setting.reg"), reg.toUtf8());
        // The import takes the odd value as it is; it is only refused when a page is generated
        // from it.
        ASSERT_EQ(run({"--import", "setting.reg"}), 0) << m_console.error.toStdString();
        EXPECT_EQ(run({"--generate", "--output", "page.html"}), 1) << c.value;
        EXPECT_EQ(m_console.error, QByteArray(c.message)) << c.value;
        EXPECT_EQ(readBytes(path("page.html")), QByteArray("kept"));
        // Put right again, so that each case meets only its own fault.
        writeBytes(path("setting.reg"), (reg.section(u'"', 0, 2) + QStringLiteral("\"\"\r\n")).toUtf8());
        ASSERT_EQ(run({"--import", "setting.reg"}), 0) << m_console.error.toStdString();
    }
    msg::currentLanguage() = msg::Language::Spanish;
}

// Picture links that climb out of the page's folder are told once on
// standard error; the run, its page and its exit status go on as before.
TEST_F(CommandLineTest, LinksThatLeaveThePageFolderAreToldOnce)
{
    msg::currentLanguage() = msg::Language::English; // as the program's command line speaks
    // The language lives outside the fixture and would carry over into later tests. The guard sets
    // it back however this test is left.
    const auto spanishAgain = qScopeGuard([] { msg::currentLanguage() = msg::Language::Spanish; });
    QDir(m_dir.path()).mkpath(QStringLiteral("web"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Fotos/viaje"));
    writeBytes(path("Fotos/viaje/b.gif"), {});
    QDir(m_dir.path()).mkpath(QStringLiteral("Vacía"));
    const QByteArray told
        = "galerix: the page links to its pictures outside its own folder ('../Fotos/'): it "
          "works on this disk, but not once its folder alone is copied to a web server\n";

    EXPECT_EQ(run({"--generate", "--base", "web", "--examine", "Fotos"}), 0);
    // The whole error is compared, so the notice stands alone, while the page itself goes to
    // standard output unmixed.
    EXPECT_EQ(m_console.error, told);
    EXPECT_THAT(m_console.output.toStdString(), HasSubstr("<a href=\"../Fotos/a.gif\""));
    const QByteArray page = m_console.output;
    EXPECT_EQ(run({"--generate", "--base", "web", "--examine", "Fotos", "--output", "web/index.html"}), 0);
    EXPECT_EQ(m_console.error, told);
    EXPECT_EQ(readBytes(path("web/index.html")), page);
    // A set of albums: once for all its pages, after its empty pictures' lines.
    EXPECT_EQ(run({"--generate", "--base", "web", "--examine", "Fotos", "--album-depth", "1", "--output",
                   "web/index.html"}),
              0);
    // The album run writes other lines to standard error as well, so the notice is counted and
    // looked for at the end instead of compared with the whole.
    EXPECT_EQ(m_console.error.count(told), 1);
    EXPECT_TRUE(m_console.error.endsWith(told));

    // Pictures below the page's folder, or none to link to: nothing to tell.
    EXPECT_EQ(run({"--generate", "--base", ".", "--examine", "Fotos"}), 0);
    EXPECT_EQ(m_console.error, QByteArray());
    EXPECT_EQ(run({"--generate", "--base", "web", "--examine", "Vacía"}), 0);
    EXPECT_EQ(m_console.error, QByteArray());
}

TEST_F(CommandLineTest, HelpVersionAndWrongUsage)
{
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_THAT(m_console.output.toStdString(), StartsWith("Usage: galerix"));
    EXPECT_THAT(m_console.output.toStdString(), HasSubstr("--import FILE"));
    for (const char *option : {"--album-depth N", "--page-size N"})
        EXPECT_EQ(m_console.output.count(option), 2) << option; // in the usage and in the help
    EXPECT_TRUE(m_console.error.isEmpty());

    EXPECT_EQ(run({"--version"}), 0);
    // The version macro is a string literal, joined with its neighbours when compiled.
    EXPECT_EQ(m_console.output, QByteArray("galerix " GALERIX_VERSION "\n"));

    // Status 2 marks wrong usage, apart from the 1 of a command that was understood but failed.
    EXPECT_EQ(run({"--generate", "--export", "x"}), 2);
    EXPECT_EQ(m_console.error,
              QByteArray("galerix: '--generate' and '--export' cannot be used together\n"
                         "Try 'galerix --help' for more information.\n"));
    EXPECT_TRUE(m_console.output.isEmpty());

    // A setting out of range is wrong usage, told before the store is even opened.
    EXPECT_EQ(run({"--generate", "--page-size", "-5"}), 2);
    EXPECT_EQ(m_console.error,
              QByteArray("galerix: option '--page-size' needs a whole number from 0 to 100000, not '-5'\n"
                         "Try 'galerix --help' for more information.\n"));
    EXPECT_FALSE(QFile::exists(m_context.databasePath));
}

// Names with a line break or a terminal's escape sequence, in every message
// that names a file, a directory, the store or a scheme: each message stays
// one line, and no control character reaches the terminal.
TEST_F(CommandLineTest, ControlCharactersInNamesNeverReachTheTerminal)
{
    // A directory stands where the store's file should be, so opening it as a database has to fail
    // and the message has to show its name.
    QDir().mkpath(path("store\n\x1b[2J"));
    writeBytes(path("a\nb.reg"), "not a registry file");
    struct Case
    {
        std::initializer_list<const char *> arguments;
        QString message; // found in the error; "%1" the working directory
        // Left empty, the case keeps the fixture's own database.
        QString databasePath = {};
        int lines = 1;
    };
    // Each control character becomes one U+FFFD and the rest of the name stays readable: "store",
    // line feed, escape, "[2J" is shown as store, two replacement characters, [2J.
    const Case cases[] = {
        {{"--generate", "--examine", "gone\x1b]0;pwn\x07"},
         QStringLiteral("'%1/gone\uFFFD]0;pwn\uFFFD' is not a directory")},
        {{"--generate", "--base", "gone\n"}, QStringLiteral("'%1/gone\uFFFD' is not a directory")},
        {{"--generate", "--scheme", "x\x1b[31m"}, QStringLiteral("scheme 'x\uFFFD[31m' does not exist")},
        {{"--generate", "--output", "no\rdir/page.html"},
         QStringLiteral("cannot write '%1/no\uFFFDdir/page.html': ")},
        {{"--import", "gone\x1b[2J.reg"}, QStringLiteral("cannot read 'gone\uFFFD[2J.reg': ")},
        {{"--import", "a\nb.reg"}, QStringLiteral("a\uFFFDb.reg:1: not a registry file")},
        {{"--list-schemes"}, QStringLiteral(" %1/store\uFFFD\uFFFD[2J: "), path("store\n\x1b[2J")},
        // Wrong usage is told by the same writer, with the line that points to --help.
        {{"--\x1b[31m"}, QStringLiteral("unknown option '--\uFFFD[31m'"), {}, 2},
    };
    const CommandContext context = m_context;
    for (const Case &c : cases) {
        // Restored for every case, so a database path set by one does not reach the next.
        m_context = context;
        if (!c.databasePath.isEmpty())
            m_context.databasePath = c.databasePath;
        const std::string shown = QString::fromUtf8(*c.arguments.begin()).toStdString();
        EXPECT_NE(run(c.arguments), 0) << shown;
        // Plain replacement on a copy, since several messages have no "%1" and arg() would warn
        // about those.
        const QString message = QString(c.message).replace(QStringLiteral("%1"), m_dir.path());
        EXPECT_THAT(m_console.error.toStdString(), StartsWith("galerix: "));
        EXPECT_THAT(m_console.error.toStdString(), HasSubstr(message.toStdString()));
        // A line feed let through from a name would raise this count. That is why it is missing
        // from the characters checked below.
        EXPECT_EQ(m_console.error.count('\n'), c.lines) << shown;
        for (const char control : {'\x1b', '\x07', '\r'})
            EXPECT_FALSE(m_console.error.contains(control)) << shown;
    }
}

} // namespace
