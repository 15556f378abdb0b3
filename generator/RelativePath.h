#pragma once

#include <QString>

namespace galerix {

// The path of directory `target` seen from directory `base`: "../" for every
// step up, then the names of the steps down, each followed by the separator;
// empty when both are the same directory. Both inputs are absolute paths in
// one notation, and the result uses that notation's separator:
//   "/" form:   /Web/Site + /Web/Fotos  gives ../Fotos/   (root "/", a final "/" is optional)
//   drive form: C:\Web\Site + C:\Web\Fotos gives ..\Fotos\ (drive letters are ignored)
// Names compare exactly, letter case included, and a name is common only as
// a whole (Web is not a beginning of Website). Inputs that are not absolute
// paths of one notation, such as the "?" of a tree without selection, give
// the empty text: entries then refer to bare file names.
QString RelativePath(const QString &base, const QString &target);

} // namespace galerix
