/*
 * Reads a folder's text through a descriptor of that folder, splits it at the first line break and
 * puts the folder's name in place of an empty title.
 */
#include "generator/AlbumText.h"

#include "thumbs/Captions.h"

#include <fcntl.h>
#include <unistd.h>

namespace galerix {

AlbumText readAlbumText(const QByteArray &folder, const QString &folderName)
{
    AlbumText text;
    QByteArray bytes;
    bool cut = false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool found = fd >= 0 && thumbs::readSidecar(fd, thumbs::AlbumTextName, bytes, &cut);
    if (fd >= 0)
        ::close(fd);
    if (found) {
        const QString decoded = thumbs::decodeCaptionText(bytes, cut);
        qsizetype end = 0;
        while (end < decoded.size() && decoded[end] != u'\n' && decoded[end] != u'\r')
            ++end;
        text.title = thumbs::normaliseCaption(decoded.first(end));
        // Without a line break end equals the size and the rest is empty; otherwise the rest
        // begins with the break itself.
        text.caption = thumbs::normaliseCaption(decoded.sliced(end));
    }
    if (text.title.isEmpty())
        text.title = folderName;
    return text;
}

} // namespace galerix
