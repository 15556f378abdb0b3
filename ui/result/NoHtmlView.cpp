#include "ui/result/WebEngineHtmlView.h"

namespace galerix {

// Built without Qt WebEngine: there is no view to offer.
HtmlViewFactory webEngineHtmlViewFactory()
{
    return {};
}

void registerPreviewScheme() { }

} // namespace galerix
