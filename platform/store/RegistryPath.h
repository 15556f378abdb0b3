#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace galerix {

// Key and value names compare as the registry compares them: each character
// upper-cased by the simple Unicode mapping, without locale rules.
QString foldRegistryName(QStringView name);

// The keys of a path from the top of the hive: a backslash separates keys,
// one leading and one trailing backslash are ignored, so "\Software\A\" and
// "Software\A" name the same key; the empty path is the top of the hive.
// Empty when a key name along the path is empty (two backslashes in a row).
std::optional<QStringList> splitRegistryPath(QStringView path);
// "a" and "b" make "a\b"; either may be empty.
QString joinRegistryPath(QStringView path, QStringView subkey);

inline constexpr qsizetype MaxRegistryKeyName = 255;
// Keys below the top of the hive, as the registry allows them: a path of at
// most 512 key names.
inline constexpr qsizetype MaxRegistryKeyDepth = 512;
inline constexpr qsizetype MaxRegistryValueName = 16383;

// A path the registry could hold a key at: at most 512 names, none longer
// than 255 characters.
bool fitsTheHive(const QStringList &parts);

} // namespace galerix
