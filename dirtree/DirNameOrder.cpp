#include "dirtree/DirNameOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace galerix {

namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;

// The collator's order of printable ASCII, one rank per character (A and a
// share one). Most locales order ASCII names character by character, so a
// folder of ASCII names sorts by these ranks without the collator's keys,
// which cost more than reading the folder. Locales where pairs of letters
// sort as one (Czech "ch", Hungarian "cs") are found out and keep the keys.
class AsciiRanks
{
public:
    explicit AsciiRanks(const QCollator &collator)
    {
        std::vector<char16_t> chars;
        for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c)
            chars.push_back(c);
        const auto compare = [&](char16_t a, char16_t b) {
            return collator.compare(QStringView(&a, 1), QStringView(&b, 1));
        };
        std::stable_sort(chars.begin(), chars.end(), [&](char16_t a, char16_t b) { return compare(a, b) < 0; });
        int rank = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (i == 0 || compare(chars[i - 1], chars[i]) != 0)
                ++rank;
            m_rank[chars[i]] = std::uint8_t(rank);
        }
        m_valid = AgreesWith(collator);
    }

    bool IsValid() const { return m_valid; }

    static bool Covers(const QString &name)
    {
        return std::all_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() >= kFirstPrintable && c.unicode() <= kLastPrintable;
        });
    }

    // The ranks of name's characters, in compared order.
    void AppendKey(QStringView name, std::vector<std::uint8_t> &key) const
    {
        for (const QChar c : name)
            key.push_back(m_rank[c.unicode()]);
    }

    // Three-way comparison by rank, then by length.
    int Compare(QStringView a, QStringView b) const
    {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            const int ra = m_rank[a[i].unicode()];
            const int rb = m_rank[b[i].unicode()];
            if (ra != rb)
                return ra < rb ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

private:
    // Orders every name of one and two characters by rank and checks the
    // collator gives each neighbour the same answer.
    bool AgreesWith(const QCollator &collator) const
    {
        std::vector<QString> names;
        for (char16_t a = kFirstPrintable; a <= kLastPrintable; ++a) {
            names.push_back(QString(QChar(a)));
            for (char16_t b = kFirstPrintable; b <= kLastPrintable; ++b)
                names.push_back(QString(QChar(a)) + QChar(b));
        }
        std::sort(names.begin(), names.end(), [&](const QString &x, const QString &y) { return Compare(x, y) < 0; });
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        for (std::size_t i = 1; i < names.size(); ++i) {
            if (sign(collator.compare(names[i - 1], names[i])) != sign(Compare(names[i - 1], names[i])))
                return false;
        }
        return true;
    }

    std::array<std::uint8_t, 128> m_rank{};
    bool m_valid = false;
};

// Opening a collator is costly; directories are read one after another on the
// user-interface thread, so one is kept for the locale last used.
struct Collation
{
    explicit Collation(const QLocale &locale)
        : collator(locale)
    {
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    const AsciiRanks &Ranks()
    {
        if (!ranks)
            ranks = std::make_unique<AsciiRanks>(collator);
        return *ranks;
    }

    QCollator collator;
    std::unique_ptr<AsciiRanks> ranks;
};

Collation &CollationFor(QLocale locale)
{
    // Qt's collator compares plain code units in the C locale, keeping letter
    // case apart; English has Unicode's root collation.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    static std::unique_ptr<Collation> collation;
    if (!collation || collation->collator.locale() != locale)
        collation = std::make_unique<Collation>(locale);
    return *collation;
}

template <typename Compare>
QList<qsizetype> SortedBy(const QStringList &names, Compare compare)
{
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byCollation = compare(a, b);
        return byCollation != 0 ? byCollation < 0 : names[a] < names[b];
    });
    return order;
}

} // namespace

QList<qsizetype> DirDisplayOrder(const QStringList &names)
{
    Collation &collation = CollationFor(QLocale());
    if (std::all_of(names.begin(), names.end(), AsciiRanks::Covers) && collation.Ranks().IsValid()) {
        // All the keys in one buffer: compared with memcmp, made without a
        // heap block per name.
        const AsciiRanks &ranks = collation.Ranks();
        std::vector<std::uint8_t> buffer;
        for (const QString &name : names)
            ranks.AppendKey(name, buffer);
        struct Item
        {
            const std::uint8_t *key;
            qsizetype length;
            qsizetype index;
        };
        std::vector<Item> items;
        items.reserve(names.size());
        const std::uint8_t *next = buffer.data();
        for (qsizetype i = 0; i < names.size(); ++i) {
            items.push_back({next, names[i].size(), i});
            next += names[i].size();
        }
        std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
            const int byRank = std::memcmp(a.key, b.key, std::size_t(std::min(a.length, b.length)));
            if (byRank != 0)
                return byRank < 0;
            if (a.length != b.length)
                return a.length < b.length;
            return names[a.index] < names[b.index];
        });
        QList<qsizetype> order;
        order.reserve(names.size());
        for (const Item &item : items)
            order.append(item.index);
        return order;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString &name : names)
        keys.push_back(collation.collator.sortKey(name));
    return SortedBy(names, [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]); });
}

} // namespace galerix
