#pragma once

#include <QString>

// Every text that the program shows as a message or raises as an error,
// kept in one place. "%1" is filled in with QString::arg.
namespace galerix::msg {

// The settings store (English, as the platform says them).
inline QString failedToCreateKey() { return QStringLiteral("Failed to create key %1"); }
inline QString failedToSetData() { return QStringLiteral("Failed to set data for '%1'"); }
inline QString invalidInteger() { return QStringLiteral("'%1' is not a valid integer value"); }
inline QString invalidDataType() { return QStringLiteral("Invalid data type for '%1'"); }
inline QString textExceedsMemo() { return QStringLiteral("Text exceeds memo capacity"); }
// The settings store's own file: %1 is its path, %2 what went wrong.
inline QString storeCannotOpen() { return QStringLiteral("Cannot open the settings store %1: %2"); }
inline QString storeCannotRead() { return QStringLiteral("Cannot read the settings store %1: %2"); }
inline QString storeCannotWrite() { return QStringLiteral("Cannot write the settings store %1: %2"); }
inline QString storeDamaged() { return QStringLiteral("The settings store %1 is damaged or is not a settings store: %2"); }
inline QString storeTooNew() { return QStringLiteral("The settings store %1 was written by a newer version of Galerix"); }

// Files.
inline QString cannotCreateFile() { return QStringLiteral("Cannot create file %1"); }

// The directory tree.
inline QString invalidPathName() { return QStringLiteral("Invalid Path Name"); }

// Scheme management.
inline QString schemeExists() { return QStringLiteral("Esquema ya existente."); }
// Names that would reach the store's own keys; %1 is the name typed.
inline QString schemeNameEmpty() { return QStringLiteral("Escriba un nombre para el esquema."); }
inline QString schemeNameReserved() { return QStringLiteral("El nombre «%1» no sirve para un esquema: ninguna de sus partes puede llamarse Folders, Tags, DefText ni Options."); }
inline QString schemeNameBackslash() { return QStringLiteral("El nombre «%1» no sirve para un esquema: no puede empezar ni terminar con una barra invertida (\\) ni tener dos seguidas."); }
inline QString schemeNamePartTooLong() { return QStringLiteral("El nombre «%1» no sirve para un esquema: cada parte entre barras invertidas puede tener a lo sumo 255 caracteres."); }

// The main window; %1 is the caption of the tree concerned.
inline QString chooseDirectory() { return QStringLiteral("Elija un directorio en el árbol «%1» y vuelva a pulsar Generar."); }

} // namespace galerix::msg
