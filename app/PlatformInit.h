#pragma once

namespace galerix {

// What has to be settled before the QApplication exists: the HTML view shares
// OpenGL contexts with the windows, and as root its sandbox cannot start, so it
// is switched off then (unless the user has said otherwise in the environment).
void initPlatform();

// Loads the toolkit's own Spanish texts (dialog labels, standard buttons).
// False when the translations are not installed; the toolkit speaks English then.
bool loadToolkitTranslations();

// What follows the QApplication's creation: the toolkit's Spanish texts, the
// application title "Galerix",
// the program's icon and desktop entry, and icon lookups that also find the
// symbolic icons of the installed desktop theme.
void initApplication();

} // namespace galerix
