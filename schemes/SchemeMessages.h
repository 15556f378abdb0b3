#pragma once

#include <QString>

// What scheme management tells the user and raises.
// "%1" is filled in with QString::arg.
namespace galerix::msg {

inline QString invalidInteger()
{
    return QStringLiteral("'%1' is not a valid integer value");
}
inline QString schemeExists()
{
    return QStringLiteral("Esquema ya existente.");
}
// Names that would reach the store's own keys; %1 is the name typed.
inline QString schemeNameEmpty()
{
    return QStringLiteral("Escriba un nombre para el esquema.");
}
inline QString schemeNameReserved()
{
    return QStringLiteral("El nombre «%1» no sirve para un esquema: ninguna de sus partes puede llamarse "
                          "Folders, Tags, DefText ni Options.");
}
inline QString schemeNameBackslash()
{
    return QStringLiteral("El nombre «%1» no sirve para un esquema: no puede empezar ni terminar con una "
                          "barra invertida (\\) ni tener dos seguidas.");
}
inline QString schemeNameControl()
{
    return QStringLiteral("Ese nombre no sirve para un esquema: no puede tener saltos de línea, tabuladores "
                          "ni otros caracteres de control.");
}
inline QString schemeNamePartTooLong()
{
    return QStringLiteral("El nombre «%1» no sirve para un esquema: cada parte entre barras invertidas puede "
                          "tener a lo sumo 255 caracteres.");
}
// "&Generar" on a store that cannot be written; %1 is why.
inline QString schemeNotStored()
{
    return QStringLiteral("El esquema no se pudo guardar: %1.\n\nLa página se genera igualmente.");
}

} // namespace galerix::msg
