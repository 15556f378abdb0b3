#include "thumbs/ThumbSettings.h"

#include "platform/Error.h"
#include "thumbs/ThumbMessages.h"

#include <QFile>

namespace galerix {

namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

// The name as the message shows it: a line break in it would break the message.
QString shown(const QString &folder)
{
    QString text = folder;
    for (QChar &c : text) {
        if (isControl(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString whyUnusable(const QString &folder)
{
    if (folder.isEmpty())
        return msg::thumbFolderEmpty();
    if (folder.startsWith(u'/'))
        return msg::thumbFolderAbsolute();
    for (QChar c : folder) {
        if (isControl(c))
            return msg::thumbFolderControl();
    }
    for (const QStringView part : QStringView(folder).split(u'/')) {
        if (part.isEmpty())
            return msg::thumbFolderEmptyPart();
        if (part == u"." || part == u"..")
            return msg::thumbFolderDots();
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
        throw Error(msg::thumbFolderBadName().arg(shown(folder), why));
}

} // namespace galerix
