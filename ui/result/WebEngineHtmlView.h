#pragma once

#include "ui/result/HtmlView.h"

namespace galerix {

// The HTML view of the program: a Qt WebEngine view, made only when asked for.
// Empty when this system has no usable Qt WebEngine (not built in, or its
// helper process missing), so that the result window offers "Código" alone.
HtmlViewFactory webEngineHtmlViewFactory();

} // namespace galerix
