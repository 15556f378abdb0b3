#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace galerix {

// The program's command line: batch generation and the exchange of schemes
// through registry files. main() hands over before any window exists:
//
//     if (galerix::isCommandLine(argc, argv))
//         return galerix::runCommandLine(argc, argv);
//
// It runs without a display, under a QCoreApplication only. Messages go to
// standard error in English; the exit status is 0 on success, 1 on failure,
// 2 on wrong usage, 130 when interrupted while pictures were read.
bool isCommandLine(int argc, char **argv);
int runCommandLine(int argc, char **argv);

// The standard streams of one run.
class Console
{
public:
    virtual ~Console() = default;
    // Raises galerix::Error when the stream cannot take the data.
    virtual void writeOutput(QByteArrayView data) = 0;
    virtual void writeError(QByteArrayView data) = 0;
    // The whole of standard input; raises galerix::Error when it cannot be read.
    virtual QByteArray readInput() = 0;
    // Whether standard error is a terminal, where progress may be shown.
    virtual bool errorIsTerminal() const { return false; }
};

// Where a run finds the store and resolves relative paths.
struct CommandContext
{
    QString databasePath; // the settings store's file
    QString workingDirectory; // for relative --base, --examine, --output and files
    QString defaultDirectory; // what a scheme without a stored directory stands for
    // Whether Ctrl-C (SIGINT) stops the reading of pictures between two of
    // them, rather than ending the process where it stands.
    bool catchInterrupt = false;
};

// The file descriptors 0, 1 and 2 of the process.
class ProcessConsole final : public Console
{
public:
    void writeOutput(QByteArrayView data) override;
    void writeError(QByteArrayView data) override;
    QByteArray readInput() override;
    bool errorIsTerminal() const override;
};

// The current process's store, working directory and pictures folder.
CommandContext processContext();

// Runs the command of `arguments` (without the program's name); returns the
// exit status.
int runCommand(const QStringList &arguments, Console &console, const CommandContext &context);

} // namespace galerix
