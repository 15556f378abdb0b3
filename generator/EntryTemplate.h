#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace galerix {

// The keys of an entry definition: the six of every page, the facts of the
// picture and its thumbnail, what a gallery says of each entry, then what
// only an album's entry has.
enum class EntryKey : std::uint8_t {
    File,
    Name,
    Time,
    Size,
    KSize,
    Numb,
    Width,
    Height,
    Taken,
    Thumb,
    TWidth,
    THeight,
    Caption,
    Alt,
    Kind,
    Title,
    Count,
};
inline constexpr int EntryKeyCount = 17;

// Which keys a definition knows; any other "$WORD" stays as typed.
enum class EntryKind : std::uint8_t {
    Picture, // every key up to Kind
    Album, // $FILE $NAME $NUMB $THUMB $TWIDTH $THEIGHT $CAPTION $ALT $KIND $TITLE $COUNT
};

// An entry definition (DefTextPairs or DefTextNones) split once into its
// literal text and its keys, so that the entries of a large directory are
// written without searching the definition again. The split is the scan of
// replaceKeys: left to right, keys matched with case, the longest key where
// several match, values never searched.
class EntryTemplate
{
public:
    explicit EntryTemplate(const QString &definition, EntryKind kind = EntryKind::Picture);

    bool uses(EntryKey key) const { return (m_used & bit(key)) != 0; }

    // Appends the entry to `out`; appendValue(EntryKey, QString &out) appends
    // the value of one key.
    template<typename AppendValue> void expand(QString &out, AppendValue &&appendValue) const
    {
        for (const Piece &piece : m_pieces) {
            if (piece.isKey)
                appendValue(piece.key, out);
            else
                out += QStringView(m_definition).sliced(piece.start, piece.length);
        }
    }

    // How long the definition is without its keys: a hint for reserving room.
    qsizetype literalLength() const { return m_literalLength; }

    static QStringView keyText(EntryKey key);

private:
    struct Piece
    {
        qsizetype start = 0;
        qsizetype length = 0;
        EntryKey key = EntryKey::File;
        bool isKey = false;
    };

    static unsigned bit(EntryKey key) { return 1u << unsigned(key); }

    QString m_definition;
    std::vector<Piece> m_pieces;
    unsigned m_used = 0;
    qsizetype m_literalLength = 0;
};

} // namespace galerix
