#pragma once

#include "tests/shared/TemporaryDir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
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

// Where a sanitizer build of the program writes its reports: its standard
// error is the program's own words, which tests compare, and a report is a
// fault of its own (finishProcess() fails the test with it).
inline QString sanitizerReportFolder()
{
    static const TemporaryDir folder;
    return folder.path();
}

// Sends the sanitizers' reports to sanitizerReportFolder(), one file a
// process; a leak still ends the program with a failing status.
inline QProcessEnvironment reportsApart(QProcessEnvironment environment)
{
    const QString logPath = QStringLiteral("log_path=") + sanitizerReportFolder() + QStringLiteral("/report");
    for (const char *variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString name = QString::fromLatin1(variable);
        const QString options = environment.value(name);
        environment.insert(name, options.isEmpty() ? logPath : options + u':' + logPath);
    }
    return environment;
}

// The sanitizers' reports written since the last call, which it removes.
inline QByteArray takeSanitizerReports()
{
    QByteArray reports;
    const QDir folder(sanitizerReportFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            reports += file.readAll();
        file.remove();
    }
    return reports;
}

// A user's environment with the home and settings folder given, and no
// display: nothing of the tester's own desktop reaches the run.
inline QProcessEnvironment userEnvironment(const QString &home, const QString &config)
{
    QProcessEnvironment environment = reportsApart(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Waits for a started process; one still running after `timeoutMs` is
// killed and fails the test, and so does a sanitizer's report.
inline ProcessResult finishProcess(QProcess &process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running after " << timeoutMs << " ms";
    }
    const QByteArray reports = takeSanitizerReports();
    EXPECT_TRUE(reports.isEmpty()) << reports.toStdString();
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
    process.setProcessEnvironment(reportsApart(environment));
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    return finishProcess(process, timeoutMs);
}

} // namespace galerix::test
