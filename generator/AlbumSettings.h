#pragma once

#include "platform/pictures/AlbumTree.h" // MaxAlbumDepth

#include <QStringView>

// What a scheme that turns albums or pages on starts from, and the limits of
// those settings. A scheme with AlbumDepth and PageSize both 0 gives the one
// page of old, its header and footer taking the keys of a set when it
// carries a set's templates (carriesSetTemplates, PageRun.h).
namespace galerix {

// The most entries a page may be asked to hold.
inline constexpr int MaxPageSize = 100000;

// The entry of a sub-album, and the links the header and footer keys $UP,
// $PREV and $NEXT expand to.
inline constexpr QStringView DefaultAlbumDefinition
    = u"<a href=\"$FILE\"><img src=\"$THUMB\" alt=\"$ALT\"><br>$TITLE</a> ($COUNT)";
inline constexpr QStringView DefaultLinkUp = u"<a href=\"$FILE\" rel=\"up\">$TITLE</a>";
inline constexpr QStringView DefaultLinkPrev = u"<a href=\"$FILE\" rel=\"prev\">Anterior</a>";
inline constexpr QStringView DefaultLinkNext = u"<a href=\"$FILE\" rel=\"next\">Siguiente</a>";

} // namespace galerix
