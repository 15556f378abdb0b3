/*
 * Supplies the wording of the store's errors as templates with their placeholders still open; the
 * caller fills them in and raises the result. The key and value messages are fixed English, while
 * the others pass a Spanish and an English text to inLanguage, in that order. Both texts of a pair
 * must carry the same placeholders, since the caller fills them without knowing which one it got.
 */
#pragma once

#include "platform/base/Language.h"

#include <QString>

// The settings store's messages: English as the platform says them where the
// original platform had its own text, else in the current language.
// "%1" is filled in with QString::arg.
namespace galerix::msg {

// The settings store (English, as the platform says them).
inline QString failedToCreateKey()
{
    return QStringLiteral("Failed to create key %1");
}
inline QString failedToSetData()
{
    return QStringLiteral("Failed to set data for '%1'");
}
inline QString invalidDataType()
{
    // registryText fills %1 with the value's name.
    return QStringLiteral("Invalid data type for '%1'");
}
// The settings store's own file: %1 is its path, %2 what went wrong.
inline QString storeCannotOpen()
{
    // raiseStoreFailure fills both places in one arg call, so a "%2" that happens to be part of
    // the path is not taken for a placeholder.
    return inLanguage(QStringLiteral("No se puede abrir el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot open the settings store %1: %2"));
}
inline QString storeCannotRead()
{
    return inLanguage(QStringLiteral("No se puede leer el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot read the settings store %1: %2"));
}
inline QString storeCannotWrite()
{
    return inLanguage(QStringLiteral("No se puede escribir en el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot write the settings store %1: %2"));
}
// Used for both SQLITE_CORRUPT and SQLITE_NOTADB, hence the two possibilities in the wording.
inline QString storeDamaged()
{
    return inLanguage(
        QStringLiteral("El almacén de configuración %1 está dañado o no es un almacén de configuración: %2"),
        QStringLiteral("The settings store %1 is damaged or is not a settings store: %2"));
}
// Takes the path alone; there is no %2 here.
inline QString storeTooNew()
{
    return inLanguage(
        QStringLiteral("El almacén de configuración %1 fue escrito por una versión más nueva de Galerix"),
        QStringLiteral("The settings store %1 was written by a newer version of Galerix"));
}
// What went wrong with the store's file (%2 above).
inline QString storeIsFolder()
{
    return inLanguage(QStringLiteral("es una carpeta"), QStringLiteral("it is a folder"));
}
inline QString storeNoFolder()
{
    // This reason has a %1 of its own, the folder. It must be filled in before the text is put
    // into the %2 of another message, or the inner %1 can be left standing.
    return inLanguage(QStringLiteral("no se puede crear la carpeta %1"),
                      QStringLiteral("cannot create the folder %1"));
}
inline QString storeForeign()
{
    return inLanguage(QStringLiteral("tiene los datos de otro programa"),
                      QStringLiteral("it holds the data of another program"));
}
inline QString storeNotDatabase()
{
    return inLanguage(QStringLiteral("no es un archivo de base de datos"),
                      QStringLiteral("it is not a database file"));
}
inline QString storeNotRegularFile()
{
    return inLanguage(QStringLiteral("no es un archivo normal (es una FIFO, un dispositivo o un socket)"),
                      QStringLiteral("it is not a regular file (it is a FIFO, a device or a socket)"));
}
inline QString storeFolderReadOnly()
{
    // Needs its folder filled in first, as storeNoFolder does.
    return inLanguage(QStringLiteral("la carpeta %1 es de solo lectura"),
                      QStringLiteral("the folder %1 is read-only"));
}
inline QString storeFileReadOnly()
{
    return inLanguage(QStringLiteral("el archivo es de solo lectura"),
                      QStringLiteral("the file is read-only"));
}
inline QString storeReadOnly()
{
    return inLanguage(QStringLiteral("está abierto solo para lectura"),
                      QStringLiteral("it is open for reading only"));
}

} // namespace galerix::msg
