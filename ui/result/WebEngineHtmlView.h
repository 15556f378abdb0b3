#pragma once

#include "ui/result/HtmlView.h"

namespace galerix {

// The HTML view of the program: a Qt WebEngine view, made only when asked for.
// Empty when this system has no usable Qt WebEngine (not built in, or its
// helper process missing), so that the result window offers "Código" alone.
HtmlViewFactory webEngineHtmlViewFactory();

// Makes known the address scheme the preview shows a set's pages by, which
// Qt WebEngine takes only before the application object exists. Without it
// the preview shows single pages alone.
void registerPreviewScheme();

} // namespace galerix
