#include "thumbs/ThumbSettings.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "thumbs/ThumbMessages.h"

#include <QFile>

namespace galerix {

namespace {

QString whyUnusable(const QString &folder)
{
    if (folder.isEmpty())
        return msg::thumbFolderEmpty();
    if (folder.startsWith(u'/'))
        return msg::thumbFolderAbsolute();
    for (QChar c : folder) {
        if (isControlChar(c))
            return msg::thumbFolderControl();
    }
    for (const QStringView part : QStringView(folder).split(u'/')) {
        if (part.isEmpty())
            return msg::thumbFolderEmptyPart();
        if (part == u"." || part == u"..")
            return msg::thumbFolderDots();
        // " mini" looks like "mini" in every list, and a link that begins
        // with a blank is easily cut off where it is pasted.
        if (part.front().isSpace() || part.back().isSpace())
            return msg::thumbFolderBlankEnds();
        if (QFile::encodeName(part.toString()).size() > 255)
            return msg::thumbFolderLongPart();
    }
    return {};
}

} // namespace

void checkThumbFolder(const QString &folder)
{
    const QString why = whyUnusable(folder);
    if (!why.isEmpty())
        throw Error(msg::thumbFolderBadName().arg(shownName(folder), why));
}

} // namespace galerix
