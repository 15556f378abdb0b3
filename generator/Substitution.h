#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace galerix {

// Keys are placeholders such as "$NAME", matched with case: "$name" is no key.
struct KeyValue
{
    QStringView key;
    QStringView value;
};

// Replaces every occurrence of any of `keys` in one left-to-right scan: the
// scan goes on right after each replaced occurrence, so text brought in by a
// value is never searched again (a file named x$SIZE.gif stays x$SIZE.gif).
// Where several keys match at one position, the longest wins. Nothing is cut:
// texts of any length come out whole.
QString replaceKeys(QStringView text, std::initializer_list<KeyValue> keys);

// The one-key case, in place.
void ReplaceText(QString &text, QStringView key, QStringView value);

// The header or footer: "$DATE" becomes the short date and "$TIME" the long
// time of `now` in `locale` (LocaleFormats.h), in a single scan; every other
// key stays as typed.
QString MakeBodyTag(QStringView bodyTemplate, const QDateTime &now, const QLocale &locale);

} // namespace galerix
