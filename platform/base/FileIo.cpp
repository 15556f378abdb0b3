#include "platform/base/FileIo.h"

#include "platform/base/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace galerix {

namespace {

// As many links as the kernel itself follows before it gives up.
constexpr int MaxLinkDepth = 40;

using Producer = std::function<void(const ByteSink &)>;

// A FIFO, a terminal or a device: written into, as a shell's ">" does.
void writeInto(const QString &path, const Producer &produce)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileWriteError(path, errno);
    try {
        produce([&](QByteArrayView piece) {
            if (!writeAll(fd, piece))
                throw FileWriteError(path, errno);
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!closeFile(fd))
        throw FileWriteError(path, errno);
}

// The file a symbolic link leads to, even one that does not exist yet, as a
// shell's redirection writes it; any other path as it is.
QString throughLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == MaxLinkDepth)
            throw FileWriteError(path, ELOOP);
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

void replaceWhole(const QString &path, const Producer &produce)
{
    const QByteArray target = QFile::encodeName(throughLinks(path));
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;
    // Refused before the page is made, as a shell's ">" refuses it.
    if (target.endsWith('/') || (replacing && S_ISDIR(old.st_mode)))
        throw FileWriteError(path, EISDIR);
    // Its folder may let a new file take its place, but a file made
    // read-only was meant to stay as it is.
    if (replacing && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        throw FileWriteError(path, errno);
    // The staged file's failures name no path; the user's own is the one to tell.
    auto named = [&](const auto &step) {
        try {
            step();
        } catch (const FileWriteError &error) {
            throw FileWriteError(path, error.reason());
        }
    };
    std::optional<StagedFile> file;
    named([&] { file.emplace(target); });
    if (replacing)
        named([&] { file->takePermissions(old.st_mode); });
    produce([&](QByteArrayView piece) { named([&] { file->write(piece); }); });
    named([&] { file->place(target); });
}

} // namespace

void writeUserFile(const QString &path, const Producer &produce)
{
    struct stat st;
    const bool special = ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !S_ISDIR(st.st_mode);
    if (special)
        writeInto(path, produce);
    else
        replaceWhole(path, produce);
}

} // namespace galerix
