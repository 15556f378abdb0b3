#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace galerix {

// Why name cannot be given to a new scheme, as the message the user is
// shown; empty when it can. A scheme's key is the name joined behind the
// root key, so a name is refused when it would address one of the store's
// own keys: the empty name (the root, the default scheme), a part called
// Folders, Tags, DefText or Options in any letter case, an empty part (a
// backslash at either end, two in a row) or a part too long for a key.
// Names holding line breaks or other control characters are refused too:
// they cannot stand in a one-line list or a registry file's key line.
std::optional<QString> schemeNameProblem(QStringView name);

// Why name does not address a scheme's own key (the rules above but the one
// on control characters): a scheme stored under such a name earlier can
// still be read and deleted.
std::optional<QString> schemeKeyProblem(QStringView name);

} // namespace galerix
