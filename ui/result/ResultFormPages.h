#pragma once

// The result window's tabs and the look of its controls: every control made
// with its name, caption and place, into the window's members.

#include <QIcon>
#include <QStyle>

class QWidget;

namespace galerix {

class TResultForm;

namespace resultform {

// The tabs "Código" and "Vista Previa" below `chooserBar`, as the window's
// central widget.
void buildPages(TResultForm &form, QWidget *chooserBar);

// The desktop theme's icon, or its symbolic form (all some themes have), or
// else the style's own picture.
QIcon toolIcon(const QWidget *widget, const char *name, QStyle::StandardPixmap fallback);

} // namespace resultform

} // namespace galerix
