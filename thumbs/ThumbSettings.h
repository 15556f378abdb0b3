#pragma once

#include <QString>
#include <QStringView>

namespace galerix {

inline constexpr int DefaultThumbSize = 200, MinThumbSize = 16, MaxThumbSize = 2000;
inline constexpr QStringView DefaultThumbFolder = u"miniaturas";

// Raises galerix::Error when the folder name could leave the base directory
// or cannot be a folder: empty, absolute, a "." or ".." part, an empty part
// ("a//b"), a part that begins or ends with a blank, a control character
// (U+2028/2029 too), a part over 255 bytes.
// Relative nested names such as "img/mini" are fine.
void checkThumbFolder(const QString &folder);

} // namespace galerix
