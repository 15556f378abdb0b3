/*
 * Splits an entry definition into an ordered list of pieces, literal text or key, which expand()
 * later walks for each entry without searching again. The constructor does all the work: it picks
 * the key list for the kind of entry, scans from one dollar sign to the next and records which
 * keys occur. Pieces hold offsets into the stored definition, so that text must stay unchanged
 * after construction.
 */
#include "generator/EntryTemplate.h"

#include <array>
#include <span>

namespace galerix {

namespace {

constexpr std::array<EntryKey, 15> PictureKeys{
    EntryKey::File,   EntryKey::Name,    EntryKey::Time,    EntryKey::Size,  EntryKey::KSize,
    EntryKey::Numb,   EntryKey::Width,   EntryKey::Height,  EntryKey::Taken, EntryKey::Thumb,
    EntryKey::TWidth, EntryKey::THeight, EntryKey::Caption, EntryKey::Alt,   EntryKey::Kind};
// A folder has no one size or time of its own; the keys of a picture's
// facts stay as typed in an album's entry.
constexpr std::array<EntryKey, 11> AlbumKeys{
    EntryKey::File,    EntryKey::Name, EntryKey::Numb, EntryKey::Thumb, EntryKey::TWidth, EntryKey::THeight,
    EntryKey::Caption, EntryKey::Alt,  EntryKey::Kind, EntryKey::Title, EntryKey::Count};

} // namespace

QStringView EntryTemplate::keyText(EntryKey key)
{
    switch (key) {
    case EntryKey::File: return u"$FILE";
    case EntryKey::Name: return u"$NAME";
    case EntryKey::Time: return u"$TIME";
    case EntryKey::Size: return u"$SIZE";
    case EntryKey::KSize: return u"$KSIZE";
    case EntryKey::Numb: return u"$NUMB";
    case EntryKey::Width: return u"$WIDTH";
    case EntryKey::Height: return u"$HEIGHT";
    case EntryKey::Taken: return u"$TAKEN";
    case EntryKey::Thumb: return u"$THUMB";
    case EntryKey::TWidth: return u"$TWIDTH";
    case EntryKey::THeight: return u"$THEIGHT";
    case EntryKey::Caption: return u"$CAPTION";
    case EntryKey::Alt: return u"$ALT";
    case EntryKey::Kind: return u"$KIND";
    case EntryKey::Title: return u"$TITLE";
    case EntryKey::Count: return u"$COUNT";
    }
    // A new key needs its case above: an empty text would match at any dollar sign, and its length
    // of 0 would keep the scan on the same spot.
    return {};
}

EntryTemplate::EntryTemplate(const QString &definition, EntryKind kind)
    : m_definition(definition)
{
    const std::span<const EntryKey> keys = kind == EntryKind::Album ? std::span<const EntryKey>(AlbumKeys)
                                                                    : std::span<const EntryKey>(PictureKeys);
    const QStringView text(m_definition);
    qsizetype literalStart = 0;
    qsizetype i = 0;
    // Closes the literal run before a key or at the end of the text; an empty run, as between two
    // adjacent keys, adds no piece. The File in a literal piece is only a filler, since isKey is
    // false.
    auto endLiteral = [&](qsizetype end) {
        if (end > literalStart) {
            m_pieces.push_back({literalStart, end - literalStart, EntryKey::File, false});
            m_literalLength += end - literalStart;
        }
    };
    while ((i = text.indexOf(u'$', i)) >= 0) {
        const QStringView rest = text.sliced(i);
        // A key that begins another must not shadow it: the longest one wins.
        const EntryKey *best = nullptr;
        for (const EntryKey &key : keys) {
            const QStringView name = keyText(key);
            if (rest.startsWith(name) && (!best || name.size() > keyText(*best).size()))
                best = &key;
        }
        // Only the dollar sign is passed over and literalStart stays, so an unknown word joins the
        // literal around it: $$FILE becomes the literal $ and then the key.
        if (!best) {
            ++i;
            continue;
        }
        // For <b>$THUMB</b> the pieces are a literal at 0 of length 3, the key at 3 of length 6
        // and a literal at 9 of length 4, which makes a literal length of 7.
        const qsizetype length = keyText(*best).size();
        endLiteral(i);
        m_pieces.push_back({i, length, *best, true});
        m_used |= bit(*best);
        i += length;
        literalStart = i;
    }
    endLiteral(text.size());
}

} // namespace galerix
