#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The program run as a whole process, as a user would start it.
namespace galerix::test {

struct ProcessResult
{
    int status = -1; // the exit status; -1 when it did not exit normally
    QByteArray output;
    QByteArray error;
};

// A user's environment with the home and settings folder given, and no
// display: nothing of the tester's own desktop reaches the run.
inline QProcessEnvironment userEnvironment(const QString &home, const QString &config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Waits for a started process; one still running after `timeoutMs` is
// killed and fails the test.
inline ProcessResult finishProcess(QProcess &process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running after " << timeoutMs << " ms";
    }
    ProcessResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

// Runs `program` to its end in `directory`.
inline ProcessResult runProgram(const QString &program, const QStringList &arguments,
                                const QProcessEnvironment &environment, const QString &directory,
                                int timeoutMs = 60000, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    return finishProcess(process, timeoutMs);
}

} // namespace galerix::test
