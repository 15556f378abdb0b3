#pragma once

#include "generator/AlbumSettings.h"
#include "generator/PageOrder.h"
#include "platform/pictures/PictureTypes.h"
#include "thumbs/CaptionSources.h"
#include "thumbs/ThumbSettings.h"

#include <QString>

namespace galerix {

// The templates of one generation, read from the editors when it starts.
// Texts hold CR LF line breaks, exactly as typed, with no break added at the end.
struct TemplateSet
{
    QString StartBody; // header, with $DATE and $TIME
    QString EndBody; // footer, with $DATE and $TIME
    QString StartGroup1;
    QString EndGroup1;
    QString StartGroup2;
    QString EndGroup2;
    QString MiddleThumbnail; // separator before every entry but the first
    int Group = 1; // entries per group; below 1 turns grouping off
    QString DefTextPairs; // entry definitions, used in turn
    QString DefTextNones;
    // Thumbnails and the kinds of picture listed, each pass in this order.
    int ThumbSize = DefaultThumbSize; // side of the square box, in pixels
    QString ThumbFolder = DefaultThumbFolder.toString(); // under the base directory
    QString PictureTypes = DefaultPictureTypes.toString(); // PictureTypes.h
    // The gallery's settings, as stored: where "$CAPTION" comes from
    // (CaptionSources.h), the entries' order and whether it is turned round
    // (PageOrder.h). Their defaults give the page of old.
    QString CaptionSources = thumbs::DefaultCaptionSources.toString();
    QString Order = PageOrderNames[0].toString();
    QString Reverse = ReverseNames[0].toString();
    // Albums and pages (PageSetRun.h). With both numbers 0 the run makes the
    // one page of old; the texts below only decide whether its header and
    // footer take the keys of a set (carriesSetTemplates, PageRun.h).
    int AlbumDepth = 0; // levels of subfolders that become albums, 0..MaxAlbumDepth
    int PageSize = 0; // entries a page, 1..MaxPageSize; 0 puts them all on one
    QString DefTextAlbum = DefaultAlbumDefinition.toString(); // the entry of each sub-album
    QString LinkUp = DefaultLinkUp.toString(); // what "$UP" in the header and footer becomes
    QString LinkPrev = DefaultLinkPrev.toString(); // "$PREV"
    QString LinkNext = DefaultLinkNext.toString(); // "$NEXT"
};

} // namespace galerix
