#pragma once

#include <QString>

namespace galerix::msg {

// What selecting a path that names no directory raises (English, as the
// original platform said it).
inline QString invalidPathName()
{
    return QStringLiteral("Invalid Path Name");
}

} // namespace galerix::msg
