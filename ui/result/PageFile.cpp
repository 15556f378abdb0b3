#include "ui/result/PageFile.h"

#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace galerix {

namespace {

[[noreturn]] void cannotCreate(const QString &path)
{
    throw Error(msg::cannotCreateFile().arg(shownName(path)));
}

[[noreturn]] void cannotWrite(const QString &path, int cause)
{
    const FileWriteError error(path, cause);
    throw Error(msg::cannotWriteFile().arg(shownName(path), error.reason()));
}

} // namespace

QString pageFileText(const QString &rawEditorText)
{
    // One pass: a page of 100,000 entries holds as many line ends.
    static constexpr QStringView CrLf = u"\r\n";
    const QStringView raw(rawEditorText);
    QString text;
    text.reserve(raw.size() + raw.count(QChar::ParagraphSeparator));
    qsizetype start = 0;
    for (qsizetype end; (end = raw.indexOf(QChar::ParagraphSeparator, start)) >= 0; start = end + 1) {
        text.append(raw.sliced(start, end - start));
        text.append(CrLf);
    }
    text.append(raw.sliced(start));
    return text;
}

QByteArray pageFileBytes(const QString &rawEditorText)
{
    return pageFileText(rawEditorText).toUtf8();
}

QByteArray pageFileBytes(const OutputLines &page)
{
    // The editor takes each CR LF for the end of a paragraph.
    QString raw = page.text();
    raw.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    return pageFileBytes(raw);
}

WrittenFile writeFileReplacing(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!info.isAbsolute() || info.fileName().isEmpty())
        cannotCreate(path);
    QByteArray directory = QFile::encodeName(info.path());
    if (!directory.endsWith('/'))
        directory += '/';
    const QByteArray target = QFile::encodeName(path);

    QByteArray tempPath;
    const int fd = createFileBeside(directory, QFile::encodeName(info.fileName()), tempPath);
    if (fd < 0)
        cannotWrite(path, errno);
    if (!writeAll(fd, data) || ::rename(tempPath.constData(), target.constData()) != 0) {
        const int cause = errno;
        ::close(fd);
        ::unlink(tempPath.constData());
        cannotWrite(path, cause);
    }
    // Taken after the rename, which changes the file's status time.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int cause = errno;
        ::close(fd);
        cannotWrite(path, cause);
    }
    const WrittenFile written{path, stampOf(st)};
    // A network file system may report a failed write only here; the file
    // left in place would be cut short, and it is still the one written.
    if (!closeFile(fd)) {
        const int cause = errno;
        deleteWrittenFile(written);
        cannotWrite(path, cause);
    }
    return written;
}

void saveUserFile(const QString &path, const QByteArray &data)
{
    try {
        writeUserFile(path, [&](const ByteSink &write) { write(data); });
    } catch (const FileWriteError &error) {
        throw Error(msg::cannotWriteFile().arg(shownName(error.path()), error.reason()));
    }
}

bool deleteWrittenFile(const WrittenFile &file)
{
    if (file.isEmpty() || !QFileInfo(file.path).isAbsolute())
        return false;
    const QByteArray native = QFile::encodeName(file.path);
    if (regularFileStampAt(AT_FDCWD, native) != file.stamp)
        return false;
    return ::unlink(native.constData()) == 0;
}

} // namespace galerix
