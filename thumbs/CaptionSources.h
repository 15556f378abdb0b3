#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace galerix::thumbs {

// Where a picture's caption may be found; a scheme lists them in the order
// they are asked.
enum class CaptionSource : std::uint8_t {
    Txt, // a text file beside the picture
    Xmp, // an XMP sidecar, else the picture's own XMP packet
    Iptc, // the picture's IPTC Caption-Abstract
    Exif, // the picture's EXIF ImageDescription, else its UserComment
};

// What a scheme without its own list gives.
inline constexpr QStringView DefaultCaptionSources = u"txt xmp iptc exif";

// The list a scheme's "CaptionSources" value names, in its order: source
// names ("txt", "xmp", "iptc", "exif"), any letter case, separated as the
// picture types are (settingWords). A source named twice keeps its first
// place; "none" alone names no source (no captions); an empty text gives
// DefaultCaptionSources.
// Raises galerix::Error naming the unknown word, or "none" beside a source.
std::vector<CaptionSource> parseCaptionSources(const QString &text);

QStringView captionSourceName(CaptionSource source);

} // namespace galerix::thumbs
