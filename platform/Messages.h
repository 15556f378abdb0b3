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

// Files.
inline QString cannotCreateFile() { return QStringLiteral("Cannot create file %1"); }

// The directory tree.
inline QString invalidPathName() { return QStringLiteral("Invalid Path Name"); }

// Scheme management.
inline QString schemeExists() { return QStringLiteral("Esquema ya existente."); }

} // namespace galerix::msg
