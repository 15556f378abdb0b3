#include "generator/EntryTemplate.h"

#include <array>

namespace galerix {

namespace {

constexpr std::array<EntryKey, 6> allKeys{EntryKey::File, EntryKey::Name, EntryKey::Time,
                                          EntryKey::Size, EntryKey::KSize, EntryKey::Numb};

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
    }
    return {};
}

EntryTemplate::EntryTemplate(const QString &definition)
    : m_definition(definition)
{
    const QStringView text(m_definition);
    qsizetype literalStart = 0;
    qsizetype i = 0;
    auto endLiteral = [&](qsizetype end) {
        if (end > literalStart) {
            m_pieces.push_back({literalStart, end - literalStart, EntryKey::File, false});
            m_literalLength += end - literalStart;
        }
    };
    // No key is the beginning of another, so the first match is the only one.
    while ((i = text.indexOf(u'$', i)) >= 0) {
        const QStringView rest = text.sliced(i);
        bool matched = false;
        for (const EntryKey key : allKeys) {
            const QStringView name = keyText(key);
            if (!rest.startsWith(name))
                continue;
            endLiteral(i);
            m_pieces.push_back({i, name.size(), key, true});
            m_used |= bit(key);
            i += name.size();
            literalStart = i;
            matched = true;
            break;
        }
        if (!matched)
            ++i;
    }
    endLiteral(text.size());
}

} // namespace galerix
