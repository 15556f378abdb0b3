#pragma once

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>

namespace galerix {

// A character that would break a message's line or speak to the terminal
// (line breaks, escape sequences, C1 controls).
inline bool isControlChar(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

// A name as a message shows it: each control character becomes U+FFFD, so
// the message stays one line and a crafted file name cannot drive the
// terminal or break a window's text.
inline QString shownName(QString name)
{
    for (QChar &c : name) {
        if (isControlChar(c))
            c = QChar::ReplacementCharacter;
    }
    return name;
}

// The same for a name or path in the file system's own bytes.
inline QString shownName(const QByteArray &nativeName)
{
    return shownName(QFile::decodeName(nativeName));
}

} // namespace galerix
