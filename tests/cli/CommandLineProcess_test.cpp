// The real program run as a whole process, with its own store in a
// temporary configuration folder and no display: a window would make it fail.
#include "cli/RegistryFile.h"

#include "CliSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct Result
{
    int status = -1;
    QByteArray output;
    QByteArray error;
};

class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir : {"home", "config", "other-config", "Web/Fotos"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(dir));
        for (const char *name : {"b.jpg", "a.gif", "C.GIF", "notes.txt"})
            writeBytes(path("Web/Fotos/") + QString::fromUtf8(name), QByteArray(2048, 'x'));
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    QString storePath(const char *config = "config") const
    {
        return path(config) + QStringLiteral("/galerix/registry.db");
    }

    Result run(const QStringList &arguments, const QByteArray &input = {}, const char *config = "config")
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(config));
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(GALERIX_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        Result result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = process.readAllStandardOutput();
        result.error = process.readAllStandardError();
        return result;
    }

    void storeDefaultScheme(Registry &registry, const QString &base, const QString &examined)
    {
        const QString root = rootKey();
        registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("StartBody"), QStringLiteral("<ul>"));
        registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("EndBody"), QStringLiteral("</ul>"));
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

const QByteArray DefaultPage = "<!-- Generado por Galerix -->\r\n"
                               "<ul>\r\n"
                               "<li><a href=\"Fotos/a.gif\">a.gif</a> 2</li>\r\n\r\n"
                               "<li class=\"b\">Fotos/C.GIF</li>\r\n\r\n"
                               "<li><a href=\"Fotos/b.jpg\">b.jpg</a> 2</li>\r\n"
                               "</ul>\r\n";

TEST_F(ProcessTest, GenerateTheDefaultSchemeToStandardOutputWithoutWritingTheStore)
{
    storeDefaultScheme(*std::make_unique<Registry>(storePath()), path("Web/"), path("Web/Fotos/"));
    const QByteArray storeBefore = readBytes(storePath());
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
        Registry registry(storePath());
        storeDefaultScheme(registry, path("Web/"), path("Web/Fotos/"));
        const QString fotos = rootKey(QStringLiteral("Fotos"));
        registry.writeString(fotos + QStringLiteral("\\DefText"), QStringLiteral("DefTextPairs"), QStringLiteral("$FILE"));
        registry.writeString(fotos + QStringLiteral("\\DefText"), QStringLiteral("DefTextNones"), QStringLiteral("$FILE"));
        registry.writeString(fotos + QStringLiteral("\\Options"), QStringLiteral("StartPath"), QStringLiteral("?"));
        registry.writeString(fotos + QStringLiteral("\\Options"), QStringLiteral("StartPath2"), QStringLiteral("?"));
        registry.writeString(fotos + QStringLiteral("\\Tags"), QStringLiteral("Group"), QStringLiteral("0"));
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("Web/Site"));
    writeBytes(path("Web/Site/index.html"), "old page");

    const Result result = run({QStringLiteral("--generate"), QStringLiteral("--scheme"), QStringLiteral("fotos"),
                               QStringLiteral("--base"), QStringLiteral("Web/Site"),
                               QStringLiteral("--examine=") + path("Web/Fotos"),
                               QStringLiteral("--output"), QStringLiteral("Web/Site/index.html")});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_EQ(readBytes(path("Web/Site/index.html")),
              QByteArray("<!-- Generado por Galerix -->\r\n\r\n"
                         "../Fotos/a.gif\r\n\r\n../Fotos/C.GIF\r\n\r\n../Fotos/b.jpg\r\n\r\n"));
    EXPECT_EQ(QDir(path("Web/Site")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("index.html")});
}

TEST_F(ProcessTest, GenerateFailuresLeaveNoTrace)
{
    const Result missing = run({QStringLiteral("--generate"), QStringLiteral("--scheme"), QStringLiteral("Nada"),
                                QStringLiteral("--output"), QStringLiteral("page.html")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.error, QByteArray("galerix: scheme 'Nada' does not exist\n"));
    EXPECT_FALSE(QFileInfo::exists(path("page.html")));
    EXPECT_FALSE(QFileInfo::exists(path("config/galerix")));

    const Result noDirectory = run({QStringLiteral("--generate"), QStringLiteral("--examine"), QStringLiteral("Nowhere")});
    EXPECT_EQ(noDirectory.status, 1);
    EXPECT_EQ(noDirectory.error, QStringLiteral("galerix: '%1' is not a directory\n").arg(path("Nowhere")).toUtf8());
    EXPECT_TRUE(noDirectory.output.isEmpty());
}

TEST_F(ProcessTest, ListSchemes)
{
    {
        Registry registry(storePath());
        registry.writeString(rootKey(QStringLiteral("Folders")), QStringLiteral("2"), QStringLiteral("Viajes"));
        registry.writeString(rootKey(QStringLiteral("Folders")), QStringLiteral("1"), QStringLiteral("Año 2001"));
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
    EXPECT_TRUE(file.startsWith("\xFF\xFE"));

    const Result imported = run({QStringLiteral("--import"), QStringLiteral("-")}, file, "other-config");
    ASSERT_EQ(imported.status, 0) << imported.error.toStdString();
    const Result again = run({QStringLiteral("--export"), QStringLiteral("-")}, {}, "other-config");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, file);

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
    EXPECT_EQ(result.error, QByteArray("galerix: evil.reg:7: key HKEY_CURRENT_USER\\Environment is outside "
                                       "HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix; nothing was imported\n"));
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
    const QString key = programRegistryKey() + QString(QStringLiteral("\\k")).repeated(20000);
    writeBytes(path("deep.reg"), utf16le(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                                        "[%1\\Tags]\r\n\"Group\"=\"1\"\r\n\r\n"
                                                        "[%2]\r\n\"x\"=\"y\"\r\n")
                                             .arg(programRegistryKey(), key)));

    const Result result = run({QStringLiteral("--import"), QStringLiteral("deep.reg")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, QByteArray("galerix: deep.reg:6: a key may lie at most 512 levels below "
                                       "HKEY_CURRENT_USER; this one lies 20003 levels below it; "
                                       "nothing was imported\n"));
    EXPECT_EQ(readBytes(storePath()), storeBefore);
    Registry store(storePath(), Registry::Access::ReadOnly);
    EXPECT_EQ(store.readString(rootKey(QStringLiteral("Tags")), QStringLiteral("Group"), QString()), QString());
    EXPECT_FALSE(store.keyExists(rootKey(QStringLiteral("k"))));
}

TEST_F(ProcessTest, UsageHelpAndVersion)
{
    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output.toStdString(), StartsWith("Usage: galerix"));
    EXPECT_TRUE(help.error.isEmpty());

    const Result version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.output.toStdString(), StartsWith("galerix "));

    for (const QStringList &wrong : {QStringList{QStringLiteral("--generate"), QStringLiteral("--bogus")},
                                     QStringList{QStringLiteral("--import")},
                                     QStringList{QStringLiteral("--scheme"), QStringLiteral("Fotos")}}) {
        const Result result = run(wrong);
        EXPECT_EQ(result.status, 2) << wrong.join(u' ').toStdString();
        EXPECT_THAT(result.error.toStdString(), HasSubstr("Try 'galerix --help' for more information."));
        EXPECT_TRUE(result.output.isEmpty());
    }
}

} // namespace
