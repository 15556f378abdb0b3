#pragma once

#include "dirtree/DirTypes.h"
#include "platform/volumes/Volumes.h"

#include <QString>
#include <QStringView>

// What the directory tree shows, decided from names, paths and attributes
// alone: no widget, no disk.
namespace galerix::dirrules {

// A name that names one entry of its directory (a handler may hand in anything).
bool isPlainName(const QString &name);

// A folder where deleted files wait: "recycled" in any letter case, ".Trash",
// ".Trash-<uid>".
bool isRecycleFolderName(QStringView name);

// Whether path lies below a recycle folder (a name above, or ".local/share/Trash").
// The recycle folder itself is not below one: it is shown, its contents are not.
bool isBelowRecycleFolder(const QString &path);

// Whether a directory with these fa:: attributes passes the tree's DirTypes.
bool MatchDirTypes(TDirTypes types, quint32 attributes);

// Whether a volume of this kind passes the tree's DriveTypes.
bool showsDriveKind(TDriveTypes types, DriveKind kind);

// Volumes whose medium may be slow or missing are not read until expanded.
bool mayBeSlow(DriveKind kind);

} // namespace galerix::dirrules
