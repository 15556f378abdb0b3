#pragma once

class QWidget;

namespace galerix {

// Puts a window, frame included, in the middle of its screen's free area.
void centreOnScreen(QWidget *window);

} // namespace galerix
