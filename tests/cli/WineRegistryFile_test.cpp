// Registry files that went through Wine's registry editor. data/galerix-export.reg
// is our export of a small store; data/wine-export.reg is, byte for byte, what
// `wine64 regedit /E` (Wine 8.0) wrote after `regedit /S` of it. Wine writes
// line breaks in quoted texts as \r and \n, where we write hex(1), and keeps a
// key's values in name order: the store was filled in that order so that the
// way there and back gives the same bytes.
#include "CliSupport.h"
#include "cli/RegistryFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

using namespace galerix;
using namespace galerix::test;

namespace {

QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(GALERIX_CLI_TEST_DATA "/") + QString::fromUtf8(name));
}

TEST(WineRegistryFile, EveryValueOfWinesExportReadsRight)
{
    const QByteArray file = fixture("wine-export.reg");
    ASSERT_FALSE(file.isEmpty()) << "fixture missing";
    const QList<RegistryFileChange> changes = parseRegistryFile(file);

    using Kind = RegistryFileChange::Kind;
    struct Expected
    {
        Kind kind;
        QString key;
        QString name;
        quint32 type;
        QByteArray data;
    };
    const QString wine = rootKey(QStringLiteral("Wine"));
    const QString year = rootKey(QStringLiteral("Wine\\Año"));
    const Expected expected[] = {
        {Kind::CreateKey, rootKey(), {}, 0, {}},
        {Kind::CreateKey, wine, {}, 0, {}},
        {Kind::SetValue, wine, {}, RegType::Sz, "unnamed"},
        {Kind::SetValue, wine, QStringLiteral("EndBody"), RegType::Sz, "</table>\r\n"},
        {Kind::SetValue, wine, QStringLiteral("Group"), RegType::Dword, QByteArray("\4\0\0\0", 4)},
        {Kind::SetValue, wine, QStringLiteral("Lista"), RegType::MultiSz, QByteArray("uno\0dos\0\0", 9)},
        {Kind::SetValue, wine, QStringLiteral("Path"), RegType::ExpandSz, "%HOME%\\Fotos"},
        {Kind::SetValue, wine, QStringLiteral("Quoted"), RegType::Sz, "say \"hi\" C:\\dir\\"},
        {Kind::SetValue, wine, QStringLiteral("StartBody"), RegType::Sz, "<table>\r\n<tr>\tAño\n"},
        {Kind::SetValue, wine, QStringLiteral("Tabbed"), RegType::Sz, "a\tb"},
        {Kind::SetValue, wine, QStringLiteral("Título"), RegType::Sz, "Días de campo — 2001 😀 «ñ»"},
        {Kind::CreateKey, year, {}, 0, {}},
        {Kind::SetValue, year, QStringLiteral("Empty"), RegType::Sz, ""},
        {Kind::SetValue, year, QStringLiteral("Solo CR"), RegType::Sz, "a\rb"},
    };
    ASSERT_EQ(changes.size(), std::size(expected));
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const RegistryFileChange &change = changes[i];
        const Expected &want = expected[i];
        SCOPED_TRACE(testing::Message() << "change " << i << " at line " << change.line);
        EXPECT_EQ(change.kind, want.kind);
        EXPECT_EQ(change.key, want.key);
        EXPECT_EQ(change.name, want.name);
        EXPECT_EQ(change.type, want.type);
        EXPECT_EQ(change.data, want.data);
    }
}

TEST(WineRegistryFile, WinesExportOfOursComesBackAsOurs)
{
    QTemporaryDir dir;
    Registry store(dir.filePath(QStringLiteral("store.db")));
    applyRegistryFile(store, parseRegistryFile(fixture("wine-export.reg")));
    const QByteArray ours = fixture("galerix-export.reg");
    ASSERT_FALSE(ours.isEmpty()) << "fixture missing";
    EXPECT_EQ(exportRegistryFile(store), ours);
}

// The escapes one at a time, where a fixture shows only what one version of
// Wine happens to write: Wine 8.0 cuts a text at a zero character instead of
// writing \0.
TEST(WineRegistryFile, EscapesInQuotedTexts)
{
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]\r\n"
                                        "\"a\\r\\nb\"=\"x\\0y\\\\0\\\"\\n\"\r\n");
    const auto changes = parseRegistryFile(utf16le(text));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].name, QStringLiteral("a\r\nb"));
    EXPECT_EQ(changes[1].data, QByteArray("x\0y\\0\"\n", 7));
}

// --- The same by Wine itself, where it is installed ------------------------

// Debian keeps wine64 out of PATH, in /usr/lib/wine.
QString wineProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wine64"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
}

class WineProcess
{
public:
    explicit WineProcess(const QString &program)
        : m_program(program)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("WINEPREFIX"), m_dir.filePath(QStringLiteral("prefix")));
        m_environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No installer prompts, no menu entries in the user's home.
        m_environment.insert(QStringLiteral("WINEDLLOVERRIDES"),
                             QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    ~WineProcess()
    {
        // The prefix's server outlives the programs for a while; it goes
        // before the prefix does.
        const QString server = QFileInfo(m_program).dir().filePath(QStringLiteral("wineserver"));
        if (QFileInfo(server).isExecutable())
            run(server, {QStringLiteral("-k")});
    }

    // A file in the folder Wine runs in: there Wine takes it by its bare name.
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // The exit status, or a negative number when it did not end by itself.
    int regedit(const QStringList &arguments)
    {
        return run(m_program, QStringList{QStringLiteral("regedit")} + arguments);
    }

private:
    int run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QProcessEnvironment m_environment;
};

// Our export into Wine's registry and back: Wine's export of it, read by us,
// exports as the very bytes we began with.
TEST(WineRegistryFile, RoundTripThroughWinesRegistry)
{
    const QString program = wineProgram();
    if (program.isEmpty())
        GTEST_SKIP() << "wine64 is not installed; the committed fixtures stand in for it";

    WineProcess wine(program);
    const QByteArray ours = fixture("galerix-export.reg");
    writeBytes(wine.path("ours.reg"), ours);
    ASSERT_EQ(wine.regedit({QStringLiteral("/S"), QStringLiteral("ours.reg")}), 0);
    ASSERT_EQ(wine.regedit({QStringLiteral("/E"), QStringLiteral("back.reg"), programRegistryKey()}), 0);

    QTemporaryDir dir;
    Registry store(dir.filePath(QStringLiteral("store.db")));
    applyRegistryFile(store, parseRegistryFile(readBytes(wine.path("back.reg"))));
    EXPECT_EQ(exportRegistryFile(store), ours);
}

} // namespace
