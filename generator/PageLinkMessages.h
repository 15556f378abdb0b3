#pragma once

#include "platform/base/Language.h"

#include <QString>

// What a page's links mean for where the page can go.
namespace galerix::msg {

// %1 the way from the page's folder to the pictures' ("../Fotos/").
inline QString linksLeaveBase()
{
    return inLanguage(
        QStringLiteral("Las imágenes se enlazan fuera de la carpeta de la página («%1»): la página funciona "
                       "en este disco, pero no si se copia solo su carpeta a un servidor web."),
        QStringLiteral("the page links to its pictures outside its own folder ('%1'): it works on this "
                       "disk, but not once its folder alone is copied to a web server"));
}

} // namespace galerix::msg
