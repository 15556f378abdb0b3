#include "cli/PageJob.h"

#include "cli/CliMessages.h"
#include "generator/GeneratePage.h"
#include "generator/OutputLines.h"
#include "generator/PageBytes.h"
#include "generator/PageGenerator.h"
#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/store/Registry.h"
#include "platform/volumes/DirectoryReader.h"
#include "platform/volumes/Paths.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeName.h"
#include "schemes/SchemeStore.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace galerix {

namespace {

struct DirectoryRole
{
    QString name; // "base" or "examined", for messages
    QString option; // the option that replaces it
};

// The store's keys ignore letter case but not accents: a name that misses
// a scheme by an accent gets that scheme's name offered, never taken for it.
Error missingScheme(Registry &registry, const QString &name)
{
    std::optional<QString> near;
    try {
        near = nearSchemeName(readSchemeListing(registry).names(), name);
    } catch (const Error &) {
        // The list cannot be read: the name is missing all the same.
    }
    if (near)
        return Error(msg::cliSchemeMissingNear().arg(shownName(name), shownName(*near)));
    return Error(msg::cliSchemeMissing().arg(shownName(name)));
}

StoredScheme readRequestedScheme(Registry &registry, const QString &name, const QString &defaultDirectory)
{
    // A name that reaches the store's own keys (Folders, Tags, ...) names no scheme.
    if (!name.isEmpty() && schemeKeyProblem(name))
        throw Error(msg::cliSchemeMissing().arg(shownName(name)));
    std::optional<StoredScheme> scheme;
    try {
        scheme = readScheme(registry, name, defaultDirectory);
    } catch (const Error &error) {
        throw Error(name.isEmpty() ? msg::cliDefaultSchemeUnreadable().arg(error.message())
                                   : msg::cliSchemeUnreadable().arg(shownName(name), error.message()));
    }
    if (!scheme)
        throw missingScheme(registry, name);
    return *scheme;
}

QString settleDirectory(const std::optional<QString> &given, const QString &stored, const DirectoryRole &role,
                        const QString &workingDirectory)
{
    QString path;
    if (given) {
        path = QDir(workingDirectory).absoluteFilePath(*given);
    } else {
        if (stored.isEmpty() || stored == NoSelectedPath)
            throw Error(msg::cliNoStoredDirectory().arg(role.name, role.option));
        if (!stored.startsWith(u'/'))
            throw Error(msg::cliStoredDirectoryForeign().arg(role.name, shownName(stored), role.option));
        path = stored;
    }
    return ProperPathName(QDir::cleanPath(path));
}

void checkDirectory(const QString &path)
{
    if (!directoryExists(path))
        throw Error(msg::cliNotADirectory().arg(shownName(path)));
}

void checkReadableDirectory(const QString &path)
{
    checkDirectory(path);
    errno = 0;
    DirectoryReader reader(nativePath(path));
    if (!reader.isOpen()) {
        const int cause = errno;
        throw Error(
            msg::cliCannotReadDirectory().arg(shownName(path), QString::fromLocal8Bit(std::strerror(cause))));
    }
}

} // namespace

PageJob preparePage(Registry &registry, const GenerateRequest &request, const QString &workingDirectory,
                    const QString &defaultDirectory)
{
    const StoredScheme scheme = readRequestedScheme(registry, request.scheme, defaultDirectory);
    PageJob job;
    job.templates = scheme.templates;
    for (const SettingOverride &setting : request.settings)
        putTemplate(job.templates, *setting.field, setting.value);
    job.examined
        = settleDirectory(request.examine, scheme.startPath2,
                          {QStringLiteral("examined"), QStringLiteral("--examine")}, workingDirectory);
    job.base = settleDirectory(request.base, scheme.startPath,
                               {QStringLiteral("base"), QStringLiteral("--base")}, workingDirectory);
    checkReadableDirectory(job.examined);
    // Links are made relative to it: a page for a place that is not there
    // would pass for a good one. The windows' tree cannot select one either.
    checkDirectory(job.base);
    return job;
}

OutputLines writePageText(const PageJob &job, PageGenerator &generator)
{
    OutputLines page;
    GeneratePage(generator, job.templates, job.base, job.examined, page);
    return page;
}

QByteArray writePage(const PageJob &job, PageGenerator &generator)
{
    return pageBytes(writePageText(job, generator).text());
}

} // namespace galerix
