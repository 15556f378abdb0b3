#include "cli/CommandLine.h"

#include "cli/Arguments.h"
#include "cli/CliMessages.h"
#include "cli/GeneratePage.h"
#include "cli/RegistryFile.h"
#include "cli/RegistryFileMessages.h"
#include "generator/PageGenerator.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/Language.h"
#include "platform/Registry.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace galerix {

namespace {

enum ExitStatus { Success = 0, Failure = 1, WrongUsage = 2 };

QString systemError(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

void writeStream(int fd, QByteArrayView data, const QString &streamName)
{
    if (!galerix::writeAll(fd, data))
        throw Error(msg::cliCannotWrite().arg(streamName, systemError(errno)));
}

// A message line for standard error.
QByteArray errorLine(const QString &message)
{
    return (QStringLiteral("galerix: ") + message + u'\n').toUtf8();
}

bool isStandardStream(const QString &file)
{
    return file == u"-";
}

QString absoluteIn(const CommandContext &context, const QString &file)
{
    return QDir(context.workingDirectory).absoluteFilePath(file);
}

using Writer = std::function<void(const ByteSink &write)>;

// A file is replaced whole, a FIFO or a device written into, as a shell's
// redirection would; a symbolic link is written through to its target.
void writeFile(const QString &path, const Writer &writer)
{
    try {
        writeUserFile(path, writer);
    } catch (const FileWriteError &error) {
        throw Error(msg::cliCannotWrite().arg(error.path(), error.reason()));
    }
}

void deliver(const Writer &writer, const std::optional<QString> &file, Console &console,
             const CommandContext &context)
{
    if (!file || isStandardStream(*file))
        writer([&](QByteArrayView piece) { console.writeOutput(piece); });
    else
        writeFile(absoluteIn(context, *file), writer);
}

void deliver(const QByteArray &data, const std::optional<QString> &file, Console &console,
             const CommandContext &context)
{
    deliver([&](const ByteSink &write) { write(data); }, file, console, context);
}

// --- Commands ---------------------------------------------------------------

int generate(const CommandArguments &arguments, Console &console, const CommandContext &context)
{
    OutputLines page;
    {
        Registry registry(context.databasePath, Registry::Access::ReadOnly);
        const PageJob job = preparePage(
            registry, GenerateRequest{arguments.scheme, arguments.base, arguments.examine},
            context.workingDirectory, context.defaultDirectory);
        PageGenerator generator;
        page = writePageText(job, generator);
    }
    deliver([&](const ByteSink &write) { writeSavedPage(page.text(), write); },
            arguments.output, console, context);
    return Success;
}

int listSchemes(Console &console, const CommandContext &context)
{
    Registry registry(context.databasePath, Registry::Access::ReadOnly);
    const SchemeListing listing = readSchemeListing(registry);
    QByteArray text;
    for (const SchemeListing::Entry &entry : listing.entries)
        text += entry.name.toUtf8() + '\n';
    console.writeOutput(text);
    for (const QString &error : listing.errors)
        console.writeError(errorLine(msg::cliListEntryUnreadable().arg(error)));
    return listing.errors.isEmpty() ? Success : Failure;
}

int exportStore(const CommandArguments &arguments, Console &console, const CommandContext &context)
{
    QByteArray file;
    {
        Registry registry(context.databasePath, Registry::Access::ReadOnly);
        file = exportRegistryFile(registry);
    }
    deliver(file, arguments.file, console, context);
    return Success;
}

int importFile(const CommandArguments &arguments, Console &console, const CommandContext &context)
{
    const bool fromInput = isStandardStream(arguments.file);
    const QString shownName = fromInput ? msg::cliStandardInput() : arguments.file;
    try {
        QByteArray bytes;
        if (fromInput) {
            bytes = console.readInput();
        } else {
            QFile file(absoluteIn(context, arguments.file));
            if (!file.open(QIODevice::ReadOnly))
                throw Error(msg::cliCannotRead().arg(arguments.file, file.errorString()));
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw Error(msg::cliCannotRead().arg(arguments.file, file.errorString()));
        }
        // Read whole before the store is even opened: a faulty file changes nothing.
        const QList<RegistryFileChange> changes = parseRegistryFile(bytes);
        Registry registry(context.databasePath);
        applyRegistryFile(registry, changes);
    } catch (const RegistryFileError &error) {
        const QString where = error.line() > 0 ? QStringLiteral("%1:%2").arg(shownName).arg(error.line())
                                               : shownName;
        throw Error(msg::regNothingImported().arg(where + QStringLiteral(": ") + error.message()));
    } catch (const Error &error) {
        throw Error(msg::regNothingImported().arg(error.message()));
    }
    return Success;
}

int run(const CommandArguments &arguments, Console &console, const CommandContext &context)
{
    using Command = CommandArguments::Command;
    switch (arguments.command) {
    case Command::Help:
        console.writeOutput((msg::cliUsage() + u'\n' + msg::cliHelp()).toUtf8());
        return Success;
    case Command::Version:
        console.writeOutput(QByteArrayLiteral("galerix " GALERIX_VERSION "\n"));
        return Success;
    case Command::Generate:
        return generate(arguments, console, context);
    case Command::ListSchemes:
        return listSchemes(console, context);
    case Command::Export:
        return exportStore(arguments, console, context);
    case Command::Import:
        return importFile(arguments, console, context);
    }
    return Failure;
}

} // namespace

// --- Process ----------------------------------------------------------------

void ProcessConsole::writeOutput(QByteArrayView data)
{
    writeStream(STDOUT_FILENO, data, msg::cliStandardOutput());
}

void ProcessConsole::writeError(QByteArrayView data)
{
    try {
        writeStream(STDERR_FILENO, data, QStringLiteral("standard error"));
    } catch (const Error &) {
        // Nowhere left to tell it; the exit status still does.
    }
}

QByteArray ProcessConsole::readInput()
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return data;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(msg::cliCannotRead().arg(msg::cliStandardInput(), systemError(errno)));
        }
        data.append(buffer, n);
    }
}

CommandContext processContext()
{
    return CommandContext{Registry::defaultDatabasePath(), QDir::currentPath(),
                          SchemeStore::defaultStartPath()};
}

int runCommand(const QStringList &arguments, Console &console, const CommandContext &context)
{
    try {
        return run(parseCommandArguments(arguments), console, context);
    } catch (const UsageError &error) {
        console.writeError(errorLine(error.message()) + msg::cliTryHelp().toUtf8() + '\n');
        return WrongUsage;
    } catch (const Error &error) {
        console.writeError(errorLine(error.message()));
        return Failure;
    } catch (const std::exception &error) {
        console.writeError(errorLine(QString::fromLocal8Bit(error.what())));
        return Failure;
    }
}

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

} // namespace

bool isCommandLine(int argc, char **argv)
{
    return isCommandLineArguments(argumentsOf(argc, argv));
}

int runCommandLine(int argc, char **argv)
{
    // Decoded before Qt sees them: its application object may take some away.
    const QStringList arguments = argumentsOf(argc, argv);
    msg::currentLanguage() = msg::Language::English;
    QCoreApplication application(argc, argv);
    ProcessConsole console;
    return runCommand(arguments, console, processContext());
}

} // namespace galerix
