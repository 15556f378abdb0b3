#pragma once

#include <QByteArray>

namespace galerix {

class Registry;

// The registry file of the ready scheme "Galería" (dist/galeria.reg), built
// into the program.
QByteArray galleryRegistryFile();

// Gives a store made just now the scheme "Galería", listed beside the
// default scheme, so that a new user finds a gallery ready in the scheme
// list; the default scheme stays as it is. A store that holds the program's
// key already (another copy of the program got there first) is left as it
// is, and so is one open for reading only. Raises galerix::Error when the
// store refuses the writes; then nothing of the scheme is stored.
void addGalleryScheme(Registry &registry);

} // namespace galerix
