#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace galerix {

// File names are outside input and the page is HTML: these helpers turn a
// raw name into what may stand in the page's text and in its links.

// Appends `text` with & < > " ' written as character references.
void appendHtmlEscaped(QString &out, QStringView text);
QString htmlEscaped(QStringView text);

// Appends a raw file name for the page's text: decoded from UTF-8 (each byte
// that is not part of valid UTF-8 shown as U+FFFD), then HTML-escaped;
// control characters and whatever else the code view takes for the end of a
// line (U+2028, U+2029, U+FDD0, U+FDD1) become numeric character references
// ("&#10;"), so the name stays on its line.
void appendHtmlName(QString &out, const QByteArray &name);

// Appends a text of the program's own finding (a caption) for the page's
// text: HTML-escaped, and what would end its line or hide in it written as
// numeric references, as appendHtmlName does.
void appendHtmlText(QString &out, QStringView text);

// Appends a link path: each character that would change where a link points
// or end its line (% # ? : \, control characters, the code view's other line
// ends) percent-encoded as its UTF-8 bytes, each
// byte of `name` that is not valid UTF-8 percent-encoded as itself so the
// link still reaches the real file; "/" between segments, blanks and
// non-ASCII letters stay. Then HTML-escaped like a name.
void appendLinkPath(QString &out, QStringView directories);
void appendLinkPath(QString &out, const QByteArray &name);

} // namespace galerix
