#pragma once

#include "platform/base/FileCalls.h"

#include <QByteArray>
#include <QStringView>

namespace galerix {

// The bytes a page's text is saved as, the same wherever it is saved from:
// the result window's code view takes every CR LF, LF, CR, U+2029 and
// U+FDD0/U+FDD1 for the end of a line, and its file ends each line with
// CR LF; UTF-8, nothing added before or after. So the command line's page,
// the window's page saved from its code view (whose raw text ends its lines
// with U+2029) and every page of a set come out byte for byte alike.

// Hands `write` the bytes a piece at a time, so that a page of many
// megabytes is never held twice.
void writePageBytes(QStringView pageText, const ByteSink &write);

// The same bytes at once.
QByteArray pageBytes(QStringView pageText);

} // namespace galerix
