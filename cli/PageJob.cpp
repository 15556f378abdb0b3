#include "cli/PageJob.h"

#include "cli/CliMessages.h"
#include "generator/GeneratePage.h"
#include "generator/OutputLines.h"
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
#include <QStringEncoder>

#include <cerrno>
#include <cstdint>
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

// The first unit from `i` on, before `stop`, that may end a line: every
// line end is below U+000E or from U+2029 on. Eight units are looked at
// at once; a page is mostly long runs between line ends.
qsizetype nextLineEndCandidate(const char16_t *chars, qsizetype i, qsizetype stop)
{
    using Units = std::uint16_t __attribute__((vector_size(16)));
    for (; stop - i >= 8; i += 8) {
        Units units;
        std::memcpy(&units, chars + i, sizeof units);
        const Units plain = (units - std::uint16_t(0x0E)) < std::uint16_t(0x2029 - 0x0E);
        std::uint64_t halves[2];
        std::memcpy(halves, &plain, sizeof halves);
        if ((halves[0] & halves[1]) != ~std::uint64_t(0))
            break;
    }
    while (i < stop && char16_t(chars[i] - 0x0E) < char16_t(0x2029 - 0x0E))
        ++i;
    return i;
}

bool endsLine(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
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

void writeSavedPage(QStringView text, const std::function<void(QByteArrayView)> &write)
{
    // Runs are never cut inside a pair of surrogates, so each converts alone
    // exactly as the whole text would.
    constexpr qsizetype RunLimit = 1 << 16;
    constexpr qsizetype FlushAt = 1 << 20;
    const qsizetype n = text.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // A UTF-16 unit takes at most three bytes, a lone line end two: a page
    // smaller than the flush size fits whole.
    QByteArray buffer(qMin(FlushAt + 3 * RunLimit, 3 * n) + 16, Qt::Uninitialized);
    char *out = buffer.data();
    auto flush = [&] {
        write(QByteArrayView(buffer.constData(), out - buffer.constData()));
        out = buffer.data();
    };
    auto encodeRun = [&](QStringView run) {
        out = encoder.appendToBuffer(out, run);
        if (out - buffer.constData() >= FlushAt)
            flush();
    };

    qsizetype start = 0;
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        i = nextLineEndCandidate(chars, i, qMin(n, start + RunLimit));
        if (i == n)
            break;
        if (i - start >= RunLimit && !text[i].isLowSurrogate()) {
            encodeRun(text.sliced(start, i - start));
            start = i;
        }
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i; // already a CR LF
            continue;
        }
        if (!endsLine(QChar(c)))
            continue;
        encodeRun(text.sliced(start, i - start));
        *out++ = '\r';
        *out++ = '\n';
        start = i + 1;
    }
    encodeRun(text.sliced(start));
    if (out != buffer.constData())
        flush();
}

QByteArray savedPageBytes(QStringView pageText)
{
    QByteArray bytes;
    bytes.reserve(pageText.size() + pageText.size() / 8);
    writeSavedPage(pageText, [&](QByteArrayView piece) { bytes.append(piece); });
    return bytes;
}

QByteArray writePage(const PageJob &job, PageGenerator &generator)
{
    return savedPageBytes(writePageText(job, generator).text());
}

} // namespace galerix
