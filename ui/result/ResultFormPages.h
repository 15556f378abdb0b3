#pragma once

// The result window's tool bar and tabs: every control made with its name,
// caption, icon and place, into the window's members.

class QWidget;

namespace galerix {

class TResultForm;

namespace resultform {

// The tabs "Código" and "Vista Previa" below `chooserBar`, as the window's
// central widget.
void buildPages(TResultForm &form, QWidget *chooserBar);

// The tool bar on the window's left and its buttons, with their icons and hints.
void buildToolBar(TResultForm &form);

} // namespace resultform

} // namespace galerix
