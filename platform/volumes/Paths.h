#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Path helpers shared by the directory trees, the generate command and the
// command line. Paths use "/" only; a directory path handed between the parts
// of the program is absolute and ends with exactly one "/".
//
// Levels: the first level of a path is its root, the rest are its names. When
// a list of roots is given (each ending with "/"), the root of a path is the
// longest of them that begins it, so a volume mounted at /media/usb/ counts as
// one level; without such a root every "/" counts.
namespace galerix {

// What a tree reports, and a scheme stores, when no directory is selected.
// ("?" is a valid Linux file name, but never an absolute path.)
inline constexpr QStringView NoSelectedPath = u"?";

// Appends "/" to a text that is not empty and does not end with one.
QString AddBackslash(const QString &path);
// Removes one "/" from the end; the root "/" stays "/".
QString StripBackslash(const QString &path);

// Number of levels of the path (see above): "/" is 1, "/a/" 2, "/a/b" 2.
int PathDepth(const QString &path, const QStringList &roots = {});
// The path up to and including the "/" that ends its level-th level; the
// whole text when it has fewer levels.
QString PathPrefix(const QString &path, int level, const QStringList &roots = {});
// The longest of roots (each ending with "/") that begins path, or the empty
// text when none does.
QString longestRoot(const QString &path, const QStringList &roots);

// True when the file system has an object of that path (symbolic links followed).
bool PathExists(const QString &path);
// True when the path names a directory (symbolic links followed).
bool directoryExists(const QString &path);

// The last name of the path as the file system stores it, followed by "/".
// A name that does not exist as spelled takes the spelling of its one match
// in its directory when letter case is ignored; with no such single match it
// keeps the given spelling. "" for the root.
QString DiskName(const QString &path);
// The path with every name spelled as the file system stores it (DiskName),
// without the final "/"; the root stays "/". Names that do not exist keep
// the given spelling.
QString ProperPathName(const QString &path);

// The bytes the file system sees for a path.
QByteArray nativePath(const QString &path);
// A name from the file system as text, or nothing when its bytes are not
// valid UTF-8 (such a name could not be given back to the file system).
std::optional<QString> decodeName(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

} // namespace galerix
