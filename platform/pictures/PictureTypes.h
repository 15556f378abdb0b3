#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace galerix {

// The kinds of picture a page can list, one pass each. A kind stands for all
// the extensions its files are written with, letter case ignored.
enum class PictureType : std::uint8_t {
    Gif, // .gif
    Jpg, // .jpg .jpeg
    Png, // .png
    Webp, // .webp
    Tif, // .tif .tiff
    Heic, // .heic .heif
    Avif, // .avif
};
inline constexpr int PictureTypeCount = 7;

// What a scheme without its own list gives: exactly the page of old.
inline constexpr QStringView DefaultPictureTypes = u"gif jpg";

// The words of a scheme's list of names (its picture types, its caption
// sources): separated by blanks, commas or semicolons, in any number and mix.
QStringList settingWords(const QString &text);

// The list a scheme's "PictureTypes" value names, in its order: type names
// ("gif", "jpg", "png", "webp", "tif", "heic", "avif"), any letter case,
// separated as settingWords says. A type named twice keeps its first place.
// Raises galerix::Error naming the unknown word, or when no type is named.
std::vector<PictureType> parsePictureTypes(const QString &text);

// The type of a file by its name's extension; false when it has none of ours.
bool pictureTypeOf(const char *name, std::size_t length, PictureType &type);

QStringView pictureTypeName(PictureType type);

} // namespace galerix
