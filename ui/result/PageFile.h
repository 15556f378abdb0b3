#pragma once

#include "platform/base/DirectoryFiles.h"

#include <QByteArray>
#include <QString>

namespace galerix {

namespace msg {
// English, as the original platform said it; %1 is the file.
inline QString cannotCreateFile()
{
    return QStringLiteral("Cannot create file %1");
}
// %1 the file, %2 the system's own words for why.
inline QString cannotWriteFile()
{
    return QStringLiteral("No se puede escribir el archivo %1: %2");
}
} // namespace msg

// The name of the preview file written into the base directory.
inline QString previewFileName()
{
    return QStringLiteral("~velmora.html");
}

// A folder's path with the "/" a file name can follow.
inline QString withTrailingSlash(const QString &directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

// The text of a page file for an editor text, as the editor's document holds
// it (QTextDocument::toRawText, with paragraph separators between the lines):
// every line ended by CR LF, nothing added before or after.
QString pageFileText(const QString &rawEditorText);

// A file this program wrote, as it left it: what tells it apart from a file
// of the same name that someone else put there later.
struct WrittenFile
{
    QString path;
    FileStamp stamp;

    bool isEmpty() const { return path.isEmpty(); }
};

// Writes `data` as the file `path` the way every file is replaced
// (StagedFile): a new file in the same directory, forced to the disk, then
// renamed over `path`: whatever stood there, a symbolic link included, is
// replaced and never written through, and no reader ever sees a
// half-written file. Raises "No se puede escribir el archivo <path>: <why>"
// on any failure, and then leaves no temporary file behind; a `path` that is
// not absolute is refused with "Cannot create file <path>".
WrittenFile writeFileReplacing(const QString &path, const QByteArray &data);

// Writes `data` as the file the user chose, safely (a new file renamed over
// the old one, whose permissions it takes). A symbolic link the user picked
// is written through to its target, as an editor does; a FIFO or a device is
// written into. Raises "No se puede escribir el archivo <path>: <why>" on
// failure, and then the old file is as it was.
void saveUserFile(const QString &path, const QByteArray &data);

// Deletes the file written, only while it is still that file (the same
// inode, size and status change time, not a link); a file the user put in
// its place, or wrote into, is theirs.
// Gives whether a file was deleted; every failure is silent.
bool deleteWrittenFile(const WrittenFile &file);

} // namespace galerix
