// The real program run as a whole process, with its own store in a
// temporary configuration folder and no display: a window would make it fail.
#include "CliSupport.h"
#include "cli/RegistryFile.h"
#include "tests/shared/ProgramProcess.h"
#include "tests/shared/ReadOnlyFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using Result = ProcessResult;

// Gives each test a folder of its own with a home, two configuration folders and a few false
// pictures, removed again with m_dir. Tests fill the store directly through Registry, then call
// run() and look at the status, both outputs and the files left behind.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path of an invalid temporary folder is empty, so path() would point at the top of
        // the file system. A failed assertion here keeps the test's body from running.
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir : {"home", "config", "other-config", "Web/Fotos"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(dir));
        // 2048 bytes are the 2 that $KSIZE gives in the page. The upper-case ending must be
        // accepted as a picture, the text file must stay out, and none of the contents can be
        // decoded as an image.
        for (const char *name : {"b.jpg", "a.gif", "C.GIF", "notes.txt"})
            writeBytes(path("Web/Fotos/") + QString::fromUtf8(name), QByteArray(2048, 'x'));
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    // The second configuration folder lets one test work with two separate stores.
    QString storePath(const char *config = "config") const
    {
        return path(config) + QStringLiteral("/galerix/registry.db");
    }

    Result run(const QStringList &arguments, const QByteArray &input = {}, const char *config = "config")
    {
        QProcessEnvironment environment = userEnvironment(path("home"), path(config));
        // This platform needs an X display. Under the offscreen one a window would open without
        // anyone noticing.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The program runs inside the temporary folder, so relative names such as "page.html" are
        // looked up and written there.
        return runProgram(QStringLiteral(GALERIX_PROGRAM), arguments, environment, m_dir.path(), 60000,
                          input);
    }

    // Writes the scheme that DefaultPage is the result of. The base goes into StartPath and the
    // folder to examine into StartPath2, the two that --base and --examine replace for one run.
    void storeDefaultScheme(Registry &registry, const QString &base, const QString &examined)
    {
        const QString root = rootKey();
        registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("StartBody"),
                             QStringLiteral("<ul>"));
        registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("EndBody"),
                             QStringLiteral("</ul>"));
        registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("Group"), QStringLiteral("0"));
        registry.writeString(root + QStringLiteral("\\DefText"), QStringLiteral("DefTextPairs"),
                             QStringLiteral("<li><a href=\"$FILE\">$NAME</a> $KSIZE</li>"));
        registry.writeString(root + QStringLiteral("\\DefText"), QStringLiteral("DefTextNones"),
                             QStringLiteral("<li class=\"b\">$FILE</li>"));
        registry.writeString(root + QStringLiteral("\\Options"), QStringLiteral("StartPath"), base);
        registry.writeString(root + QStringLiteral("\\Options"), QStringLiteral("StartPath2"), examined);
    }

    QTemporaryDir m_dir;
};

// Compared byte for byte, line ends included. The first and third pictures use DefTextPairs and
// the second DefTextNones. $FILE is the path from the base, "Fotos/a.gif" with Web/ as base, $NAME
// is the bare name, and $KSIZE is 2048 bytes as 2. A blank line stands between two entries but not
// after the last.
const QByteArray DefaultPage = "<!-- Generado por Galerix -->\r\n"
                               "<ul>\r\n"
                               "<li><a href=\"Fotos/a.gif\">a.gif</a> 2</li>\r\n\r\n"
                               "<li class=\"b\">Fotos/C.GIF</li>\r\n\r\n"
                               "<li><a href=\"Fotos/b.jpg\">b.jpg</a> 2</li>\r\n"
                               "</ul>\r\n";

TEST_F(ProcessTest, GenerateTheDefaultSchemeToStandardOutputWithoutWritingTheStore)
{
    // The unnamed Registry is destroyed at the end of this statement, so the store is closed
    // before its bytes are read and the program starts. It sits in a unique_ptr because a bare
    // temporary cannot bind to the non-const reference.
    storeDefaultScheme(*std::make_unique<Registry>(storePath()), path("Web/"), path("Web/Fotos/"));
    const QByteArray storeBefore = readBytes(storePath());
    // A store rewritten with the same content would pass the comparison of bytes; the time of the
    // last change shows that as well.
    const auto modified = QFileInfo(storePath()).lastModified();

    const Result result = run({QStringLiteral("--generate")});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_EQ(result.output, DefaultPage);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(readBytes(storePath()), storeBefore);
    EXPECT_EQ(QFileInfo(storePath()).lastModified(), modified);
}

TEST_F(ProcessTest, GenerateANamedSchemeWithGivenDirectoriesToAFile)
{
    {
        // The block closes the store before the program opens it.
        Registry registry(storePath());
        storeDefaultScheme(registry, path("Web/"), path("Web/Fotos/"));
        const QString fotos = rootKey(QStringLiteral("Fotos"));
        registry.writeString(fotos + QStringLiteral("\\DefText"), QStringLiteral("DefTextPairs"),
                             QStringLiteral("$FILE"));
        registry.writeString(fotos + QStringLiteral("\\DefText"), QStringLiteral("DefTextNones"),
                             QStringLiteral("$FILE"));
        // Neither stored path names one of the test's folders, so the page can only come out right
        // if --base and --examine take their place.
        registry.writeString(fotos + QStringLiteral("\\Options"), QStringLiteral("StartPath"),
                             QStringLiteral("?"));
        registry.writeString(fotos + QStringLiteral("\\Options"), QStringLiteral("StartPath2"),
                             QStringLiteral("?"));
        registry.writeString(fotos + QStringLiteral("\\Tags"), QStringLiteral("Group"), QStringLiteral("0"));
    }
    // The base has to exist, as a missing one is refused. The old page shows that an existing file
    // is replaced as a whole.
    QDir(m_dir.path()).mkpath(QStringLiteral("Web/Site"));
    writeBytes(path("Web/Site/index.html"), "old page");

    // The scheme is stored as "Fotos" and asked for as "fotos", so the case of the name must not
    // matter. The base is relative and the examined folder absolute, yet the links must lead from
    // one to the other: from Web/Site to Web/Fotos is "../Fotos".
    const Result result = run({QStringLiteral("--generate"), QStringLiteral("--scheme"),
                               QStringLiteral("fotos"), QStringLiteral("--base"), QStringLiteral("Web/Site"),
                               QStringLiteral("--examine=") + path("Web/Fotos"), QStringLiteral("--output"),
                               QStringLiteral("Web/Site/index.html")});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_EQ(readBytes(path("Web/Site/index.html")),
              QByteArray("<!-- Generado por Galerix -->\r\n\r\n"
                         "../Fotos/a.gif\r\n\r\n../Fotos/C.GIF\r\n\r\n../Fotos/b.jpg\r\n\r\n"));
    // Hidden files are listed too, so a temporary file left beside the page would be found.
    EXPECT_EQ(QDir(path("Web/Site")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("index.html")});
}

TEST_F(ProcessTest, GenerateFailuresLeaveNoTrace)
{
    // No store exists yet in this test. The refusal must come before the page is created.
    const Result missing
        = run({QStringLiteral("--generate"), QStringLiteral("--scheme"), QStringLiteral("Nada"),
               QStringLiteral("--output"), QStringLiteral("page.html")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.error, QByteArray("galerix: scheme 'Nada' does not exist\n"));
    EXPECT_FALSE(QFileInfo::exists(path("page.html")));
    // Looking for a scheme must not create the folder of the store.
    EXPECT_FALSE(QFileInfo::exists(path("config/galerix")));

    const Result noDirectory
        = run({QStringLiteral("--generate"), QStringLiteral("--examine"), QStringLiteral("Nowhere")});
    EXPECT_EQ(noDirectory.status, 1);
    // The relative name is reported as a full path, resolved against the folder the program runs
    // in.
    EXPECT_EQ(noDirectory.error,
              QStringLiteral("galerix: '%1' is not a directory\n").arg(path("Nowhere")).toUtf8());
    EXPECT_TRUE(noDirectory.output.isEmpty());

    // With a scheme whose own folders exist, the given base is the only thing left to refuse.
    storeDefaultScheme(*std::make_unique<Registry>(storePath()), path("Web/"), path("Web/Fotos/"));
    const Result noBase
        = run({QStringLiteral("--generate"), QStringLiteral("--base"), QStringLiteral("Nowhere"),
               QStringLiteral("--output"), QStringLiteral("page.html")});
    EXPECT_EQ(noBase.status, 1);
    EXPECT_EQ(noBase.error,
              QStringLiteral("galerix: '%1' is not a directory\n").arg(path("Nowhere")).toUtf8());
    EXPECT_FALSE(QFileInfo::exists(path("page.html")));
}

// Damaged pictures with a line break and a terminal's escape sequence in
// their names: standard error has one line a picture, and the terminal
// never gets the sequence.
TEST_F(ProcessTest, PictureProblemsAreOneLineEachWhateverTheNames)
{
    {
        Registry registry(storePath());
        storeDefaultScheme(registry, path("Web/"), path("Web/Fotos/"));
        // $WIDTH has to come from the picture itself. The usual texts need only names and file
        // sizes, which is why the same false pictures raise no message in the other tests.
        registry.writeString(rootKey(QStringLiteral("DefText")), QStringLiteral("DefTextPairs"),
                             QStringLiteral("$NAME $WIDTH"));
        registry.writeString(rootKey(QStringLiteral("DefText")), QStringLiteral("DefTextNones"),
                             QStringLiteral("$NAME $WIDTH"));
    }
    writeBytes(path("Web/Fotos/a\nb.jpg"), "not a picture");
    writeBytes(path("Web/Fotos/x\x1b]0;pwn\x07.jpg"), "not a picture either");

    const Result result
        = run({QStringLiteral("--generate"), QStringLiteral("--output"), QStringLiteral("page.html")});
    // A picture that cannot be read is reported, but the page is still made and the command
    // succeeds.
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    // Five messages, each with its line end, split into six parts, the last one empty. A raw line
    // break from the first name would make it seven.
    const QList<QByteArray> lines = result.error.split('\n');
    // The fixture's own three pictures are no pictures either; after the last line, nothing.
    ASSERT_EQ(lines.size(), 6) << result.error.toStdString();
    for (const QByteArray &line : lines.first(5))
        EXPECT_THAT(line.toStdString(), StartsWith("galerix: cannot read the picture '"));
    EXPECT_TRUE(lines.last().isEmpty());
    // Each control character is replaced by one U+FFFD. In the second name the escape and the bell
    // go, while the printable "]0;pwn" between them stays.
    EXPECT_THAT(result.error.toStdString(), HasSubstr("'a\uFFFDb.jpg'"));
    EXPECT_THAT(result.error.toStdString(), HasSubstr("'x\uFFFD]0;pwn\uFFFD.jpg'"));
    EXPECT_FALSE(result.error.contains('\x1b'));
    EXPECT_FALSE(result.error.contains('\x07'));
}

TEST_F(ProcessTest, ListSchemes)
{
    {
        Registry registry(storePath());
        // Written as 2 before 1, while the list must come out in the order of the numbers.
        registry.writeString(rootKey(QStringLiteral("Folders")), QStringLiteral("2"),
                             QStringLiteral("Viajes"));
        registry.writeString(rootKey(QStringLiteral("Folders")), QStringLiteral("1"),
                             QStringLiteral("Año 2001"));
    }
    const Result result = run({QStringLiteral("--list-schemes")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, QByteArray("Año 2001\nViajes\n"));
}

// Export from one store, import into an empty one through standard input,
// export again: the same bytes, and the same keys and values.
TEST_F(ProcessTest, ExportImportRoundTrip)
{
    fillRichStore(*std::make_unique<Registry>(storePath()));
    const Result exported = run({QStringLiteral("--export"), QStringLiteral("schemes.reg")});
    ASSERT_EQ(exported.status, 0) << exported.error.toStdString();
    const QByteArray file = readBytes(path("schemes.reg"));
    // The two bytes are the byte-order mark of UTF-16LE.
    EXPECT_TRUE(file.startsWith("\xFF\xFE"));

    // The other configuration folder holds no store yet, so all that is found there later came
    // from this import.
    const Result imported = run({QStringLiteral("--import"), QStringLiteral("-")}, file, "other-config");
    ASSERT_EQ(imported.status, 0) << imported.error.toStdString();
    const Result again = run({QStringLiteral("--export"), QStringLiteral("-")}, {}, "other-config");
    EXPECT_EQ(again.status, 0);
    // The first export went to a file and this one to standard output, so the two ways must also
    // write the same bytes, mark included.
    EXPECT_EQ(again.output, file);

    // Equal exports alone would not show a value that both of them leave out, so the stores are
    // compared directly as well.
    Registry original(storePath(), Registry::Access::ReadOnly);
    Registry copy(storePath("other-config"), Registry::Access::ReadOnly);
    EXPECT_EQ(snapshot(copy), snapshot(original));
}

TEST_F(ProcessTest, RefusedImportChangesNothing)
{
    fillRichStore(*std::make_unique<Registry>(storePath()));
    const QByteArray storeBefore = readBytes(storePath());
    writeBytes(path("evil.reg"),
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]\r\n\r\n"
               "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\..\\..\\Microsoft]\r\n"
               "\"x\"=\"y\"\r\n"
               "[HKEY_CURRENT_USER\\Environment]\r\n"
               "\"PATH\"=\"/tmp/evil\"\r\n");

    const Result result = run({QStringLiteral("--import"), QStringLiteral("evil.reg")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error,
              QByteArray("galerix: evil.reg:7: key HKEY_CURRENT_USER\\Environment is outside "
                         "HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix; nothing was imported\n"));
    // The deletion must not have been carried out either: a file is imported whole or not at all.
    EXPECT_EQ(readBytes(storePath()), storeBefore);
    Registry store(storePath(), Registry::Access::ReadOnly);
    EXPECT_TRUE(store.keyExists(rootKey(QStringLiteral("Tags"))));
    EXPECT_FALSE(store.keyExists(QStringLiteral("Environment")));
}

// A key far deeper than the registry allows would make every later export
// walk it; it is refused at its line before the store is touched.
TEST_F(ProcessTest, ImportRefusesKeysDeeperThanTheRegistryAllows)
{
    fillRichStore(*std::make_unique<Registry>(storePath()));
    const QByteArray storeBefore = readBytes(storePath());
    // The program's key lies three levels below HKEY_CURRENT_USER (Software, Vantrel, Galerix), so
    // 20000 more make the 20003 that the message gives.
    const QString key = programRegistryKey() + QString(QStringLiteral("\\k")).repeated(20000);
    writeBytes(path("deep.reg"),
               utf16le(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[%1\\Tags]\r\n\"Group\"=\"1\"\r\n\r\n"
                                      "[%2]\r\n\"x\"=\"y\"\r\n")
                           .arg(programRegistryKey(), key)));

    const Result result = run({QStringLiteral("--import"), QStringLiteral("deep.reg")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error,
              QByteArray("galerix: deep.reg:6: a key may lie at most 512 levels below "
                         "HKEY_CURRENT_USER; this one lies 20003 levels below it; "
                         "nothing was imported\n"));
    EXPECT_EQ(readBytes(storePath()), storeBefore);
    Registry store(storePath(), Registry::Access::ReadOnly);
    // fillRichStore writes no Group under Tags, so the empty default shows that the valid section
    // was not stored either.
    EXPECT_EQ(store.readString(rootKey(QStringLiteral("Tags")), QStringLiteral("Group"), QString()),
              QString());
    // The first level of the deep path is missing too, so the key was not created in part.
    EXPECT_FALSE(store.keyExists(rootKey(QStringLiteral("k"))));
}

TEST_F(ProcessTest, UsageHelpAndVersion)
{
    // Help goes to standard output with status 0 because it was asked for; wrong usage below uses
    // standard error.
    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output.toStdString(), StartsWith("Usage: galerix"));
    EXPECT_TRUE(help.error.isEmpty());

    const Result version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.output.toStdString(), StartsWith("galerix "));

    // Without a display a window could not even start: status 2 shows none was tried.
    for (const QStringList &wrong : {QStringList{QStringLiteral("--generate"), QStringLiteral("--bogus")},
                                     QStringList{QStringLiteral("--import")},
                                     QStringList{QStringLiteral("--scheme"), QStringLiteral("Fotos")},
                                     QStringList{QStringLiteral("foo.jpg")},
                                     QStringList{QStringLiteral("-v")}, QStringList{QStringLiteral("-help")},
                                     QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("-")},
                                     QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}}) {
        const Result result = run(wrong);
        // Status 2 stands for arguments that were not understood, while a command that was
        // understood and then failed gives 1 in the other tests.
        EXPECT_EQ(result.status, 2) << wrong.join(u' ').toStdString();
        EXPECT_THAT(result.error.toStdString(), StartsWith("galerix: "));
        EXPECT_THAT(result.error.toStdString(), HasSubstr("\nTry 'galerix --help' for more information.\n"));
        // One line with the reason and one with the hint, so the full usage text is not printed
        // for a mistake.
        EXPECT_EQ(result.error.count('\n'), 2) << result.error.toStdString();
        EXPECT_TRUE(result.output.isEmpty());
    }
}

} // namespace

namespace {

TEST_F(ProcessTest, AStoreInAReadOnlyFolderIsReadAndWritesAreRefusedNamingTheFolder)
{
    fillRichStore(*std::make_unique<Registry>(storePath()));
    // Overwrites the StartBody of the rich store, so that --generate gives DefaultPage again.
    storeDefaultScheme(*std::make_unique<Registry>(storePath()), path("Web/"), path("Web/Fotos/"));
    Registry(storePath()).writeString(layout::listKey(), QStringLiteral("1"), QStringLiteral("Fotos"));
    // Taken while the folder can still be written, as the measure for the export made afterwards.
    const QByteArray exported = run({QStringLiteral("--export"), QStringLiteral("-")}).output;
    const QString folder = path("config") + QStringLiteral("/galerix");
    const QByteArray storeBefore = readBytes(storePath());
    // Comes after the last write to the store. The test is skipped, not failed, where the folder
    // cannot be made read-only.
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.ready())
        GTEST_SKIP() << readOnly.skipped().toStdString();

    // The three commands that only read must give the same results as in a folder that can be
    // written.
    const Result list = run({QStringLiteral("--list-schemes")});
    EXPECT_EQ(list.status, 0) << list.error.toStdString();
    EXPECT_EQ(list.output, QByteArray("Fotos\n"));
    const Result exportAgain = run({QStringLiteral("--export"), QStringLiteral("-")});
    EXPECT_EQ(exportAgain.status, 0) << exportAgain.error.toStdString();
    EXPECT_EQ(exportAgain.output, exported);
    const Result generate = run({QStringLiteral("--generate")});
    EXPECT_EQ(generate.status, 0) << generate.error.toStdString();
    EXPECT_EQ(generate.output, DefaultPage);

    // Lies in the test's own folder, which stays writable; only the store's folder is closed.
    writeBytes(path("new.reg"),
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Nuevo]\r\n");
    const Result import = run({QStringLiteral("--import"), QStringLiteral("new.reg")});
    EXPECT_EQ(import.status, 1);
    // The message names both the store and its folder, since it is the folder that stands in the
    // way.
    EXPECT_EQ(import.error,
              QStringLiteral("galerix: Cannot write the settings store %1: the folder %2 is "
                             "read-only; nothing was imported\n")
                  .arg(storePath(), folder)
                  .toUtf8());
    // The refused import must leave the bytes of the store as they were.
    EXPECT_EQ(readBytes(storePath()), storeBefore);
}

TEST_F(ProcessTest, ASpecialFileAtTheStoresPlaceIsRefusedAtOnce)
{
    QDir().mkpath(path("config/galerix"));
    // Opening a FIFO to read normally waits until somebody opens it to write. Nobody does here, so
    // a program that opened it without looking at its kind first would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
    for (const QStringList &arguments : {QStringList{QStringLiteral("--list-schemes")},
                                         QStringList{QStringLiteral("--export"), QStringLiteral("-")},
                                         QStringList{QStringLiteral("--generate")}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments.join(u' ').toStdString();
        EXPECT_THAT(result.error.toStdString(), HasSubstr("it is not a regular file"));
        EXPECT_TRUE(result.output.isEmpty());
    }
    EXPECT_EQ(QFileInfo(storePath()).isFile(), false); // still the FIFO
}

// Reads a FIFO while the program writes it, as a shell's reader would.
class FifoReader
{
public:
    explicit FifoReader(const QString &fifo)
    {
        // Started before the program, because opening a FIFO to write normally waits for a reader.
        // The reader in turn waits in its own process, not in the test's.
        m_cat.start(QStringLiteral("cat"), {fifo});
        EXPECT_TRUE(m_cat.waitForStarted());
    }
    QByteArray read()
    {
        // cat ends when the writer closes the FIFO, so this returns the complete output. One
        // reader serves for one write.
        EXPECT_TRUE(m_cat.waitForFinished(60000));
        return m_cat.readAllStandardOutput();
    }

private:
    QProcess m_cat;
};

TEST_F(ProcessTest, FifosAndDevicesAreWrittenIntoAndNeverReplaced)
{
    storeDefaultScheme(*std::make_unique<Registry>(storePath()), path("Web/"), path("Web/Fotos/"));
    const QString fifo = path("page.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Has to exist before run(), which returns only once the program has ended.
    FifoReader reader(fifo);
    const Result generate = run({QStringLiteral("--generate"), QStringLiteral("--output"), fifo});
    EXPECT_EQ(generate.status, 0) << generate.error.toStdString();
    EXPECT_EQ(reader.read(), DefaultPage);

    // The first cat ended with the first write, so the second needs a reader of its own.
    FifoReader exportReader(fifo);
    const Result exported = run({QStringLiteral("--export"), fifo});
    EXPECT_EQ(exported.status, 0) << exported.error.toStdString();
    EXPECT_TRUE(exportReader.read().startsWith("\xff\xfeW\0i\0n\0"));

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // A page put in place by renaming a new file over the name would leave a regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A device that takes everything, and one that is always full. Root makes
    // its own in the test's folder rather than risk the system's.
    QString null = QStringLiteral("/dev/null");
    QString full = QStringLiteral("/dev/full");
    if (::geteuid() == 0) {
        null = path("null");
        full = path("full");
        // On Linux, character device 1:3 is the null device and 1:7 the full one, so these behave
        // like the system's own.
        ASSERT_EQ(::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    const Result toNull = run({QStringLiteral("--generate"), QStringLiteral("--output"), null});
    EXPECT_EQ(toNull.status, 0) << toNull.error.toStdString();
    // Every write to this device fails for lack of space, so the error has to be noticed and end
    // in status 1.
    const Result toFull = run({QStringLiteral("--export"), full});
    EXPECT_EQ(toFull.status, 1);
    // The reason is taken from strerror, so the test does not depend on the wording of the C
    // library.
    EXPECT_EQ(toFull.error,
              QStringLiteral("galerix: cannot write '%1': %2\n")
                  .arg(full, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                  .toUtf8());
    // Both must still be devices, the one that took the page and the one where writing failed.
    for (const QString &device : {null, full}) {
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device.toStdString();
    }
}

} // namespace
