/*
 * Turns the editor's raw text into page text and puts files on disk in two ways:
 * writeFileReplacing() stages a new file and returns its path with a stamp, while saveUserFile()
 * leaves the manner of writing to writeUserFile(). Both turn a FileWriteError into an Error that
 * names the file and the reason. The stamp is what deleteWrittenFile() compares before it unlinks.
 */
#include "ui/result/PageFile.h"

#include "platform/base/Error.h"
#include "platform/base/FileIo.h"
#include "platform/base/FileReplace.h"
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

} // namespace

QString pageFileText(const QString &rawEditorText)
{
    // One pass: a page of 100,000 entries holds as many line ends.
    static constexpr QStringView CrLf = u"\r\n";
    const QStringView raw(rawEditorText);
    QString text;
    // Each separator is one character that becomes two, so this is the exact final length: "a",
    // separator, "b" gives 3 + 1 = 4.
    text.reserve(raw.size() + raw.count(QChar::ParagraphSeparator));
    qsizetype start = 0;
    for (qsizetype end; (end = raw.indexOf(QChar::ParagraphSeparator, start)) >= 0; start = end + 1) {
        text.append(raw.sliced(start, end - start));
        text.append(CrLf);
    }
    text.append(raw.sliced(start));
    return text;
}

WrittenFile writeFileReplacing(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    // A path ending in "/" has an empty file name, so it is refused here before anything is
    // staged.
    if (!info.isAbsolute() || info.fileName().isEmpty())
        cannotCreate(path);
    const QByteArray target = QFile::encodeName(path);
    try {
        StagedFile file(target);
        file.write(data);
        file.place(target);
        return {path, file.placedStamp()};
    } catch (const FileWriteError &error) {
        throw Error(msg::cannotWriteFile().arg(shownName(path), error.reason()));
    }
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
