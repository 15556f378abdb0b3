#pragma once

#include <QString>

#include <memory>

class QApplication;
class QProcessEnvironment;

namespace galerix {

// What has to be settled before the QApplication exists: the HTML view shares
// OpenGL contexts with the windows, and as root its sandbox cannot start, so it
// is switched off then (unless the user has said otherwise in the environment).
// The browser engine's start-up notes are kept off the terminal the program
// was started from; QT_LOGGING_RULES and QTWEBENGINE_CHROMIUM_FLAGS still
// bring them back.
void initPlatform();

// Why the windows cannot open in `environment`, in the terminal's words, or
// nothing when they can: a platform that draws through a display server
// (QT_QPA_PLATFORM unset, xcb, wayland) needs its address, and without it
// the toolkit would only abort.
QString missingDisplay(const QProcessEnvironment &environment);

// Creates the application object. When the toolkit cannot start its display
// platform, one line on standard error says so and the program ends with
// status 1, in place of the toolkit's abort; what the toolkit says while it
// starts is passed on otherwise.
std::unique_ptr<QApplication> startToolkit(int &argc, char **argv);

// Loads the toolkit's own Spanish texts (dialog labels, standard buttons).
// False when the translations are not installed; the toolkit speaks English then.
bool loadToolkitTranslations();

// What follows the QApplication's creation: the toolkit's Spanish texts, the
// application title "Galerix",
// the program's icon and desktop entry, and icon lookups that also find the
// symbolic icons of the installed desktop theme.
void initApplication();

} // namespace galerix
