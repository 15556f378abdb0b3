#pragma once

#include "platform/PictureTypes.h"
#include "thumbs/ThumbSettings.h"

#include <QString>
#include <QStringView>

// Where schemes live in the registry. Other programs and later runs read
// this layout: names and places are kept exactly.
//
//   Software\Vantrel\Galerix            the default scheme
//       Tags      StartBody EndBody StartGroup1 StartGroup2 EndGroup1 EndGroup2
//                 MiddleThumbnail Group ThumbSize ThumbFolder PictureTypes
//       DefText   DefTextPairs DefTextNones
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

inline constexpr QStringView StartBody = u"StartBody";
inline constexpr QStringView EndBody = u"EndBody";
inline constexpr QStringView StartGroup1 = u"StartGroup1";
inline constexpr QStringView StartGroup2 = u"StartGroup2";
inline constexpr QStringView EndGroup1 = u"EndGroup1";
inline constexpr QStringView EndGroup2 = u"EndGroup2";
inline constexpr QStringView MiddleThumbnail = u"MiddleThumbnail";
inline constexpr QStringView Group = u"Group";
inline constexpr QStringView ThumbSize = u"ThumbSize";
inline constexpr QStringView ThumbFolder = u"ThumbFolder";
inline constexpr QStringView PictureTypes = u"PictureTypes";
inline constexpr QStringView DefTextPairs = u"DefTextPairs";
inline constexpr QStringView DefTextNones = u"DefTextNones";
inline constexpr QStringView StartPath = u"StartPath";
inline constexpr QStringView StartPath2 = u"StartPath2";

// What a missing value loads as.
inline constexpr QStringView DefaultGroup = u"1";
inline constexpr QStringView DefaultThumbFolder = galerix::DefaultThumbFolder;
inline constexpr QStringView DefaultPictureTypes = galerix::DefaultPictureTypes;
inline constexpr QStringView DefaultDefinition =
    u"<a href=\"$FILE\" alt=\"$FILE $SIZE bytes\">$FILE</a>";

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
