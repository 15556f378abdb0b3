#pragma once

#include <QString>

// What the start of the windows tells the terminal when they cannot open
// (English, as the command line speaks; printed after "galerix: ").
// "%1" is filled in with QString::arg.
namespace galerix::msg {

// %1 why.
inline QString windowsCannotStart()
{
    return QStringLiteral("cannot start the windows: %1; use --help for the command line");
}
inline QString noDisplay()
{
    return QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
}
// %1 the toolkit's own words.
inline QString displayFailed()
{
    return QStringLiteral("the display could not be opened (%1)");
}
inline QString displayFailedSilently()
{
    return QStringLiteral("the display could not be opened");
}

} // namespace galerix::msg
