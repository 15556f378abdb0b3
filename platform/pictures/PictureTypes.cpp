/*
 * Turns the user's list of picture types into enum values and decides from a file name's extension
 * which type it is. This rests on two tables: Names, searched for the words of a setting, and
 * Extensions, compared with the lowercased end of a file name. A setting word must be a type's
 * name, so "jpeg" is refused there although ".jpeg" files count as jpg.
 */
#include "platform/pictures/PictureTypes.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

namespace galerix {

namespace {

namespace texts {
inline QString unknownType()
{
    return galerix::msg::inLanguage(QStringLiteral("«%1» no es un tipo de imagen que Galerix conozca. Los "
                                                   "tipos son: gif, jpg, png, webp, tif, heic y avif."),
                                    QStringLiteral("'%1' is not a picture type Galerix knows; the types are "
                                                   "gif, jpg, png, webp, tif, heic and avif"));
}
inline QString noType()
{
    return galerix::msg::inLanguage(
        QStringLiteral("La lista de tipos de imagen está vacía: escriba por ejemplo «gif jpg»."),
        QStringLiteral("the list of picture types is empty; write for example 'gif jpg'"));
}
} // namespace texts

struct Extension
{
    const char *text; // lower case, with its dot
    PictureType type;
};

// The longest entries have 5 characters with the dot; pictureTypeOf() turns down longer endings
// before comparing, so a longer extension here needs its limit and buffer raised too.
constexpr std::array<Extension, 10> Extensions{{
    {".gif", PictureType::Gif},
    {".jpg", PictureType::Jpg},
    {".jpeg", PictureType::Jpg},
    {".png", PictureType::Png},
    {".webp", PictureType::Webp},
    {".tif", PictureType::Tif},
    {".tiff", PictureType::Tif},
    {".heic", PictureType::Heic},
    {".heif", PictureType::Heic},
    {".avif", PictureType::Avif},
}};

// Indexed by the enum's value and searched to get it back, so the order must be that of
// PictureType.
constexpr std::array<QStringView, PictureTypeCount> Names{u"gif", u"jpg",  u"png", u"webp",
                                                          u"tif", u"heic", u"avif"};

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

QStringView pictureTypeName(PictureType type)
{
    return Names[std::size_t(type)];
}

QStringList settingWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

std::vector<PictureType> parsePictureTypes(const QString &text)
{
    std::vector<PictureType> types;
    for (const QString &word : settingWords(text)) {
        const QString name = word.toLower();
        const auto found = std::find(Names.begin(), Names.end(), QStringView(name));
        if (found == Names.end())
            throw Error(texts::unknownType().arg(word));
        const auto type = PictureType(found - Names.begin());
        // A repeated type keeps its first place: "jpg gif JPG" gives jpg, gif.
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    if (types.empty())
        throw Error(texts::noType());
    return types;
}

// Reads no further than length, so name needs no terminating zero; type is written only when the
// result is true.
bool pictureTypeOf(const char *name, std::size_t length, PictureType &type)
{
    // The extension starts at the last dot, which must not be the name's first character.
    const char *dot = static_cast<const char *>(::memrchr(name, '.', length));
    if (!dot || dot == name)
        return false;
    // Counts the dot: in "a.jpeg" the dot is at 1 and the length is 6, which gives 5, the most
    // that fits in ext with its closing zero.
    const std::size_t extLength = std::size_t(name + length - dot);
    if (extLength > 5)
        return false;
    char ext[6];
    for (std::size_t i = 0; i < extLength; ++i)
        ext[i] = lower(dot[i]);
    ext[extLength] = '\0';
    for (const Extension &known : Extensions) {
        if (std::strcmp(ext, known.text) == 0) {
            type = known.type;
            return true;
        }
    }
    return false;
}

} // namespace galerix
