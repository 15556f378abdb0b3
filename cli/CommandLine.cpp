#include "cli/CommandLine.h"

#include "cli/Arguments.h"
#include "cli/CliMessages.h"
#include "cli/PageJob.h"
#include "cli/RegistryFile.h"
#include "cli/RegistryFileMessages.h"
#include "generator/JobProgress.h"
#include "generator/PageBytes.h"
#include "generator/PageGenerator.h"
#include "generator/PageLinkMessages.h"
#include "generator/PageSetRun.h"
#include "generator/PageSetSave.h"
#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/Language.h"
#include "platform/base/ShownName.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>

namespace galerix {

namespace {

enum ExitStatus { Success = 0, Failure = 1, WrongUsage = 2, Interrupted = 130 };

QString systemError(int cause)
{
    return QString::fromLocal8Bit(std::strerror(cause));
}

void writeStream(int fd, QByteArrayView data, const QString &streamName)
{
    if (!galerix::writeAll(fd, data))
        throw Error(msg::cliCannotWrite().arg(streamName, systemError(errno)));
}

// A message line for standard error. Every message is one line, and a name
// in it that came some way without its control characters shown (a line
// break, an escape sequence for the terminal) must not split it or reach
// the terminal raw.
QByteArray errorLine(const QString &message)
{
    return (QStringLiteral("galerix: ") + shownName(message) + u'\n').toUtf8();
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
        throw Error(msg::cliCannotWrite().arg(shownName(error.path()), error.reason()));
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

std::atomic_bool interruptRequest{false};

extern "C" void onInterrupt(int)
{
    interruptRequest.store(true);
}

// While pictures are read, Ctrl-C stops the workers between two pictures, so
// no thumbnail is left half-written; a second one ends the program at once.
class InterruptScope
{
public:
    explicit InterruptScope(bool active)
        : m_active(active)
    {
        interruptRequest.store(false);
        if (!m_active)
            return;
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptScope()
    {
        if (m_active)
            ::sigaction(SIGINT, &m_previous, nullptr);
    }
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

    // What the workers ask between two pictures; nothing when Ctrl-C is left alone.
    std::function<bool()> cancelled() const
    {
        if (!m_active)
            return {};
        return [] { return interruptRequest.load(); };
    }

private:
    bool m_active;
    struct sigaction m_previous = {};
};

// Shows how far the pictures are on one line of a terminal, now and then;
// workers call it from their threads.
class ProgressLine
{
public:
    ProgressLine(Console &console, bool shown)
        : m_console(console)
        , m_shown(shown)
    {
    }
    ~ProgressLine() { finish(); }

    void show(const QString &format, qsizetype done, qsizetype total)
    {
        if (!m_shown)
            return;
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - m_last < std::chrono::milliseconds(100))
            return;
        // The end of a run of pictures is told by the work and by the runner after it.
        if (done == m_lastDone && total == m_lastTotal)
            return;
        m_last = now;
        m_lastDone = done;
        m_lastTotal = total;
        m_console.writeError(('\r' + format.arg(done).arg(total) + QStringLiteral("\x1b[K")).toUtf8());
        m_written = true;
    }

    void finish()
    {
        std::lock_guard lock(m_mutex);
        if (m_written)
            m_console.writeError("\n");
        m_written = false;
    }

private:
    Console &m_console;
    const bool m_shown;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last{};
    qsizetype m_lastDone = -1;
    qsizetype m_lastTotal = -1;
    bool m_written = false;
};

// The command line's side of reading pictures: its progress line, Ctrl-C
// while pictures are read, and --jobs; one count over all the pictures of
// the run, however many albums they lie in.
class CliPictures : public JobProgress
{
public:
    CliPictures(const CommandArguments &arguments, Console &console, const CommandContext &context)
        : m_context(context)
        , m_progress(console, console.errorIsTerminal())
        , m_runner(
              [this](const PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
                  const InterruptScope interrupts(m_context.catchInterrupt);
                  return runPictureWork(request, files);
              },
              *this, 0, arguments.jobs)
    {
    }

    void setTotal(qsizetype total) { m_runner.setTotal(total); }
    void finish() { m_progress.finish(); }
    qsizetype thumbnailsMade() const { return m_runner.thumbnailsMade(); }
    PageGenerator::PictureRunner runner() { return m_runner.runner(); }

    void picturesRead(qsizetype done, qsizetype total, bool thumbnails) override
    {
        m_progress.show(thumbnails ? msg::cliMakingThumbnails() : msg::cliReadingPictures(), done, total);
        if (done >= total)
            m_progress.finish();
    }
    // Only a handler of Ctrl-C (InterruptScope) ever sets it.
    bool stopRequested() override { return interruptRequest.load(); }

private:
    const CommandContext &m_context;
    ProgressLine m_progress;
    JobPictureRunner m_runner;
};

void reportProblems(const std::vector<PictureProblem> &problems, bool linksLeaveBase,
                    const PageGenerator &generator, Console &console)
{
    for (const PictureProblem &problem : problems)
        console.writeError(errorLine(problem.message));
    if (linksLeaveBase)
        console.writeError(errorLine(msg::linksLeaveBase().arg(generator.state().RelativePrefix)));
}

void reportProblems(const PageGenerator &generator, Console &console)
{
    reportProblems(generator.problems(), generator.linksLeaveBase(), generator, console);
}

void reportProblems(const PageSetRun &run, const PageGenerator &generator, Console &console)
{
    reportProblems(run.problems(), run.linksLeaveBase(), generator, console);
}

// On a terminal, a set run ends by saying what it made; scripts read nothing more.
void reportSet(const PageSetRun &run, const CliPictures &pictures, Console &console)
{
    if (console.errorIsTerminal())
        console.writeError(errorLine(msg::cliSetSummary(
            qsizetype(run.places().size()), qsizetype(run.albums().size()), run.albums().front().total,
            run.makesThumbnails() ? pictures.thumbnailsMade() : -1)));
}

// A set of pages (albums, or pages of PageSize entries): every page written
// from the first, at --output, beside it; nothing is written when a page
// cannot have its place or a file at it is not one this program wrote.
int generateSet(const PageJob &job, const CommandArguments &arguments, Console &console,
                const CommandContext &context)
{
    const bool toStandardOutput = !arguments.output || isStandardStream(*arguments.output);
    const QFileInfo first(toStandardOutput ? QString() : absoluteIn(context, *arguments.output));
    const QByteArray firstName
        = toStandardOutput ? QByteArray(DefaultFirstPageName) : QFile::encodeName(first.fileName());
    PageGenerator generator;
    CliPictures pictures(arguments, console, context);
    PageSetRun run(generator, job.templates, job.base, job.examined, firstName);
    pictures.setTotal(run.picturesToRead());
    if (toStandardOutput && run.places().size() > 1) {
        console.writeError(errorLine(msg::cliSetToStandardOutput().arg(run.places().size())));
        return WrongUsage;
    }
    if (toStandardOutput) {
        // One page, as a single page goes: to standard output.
        const PageSet set = writePageSet(run, pictures.runner());
        reportProblems(run, generator, console);
        deliver([&](const ByteSink &write) { writePageBytes(set.pages.front().text.text(), write); },
                arguments.output, console, context);
        reportSet(run, pictures, console);
        return Success;
    }

    PageSetTarget target{QFile::encodeName(first.absolutePath()), firstName, {}, run.thumbFolder()};
    for (const PagePlace &place : run.places())
        target.paths.push_back(place.path);
    // --output names the first page: the pages this program wrote before are
    // replaced without a question, as a shell's redirection replaces a file.
    try {
        saveWholePageSet(target, {}, [&](const PageSetWrite &write) {
            run.run(pictures.runner(), [&](SetPage page) { write(page.index, page.text.text()); });
        });
    } catch (const Cancelled &) {
        pictures.finish();
        console.writeError(errorLine(msg::cliSetInterrupted()));
        return Interrupted;
    }
    reportProblems(run, generator, console);
    reportSet(run, pictures, console);
    return Success;
}

int generate(const CommandArguments &arguments, Console &console, const CommandContext &context)
{
    PageJob job;
    {
        Registry registry(context.databasePath, Registry::Access::ReadOnly);
        const GenerateRequest request{arguments.scheme, arguments.base, arguments.examine,
                                      arguments.settings};
        job = preparePage(registry, request, context.workingDirectory, context.defaultDirectory);
    }
    if (makesPageSet(job.templates))
        return generateSet(job, arguments, console, context);

    OutputLines page;
    PageGenerator generator;
    CliPictures pictures(arguments, console, context);
    generator.setPictureRunner(pictures.runner());
    try {
        page = writePageText(job, generator);
    } catch (const Cancelled &) {
        pictures.finish();
        console.writeError(errorLine(msg::cliInterrupted()));
        return Interrupted;
    }
    reportProblems(generator, console);
    deliver([&](const ByteSink &write) { writePageBytes(page.text(), write); }, arguments.output, console,
            context);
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
    const QString shownFile = fromInput ? msg::cliStandardInput() : shownName(arguments.file);
    try {
        QByteArray bytes;
        if (fromInput) {
            bytes = console.readInput();
        } else {
            QFile file(absoluteIn(context, arguments.file));
            if (!file.open(QIODevice::ReadOnly))
                throw Error(msg::cliCannotRead().arg(shownFile, file.errorString()));
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw Error(msg::cliCannotRead().arg(shownFile, file.errorString()));
        }
        // Read whole before the store is even opened: a faulty file changes nothing.
        const QList<RegistryFileChange> changes = parseRegistryFile(bytes);
        Registry registry(context.databasePath);
        applyRegistryFile(registry, changes);
    } catch (const RegistryFileError &error) {
        const QString where
            = error.line() > 0 ? QStringLiteral("%1:%2").arg(shownFile).arg(error.line()) : shownFile;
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
    case Command::Generate: return generate(arguments, console, context);
    case Command::ListSchemes: return listSchemes(console, context);
    case Command::Export: return exportStore(arguments, console, context);
    case Command::Import: return importFile(arguments, console, context);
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

bool ProcessConsole::errorIsTerminal() const
{
    return ::isatty(STDERR_FILENO) == 1;
}

CommandContext processContext()
{
    return CommandContext{Registry::defaultDatabasePath(), QDir::currentPath(),
                          SchemeStore::defaultStartPath(), true};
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
