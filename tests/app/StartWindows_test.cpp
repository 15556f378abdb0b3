// The program started for its windows as a whole process: what the terminal
// it was started from gets to see.
#include "tests/shared/ProgramProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using Result = galerix::test::ProcessResult;

class StartWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *dir : {"home", "config", "runtime"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromUtf8(dir)));
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const char *relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }

    // A desktop session's environment without its display: the test's own
    // settings of the toolkit and the browser engine are left out.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
              "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QTWEBENGINE_CHROMIUM_FLAGS",
              "QTWEBENGINE_DISABLE_SANDBOX", "GALERIX_QUIT_AFTER_START"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        // Under AddressSanitizer the real desktop stack this test starts (the
        // browser engine, D-Bus, fontconfig) fails the sized-delete check and
        // leaves its own objects at exit, in code that is not ours; the other
        // checks stay, and the window tests check our code for leaks.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.isEmpty())
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               asan + QStringLiteral(":new_delete_type_mismatch=0:detect_leaks=0"));
        return environment;
    }

    Result run(const QProcessEnvironment &environment)
    {
        return galerix::test::runProgram(QStringLiteral(GALERIX_PROGRAM), {}, environment, m_dir.path(),
                                         120000);
    }

    QTemporaryDir m_dir;
};

TEST_F(StartWindowsTest, WithoutADisplayOneLineSaysSo)
{
    const Result result = run(environment());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error,
              QByteArray("galerix: cannot start the windows: no display (DISPLAY and WAYLAND_DISPLAY "
                         "are unset); use --help for the command line\n"));
    EXPECT_TRUE(result.output.isEmpty());
}

// A display that does not answer is only found out by the toolkit, whose
// failure would abort with advice to reinstall the program.
TEST_F(StartWindowsTest, ADisplayThatDoesNotAnswerIsToldInOneLine)
{
    const QString display = QStringLiteral(":4093");
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X4093")))
        GTEST_SKIP() << "a display server answers at " << display.toStdString();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), display);
    const Result result = run(env);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.error.toStdString(),
                StartsWith("galerix: cannot start the windows: the display could not be opened ("));
    EXPECT_THAT(result.error.toStdString(), HasSubstr("; use --help for the command line\n"));
    EXPECT_EQ(result.error.count('\n'), 1) << result.error.toStdString();
    EXPECT_THAT(result.error.toStdString(), Not(HasSubstr("Reinstalling")));
}

// An X server of the test's own, in memory, on a display number it chose
// itself; ended with the test.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // It writes the number to its standard output once it takes connections.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(xvfb,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24")});
        if (!m_server.waitForStarted())
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(30000)) { }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_name = u':' + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished();
        }
    }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Empty when no server could be started.
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// The windows and the preview's browser engine start on a real display, and
// the program ends once the engine has shown its first page: the terminal
// got nothing.
TEST_F(StartWindowsTest, TheStartIsQuiet)
{
    const VirtualDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no X server to start (Xvfb)";
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("GALERIX_QUIT_AFTER_START"), QStringLiteral("1"));
    const Result result = run(env);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error.toStdString(), "");
    EXPECT_TRUE(result.output.isEmpty());

    // The first start made the new user's store, with the ready gallery scheme in its list.
    const Result list = galerix::test::runProgram(
        QStringLiteral(GALERIX_PROGRAM), {QStringLiteral("--list-schemes")}, environment(), m_dir.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, QByteArray("Galería\n"));
}

} // namespace
