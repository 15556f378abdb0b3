#pragma once

#include <QString>

// The result window's texts about sets of pages. The window speaks Spanish.
namespace galerix::msg {

// The album chooser's entry for the first page's album, %1 its title.
inline QString firstAlbumEntry()
{
    return QStringLiteral("Portada: %1");
}
inline QString firstAlbumEntryUntitled()
{
    return QStringLiteral("Portada");
}
// Another album's entry: %1 its title, %2 its folder below the first page's.
inline QString albumEntry()
{
    return QStringLiteral("%1 (%2)");
}
inline QString albumLabel()
{
    return QStringLiteral("Á&lbum:");
}
inline QString pagePrefix()
{
    return QStringLiteral("Página ");
}
// %1 the album's pages.
inline QString pageSuffix()
{
    return QStringLiteral(" de %1");
}
inline QString pageChooserHint()
{
    return QStringLiteral("La página del álbum que muestran el código y la vista previa");
}
// Why the code of a set cannot be edited.
inline QString setIsReadOnly()
{
    return QStringLiteral("Las páginas del conjunto se enlazan entre sí: su código se muestra sin poder "
                          "editarlo.");
}
// %1 the pages, %2 the albums, counted as below.
inline QString setStatus()
{
    return QStringLiteral("Conjunto de %1 en %2; el código es de solo lectura.");
}
inline QString onePage()
{
    return QStringLiteral("1 página");
}
inline QString pages()
{
    return QStringLiteral("%1 páginas");
}
inline QString oneAlbum()
{
    return QStringLiteral("1 álbum");
}
inline QString albums()
{
    return QStringLiteral("%1 álbumes");
}
inline QString setPreviewNeedsBase()
{
    return QStringLiteral("Elija la carpeta base para ver la vista previa del conjunto de páginas.");
}
// %1 the folder, %2 the files, one a line.
inline QString replaceQuestion()
{
    return QStringLiteral("Guardar el conjunto de páginas reemplazará estos archivos de la carpeta «%1»:\n\n"
                          "%2\n\n¿Reemplazarlos?");
}
// The end of a list cut short, %1 the files left out.
inline QString andMore()
{
    return QStringLiteral("y %1 más");
}
} // namespace galerix::msg
