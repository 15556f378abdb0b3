#pragma once

#include <QByteArray>
#include <QString>

namespace galerix {

// A folder's title and caption, plain text, from its "album.txt": its first
// line the title, the rest the caption, read as caption files are (a
// regular file only, never through a link). Without one, or with an empty
// first line, the title is `folderName`. `folder` is a native path.
struct AlbumText
{
    QString title;
    QString caption;
};
AlbumText readAlbumText(const QByteArray &folder, const QString &folderName);

} // namespace galerix
