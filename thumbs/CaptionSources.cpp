/*
 * Turns a setting's words into an ordered list of caption sources, and a source back into its
 * name, through one name table that both directions index by the enum's value.
 */
#include "thumbs/CaptionSources.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "platform/pictures/PictureTypes.h"

#include <algorithm>
#include <array>

namespace galerix::thumbs {

namespace {

namespace texts {
// Both languages need the %1, which the parser fills with the offending word.
inline QString unknownSource()
{
    return galerix::msg::inLanguage(
        QStringLiteral("«%1» no es una fuente de pies de foto que Galerix conozca. Las fuentes son: "
                       "txt, xmp, iptc y exif, o «none» para ninguna."),
        QStringLiteral("'%1' is not a caption source Galerix knows; the sources are txt, xmp, iptc and "
                       "exif, or 'none' for none"));
}
inline QString noneBeside()
{
    return galerix::msg::inLanguage(
        QStringLiteral("«none» (sin pies de foto) no puede ir junto a otras fuentes: «%1»."),
        QStringLiteral("'none' (no captions) cannot stand beside other sources: '%1'"));
}
} // namespace texts

// In the order of CaptionSource's enumerators: "iptc" at index 2 is CaptionSource::Iptc.
constexpr std::array<QStringView, 4> Names{u"txt", u"xmp", u"iptc", u"exif"};
constexpr QStringView NoneName = u"none";

} // namespace

QStringView captionSourceName(CaptionSource source)
{
    return Names[std::size_t(source)];
}

std::vector<CaptionSource> parseCaptionSources(const QString &text)
{
    const QStringList words = settingWords(text);
    // The default must itself hold words, or this call would recurse without end.
    if (words.isEmpty())
        return parseCaptionSources(DefaultCaptionSources.toString());
    std::vector<CaptionSource> sources;
    bool none = false;
    for (const QString &word : words) {
        const QString name = word.toLower();
        // Only noted here and judged after the loop, so "none txt" and "txt none" fail alike.
        if (name == NoneName) {
            none = true;
            continue;
        }
        const auto found = std::find(Names.begin(), Names.end(), QStringView(name));
        if (found == Names.end())
            throw Error(texts::unknownSource().arg(word));
        // The position found is the enumerator's value.
        const auto source = CaptionSource(found - Names.begin());
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }
    if (none && !sources.empty())
        throw Error(texts::noneBeside().arg(text.simplified()));
    // Empty here only after "none", even repeated.
    return sources;
}

} // namespace galerix::thumbs
