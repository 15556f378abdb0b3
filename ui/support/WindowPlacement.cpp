/*
 * Moves a window without resizing it, doing nothing when it has no screen.
 */
#include "ui/support/WindowPlacement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace galerix {

void centreOnScreen(QWidget *window)
{
    const QScreen *target = window->screen();
    if (!target)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    // For a top-level window, move() takes the frame's corner, not the client area's.
    window->move(frame.topLeft());
}

} // namespace galerix
