/*
 * Turns a request for a page into a settled job, and the job into the bytes of the page.
 * preparePage() reads the scheme from the store, lets directories given with the request win over
 * the stored ones and checks the examined one, raising Error with a message for the user.
 * writePage() needs no store any more: it runs the generator over the job, and savedPageBytes()
 * makes UTF-8 with CR LF line ends of the collected text.
 */
#include "cli/GeneratePage.h"

#include "generator/OutputLines.h"
#include "generator/PageGenerator.h"
#include "generator/utils.h"
#include "platform/DirectoryReader.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeName.h"
#include "schemes/SchemeStore.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace galerix {

namespace {

struct DirectoryRole
{
    QString name;   // "base" or "examined", for messages
    QString option; // the option that replaces it
};

StoredScheme readRequestedScheme(Registry &registry, const QString &name,
                                 const QString &defaultDirectory)
{
    // A name that reaches the store's own keys (Folders, Tags, ...) names no scheme.
    if (!name.isEmpty() && schemeNameProblem(name))
        throw Error(msg::cliSchemeMissing().arg(name));
    std::optional<StoredScheme> scheme;
    try {
        scheme = readScheme(registry, name, defaultDirectory);
    } catch (const Error &error) {
        // Raised anew so that the message tells which scheme failed; the empty name stands for the
        // default one.
        throw Error(name.isEmpty() ? msg::cliDefaultSchemeUnreadable().arg(error.message())
                                   : msg::cliSchemeUnreadable().arg(name, error.message()));
    }
    if (!scheme)
        throw Error(msg::cliSchemeMissing().arg(name));
    return *scheme;
}

QString settleDirectory(const std::optional<QString> &given, const QString &stored,
                        const DirectoryRole &role, const QString &workingDirectory)
{
    QString path;
    if (given) {
        // A given relative path starts from the working directory: "pics" in "/home/u" becomes
        // "/home/u/pics".
        path = QDir(workingDirectory).absoluteFilePath(*given);
    } else {
        // Tested before the "/" check below, so that an unset directory is reported as missing and
        // not as foreign.
        if (stored.isEmpty() || stored == layout::NoPath)
            throw Error(msg::cliNoStoredDirectory().arg(role.name, role.option));
        if (!stored.startsWith(u'/'))
            throw Error(msg::cliStoredDirectoryForeign().arg(role.name, stored, role.option));
        path = stored;
    }
    return ProperPathName(QDir::cleanPath(path));
}

void checkReadableDirectory(const QString &path)
{
    if (!DirectoryExists(path))
        throw Error(msg::cliNotADirectory().arg(path));
    // Cleared so that a value left by an earlier call is not taken for the reason.
    errno = 0;
    DirectoryReader reader(NativePath(path));
    if (!reader.isOpen()) {
        // Kept at once, since building the message may change errno.
        const int cause = errno;
        throw Error(msg::cliCannotReadDirectory().arg(path, QString::fromLocal8Bit(std::strerror(cause))));
    }
}

bool endsLine(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

} // namespace

PageJob preparePage(Registry &registry, const GenerateRequest &request,
                    const QString &workingDirectory, const QString &defaultDirectory)
{
    const StoredScheme scheme = readRequestedScheme(registry, request.scheme, defaultDirectory);
    PageJob job;
    job.templates = scheme.templates;
    job.examined = settleDirectory(request.examine, scheme.startPath2,
                                   {QStringLiteral("examined"), QStringLiteral("--examine")},
                                   workingDirectory);
    job.base = settleDirectory(request.base, scheme.startPath,
                               {QStringLiteral("base"), QStringLiteral("--base")}, workingDirectory);
    checkReadableDirectory(job.examined);
    // Both paths are absolute and cleaned by now, whichever source they came from.
    job.relativePrefix = RelativePath(job.base, job.examined);
    return job;
}

QByteArray writePage(const PageJob &job, PageGenerator &generator)
{
    OutputLines page;
    generator.setRelativePrefix(job.relativePrefix);
    generator.WritePage(job.templates, AddBackslash(job.examined), page);
    return savedPageBytes(page.text());
}

QByteArray savedPageBytes(const QString &pageText)
{
    const QStringView text(pageText);
    QString saved;
    // Room for one added character in 64, as each lone line end grows to two; with shorter lines
    // the string grows further by itself.
    saved.reserve(text.size() + text.size() / 64);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!endsLine(text[i]))
            continue;
        saved.append(text.sliced(start, i - start));
        saved.append(u"\r\n");
        // CR LF is one line end: without this step "a\r\nb" would get an empty line between a and
        // b.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // What follows the last line end is kept as it is, with no line end added.
    saved.append(text.sliced(start));
    return saved.toUtf8();
}

} // namespace galerix
