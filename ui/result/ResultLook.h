#pragma once

#include <QFont>
#include <QIcon>
#include <QStyle>

class QWidget;

namespace galerix {

// The desktop theme's icon, or its symbolic form (all some themes have), or
// else the style's own picture.
QIcon toolIcon(const QWidget *widget, const char *name, QStyle::StandardPixmap fallback);

// A font whose letters all take the same width, for the code view.
QFont monospaceFont();

} // namespace galerix
