#pragma once

#include "thumbs/ThumbSettings.h"

#include <QString>
#include <QStringView>

// Where schemes live in the registry. Other programs and later runs read
// this layout: names and places are kept exactly.
//
//   Software\Vantrel\Galerix            the default scheme
//       Tags      StartBody EndBody StartGroup1 StartGroup2 EndGroup1 EndGroup2
//                 MiddleThumbnail Group ThumbSize ThumbFolder PictureTypes
//                 CaptionSources Order Reverse AlbumDepth PageSize LinkUp LinkPrev
//                 LinkNext
//       DefText   DefTextPairs DefTextNones DefTextAlbum
//       Options   StartPath StartPath2
//       Folders   "1", "2", ...: the names of the named schemes, by list number
//       <name>    a named scheme, with its own Tags, DefText and Options;
//                 a backslash in the name nests keys ("a\b": subkey b of a)
namespace galerix::layout {

// From the top of the hive; a scheme name is joined behind it.
inline constexpr QStringView RootKey = u"Software\\Vantrel\\Galerix";
inline constexpr QStringView ListKey = u"Folders";

inline constexpr QStringView TagsSection = u"Tags";
inline constexpr QStringView DefTextSection = u"DefText";
inline constexpr QStringView OptionsSection = u"Options";

// The value names within the sections are the rows of SchemeFieldTable.h.

// What a missing entry definition loads as.
inline constexpr QStringView DefaultDefinition = u"<a href=\"$FILE\" alt=\"$FILE $SIZE bytes\">$FILE</a>";

// The group size's range in the window; a stored number outside it is
// brought to the nearest bound.
inline constexpr int MinGroup = 0;
inline constexpr int MaxGroup = 100;

// The thumbnail box's range; a stored size outside it is brought to the
// nearest bound, a text that is no number gives the default.
inline constexpr int MinThumbSize = galerix::MinThumbSize;
inline constexpr int MaxThumbSize = galerix::MaxThumbSize;

// The key of scheme name; the empty name is the default scheme.
inline QString schemeKey(QStringView name)
{
    if (name.isEmpty())
        return RootKey.toString();
    return RootKey.toString() + u'\\' + name.toString();
}

inline QString listKey()
{
    return RootKey.toString() + u'\\' + ListKey.toString();
}

} // namespace galerix::layout
