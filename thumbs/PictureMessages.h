#pragma once

#include "platform/base/Language.h"

#include <QString>

// Why a picture cannot be read, beside ThumbMessages.h's reasons.
namespace galerix::msg {

// %1 the memory Galerix lets pictures take at once, in MiB.
inline QString reasonTooLarge()
{
    return inLanguage(QStringLiteral("es demasiado grande: leerla ocuparía más de %1 MiB de memoria"),
                      QStringLiteral("it is too large: reading it would take more than %1 MiB of memory"));
}

} // namespace galerix::msg
