#include "platform/base/NameCollation.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace galerix {

// The byte order that stands for the collator's weights of ASCII characters.
struct NameCollation::AsciiTable
{
    std::array<std::uint8_t, 128> rank{}; // 0: ignored by the collation
    std::uint8_t numberRank = 0; // every run of digits; 0 where digits are text
};

namespace {

using AsciiTable = NameCollation::AsciiTable;
using Digits = NameCollation::Digits;

// The collator's runs of digits are numbers of at most this many digits.
constexpr qsizetype MaxNumberDigits = 254;

QLocale collationLocale(const QLocale &locale)
{
    // Qt's collator compares plain code units in the C locale, with neither
    // case folding nor numbers; English has Unicode's root collation.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English);
    return locale;
}

QCollator makeCollator(const QLocale &locale, Digits digits)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(digits == Digits::AsNumbers);
    collator.setIgnorePunctuation(false);
    return collator;
}

// This thread's collator for a locale, opened on first use and kept.
QCollator &collatorFor(const QLocale &locale, Digits digits)
{
    struct Kept
    {
        QLocale locale;
        Digits digits;
        QCollator collator;
    };
    thread_local std::vector<std::unique_ptr<Kept>> kept;
    for (const std::unique_ptr<Kept> &k : kept) {
        if (k->digits == digits && k->locale == locale)
            return k->collator;
    }
    kept.push_back(std::make_unique<Kept>(Kept{locale, digits, makeCollator(locale, digits)}));
    return kept.back()->collator;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends the key of an ASCII name: the collation rank of each character,
// and where digits are numbers, for each run of them the number's rank, its
// count of significant digits and those digits. False for a name the table
// cannot order.
template<bool DigitsAsNumbers>
bool appendKeyOf(std::string &key, const char *name, qsizetype length, const AsciiTable &table)
{
    qsizetype i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return false;
        if (!DigitsAsNumbers || !isDigit(name[i])) {
            if (const std::uint8_t rank = table.rank[c])
                key += static_cast<char>(rank);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < length && isDigit(name[end]))
            ++end;
        qsizetype first = i;
        while (first + 1 < end && name[first] == '0')
            ++first; // leading zeros do not count
        const qsizetype digits = end - first;
        if (end - i > MaxNumberDigits)
            return false;
        key += static_cast<char>(table.numberRank);
        key += static_cast<char>(digits);
        key.append(name + first, static_cast<std::size_t>(digits));
        i = end;
    }
    return true;
}

bool appendKey(std::string &key, const char *name, qsizetype length, const AsciiTable &table)
{
    return table.numberRank ? appendKeyOf<true>(key, name, length, table)
                            : appendKeyOf<false>(key, name, length, table);
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const std::string_view left(a.data(), std::size_t(a.size()));
    return left.compare(std::string_view(b.data(), std::size_t(b.size())));
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Where the names stop being the same for the collation's purposes: all names
// begin with the same bytes up to there, and what comes after it orders them
// as the whole names would. A few characters of the shared part stay with the
// rest, so that no contraction of letters is cut, and so does a run of digits,
// which may count as one number.
qsizetype sharedBeginning(const std::vector<QByteArrayView> &names)
{
    const QByteArrayView first = names.front();
    qsizetype shared = first.size();
    for (const QByteArrayView name : names) {
        qsizetype n = 0;
        const qsizetype limit = qMin(shared, name.size());
        while (n < limit && name[n] == first[n])
            ++n;
        shared = n;
        if (shared == 0)
            return 0;
    }
    constexpr qsizetype Context = 4;
    qsizetype cut = qMax<qsizetype>(0, shared - Context);
    while (cut > 0) {
        const auto before = static_cast<unsigned char>(first[cut - 1]);
        if (before < 0x80 && !isDigit(char(before)))
            break;
        --cut;
    }
    return cut;
}

// False when a name holds more than the table knows.
bool orderByTable(const std::vector<QByteArrayView> &names, const AsciiTable &table,
                  std::vector<std::uint32_t> &order)
{
    struct Item
    {
        std::uint64_t head; // eight key bytes after the common beginning, big-endian
        std::uint32_t start;
        std::uint32_t length;
        std::uint32_t index;
    };
    const qsizetype from = sharedBeginning(names);
    std::size_t nameBytes = 0;
    for (const QByteArrayView name : names)
        nameBytes += std::size_t(name.size() - from);
    std::string keys;
    keys.reserve(nameBytes + 2 * names.size());
    std::vector<Item> items;
    items.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const QByteArrayView name = names[i];
        const std::size_t start = keys.size();
        if (!appendKey(keys, name.data() + from, name.size() - from, table))
            return false;
        items.push_back({0, std::uint32_t(start), std::uint32_t(keys.size() - start), i});
    }
    const std::string_view all(keys);
    auto keyOf = [&](const Item &item) { return all.substr(item.start, item.length); };

    // Keys of one directory tend to share their beginning too; past it, eight
    // bytes decide most comparisons. A key that ends early is padded with
    // zeros, below every key byte, so shorter still sorts first.
    std::size_t common = keyOf(items[0]).size();
    for (const Item &item : items) {
        const std::string_view key = keyOf(item);
        const std::string_view first = keyOf(items[0]);
        std::size_t n = 0;
        while (n < common && n < key.size() && key[n] == first[n])
            ++n;
        common = n;
    }
    for (Item &item : items) {
        const std::string_view key = keyOf(item);
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const std::size_t at = common + b;
            head = (head << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
        }
        item.head = head;
    }

    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = keyOf(a).compare(keyOf(b));
        if (c != 0)
            return c < 0;
        return compareBytes(names[a.index], names[b.index]) < 0;
    });
    order.clear();
    order.reserve(items.size());
    for (const Item &item : items)
        order.push_back(item.index);
    return true;
}

// The collator's answer for two ASCII names, widened on the stack when they
// are short: the checks ask it thousands of times.
int compareAscii(const QCollator &collator, std::string_view a, std::string_view b)
{
    std::array<char16_t, 16> wideA;
    std::array<char16_t, 16> wideB;
    if (a.size() > wideA.size() || b.size() > wideB.size()) {
        return collator.compare(QString::fromLatin1(a.data(), qsizetype(a.size())),
                                QString::fromLatin1(b.data(), qsizetype(b.size())));
    }
    std::copy(a.begin(), a.end(), wideA.begin());
    std::copy(b.begin(), b.end(), wideB.begin());
    return collator.compare(QStringView(wideA.data(), qsizetype(a.size())),
                            QStringView(wideB.data(), qsizetype(b.size())));
}

bool isLetterOrDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Names that put the table to the test: every character alone, every pair of
// printable characters (where a locale's contractions such as "ch" or "aa"
// show, and digits next to anything), every other character between letters
// and between digits, and numbers with and without leading zeros.
std::vector<std::string> probeNames()
{
    std::vector<std::string> probes;
    for (char c = 1; c > 0; ++c)
        probes.push_back({c});
    for (char a = 0x20; a < 0x7F; ++a) {
        for (char b = 0x20; b < 0x7F; ++b)
            probes.push_back({a, b});
    }
    for (char c = 1; c > 0; ++c) {
        if (!isLetterOrDigit(c)) {
            probes.push_back({'a', c, 'b'});
            probes.push_back({'1', c, '2'});
        }
    }
    for (const char *n :
         {"A b",       "aB",        "a1",      "a01",       "a001",     "a2",        "a10",
          "a1b",       "a01a",      "a1.5",    "a1.10",     "a0",       "a00",       "a",
          "9",         "10",        "010",     "1a",        "1 a",      "a-1",       "a_2",
          "a 10",      "a1a1",      "a1a01",   "a01a2",     "img2.jpg", "IMG10.JPG", "img 2.jpg",
          "img_2.jpg", "img-2.jpg", "img.jpg", "img2a.jpg", "12"}) {
        probes.emplace_back(n);
    }
    return probes;
}

// Orders the probes by their keys and asks the collator about each pair of
// neighbours: as the collator's order is transitive, agreeing on every
// neighbour is agreeing on every pair.
bool tableAgrees(const AsciiTable &table, const QCollator &collator)
{
    struct Probe
    {
        std::array<std::uint64_t, 2> key; // the key's bytes, big-endian, padded with zeros
        std::uint32_t index;
    };
    const std::vector<std::string> names = probeNames();
    std::vector<Probe> probes;
    probes.reserve(names.size());
    std::string key;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        key.clear();
        // (No probe makes a longer key; one that did would go unchecked.)
        if (!appendKey(key, names[i].data(), qsizetype(names[i].size()), table) || key.size() > 16)
            return false;
        Probe probe{{0, 0}, i};
        for (std::size_t b = 0; b < 16; ++b) {
            const unsigned byte = b < key.size() ? static_cast<unsigned char>(key[b]) : 0u;
            probe.key[b / 8] = (probe.key[b / 8] << 8) | byte;
        }
        probes.push_back(probe);
    }
    std::sort(probes.begin(), probes.end(), [](const Probe &a, const Probe &b) {
        return a.key[0] != b.key[0] ? a.key[0] < b.key[0] : a.key[1] < b.key[1];
    });
    for (std::size_t i = 1; i < probes.size(); ++i) {
        const Probe &a = probes[i - 1];
        const Probe &b = probes[i];
        const int byTable = a.key == b.key ? 0 : -1;
        if (sign(compareAscii(collator, names[a.index], names[b.index])) != byTable)
            return false;
    }
    return true;
}

// The collator's order of the ASCII characters as one byte each, or nothing
// when the locale's rules cannot be put that way.
std::shared_ptr<const AsciiTable> buildTable(const QCollator &collator, Digits digits)
{
    const bool numbers = digits == Digits::AsNumbers;
    auto table = std::make_shared<AsciiTable>();
    std::vector<char> ordered; // the characters that count; with numbers, one digit stands for all
    for (char c = 1; c > 0; ++c) {
        if (numbers && isDigit(c) && c != '0')
            continue;
        // (The collator takes any text to differ from the empty one.)
        if (compareAscii(collator, std::string{'a', c, 'b'}, "ab") == 0)
            continue; // ignored by the collation
        ordered.push_back(c);
    }
    auto compareChars = [&](char a, char b) { return compareAscii(collator, {&a, 1}, {&b, 1}); };
    std::stable_sort(ordered.begin(), ordered.end(), [&](char a, char b) { return compareChars(a, b) < 0; });
    std::uint8_t rank = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const bool sameAsPrevious = i > 0 && compareChars(ordered[i - 1], ordered[i]) == 0;
        if (!sameAsPrevious)
            ++rank;
        if (numbers && ordered[i] == '0') {
            if (sameAsPrevious)
                return nullptr;
            table->numberRank = rank;
        }
        table->rank[static_cast<unsigned char>(ordered[i])] = rank;
    }
    if (numbers) {
        // A character equal to the digits would make numbers of it.
        for (int c = 1; c < 0x80; ++c) {
            if (!isDigit(char(c)) && table->rank[c] == table->numberRank)
                return nullptr;
        }
        for (char d = '0'; d <= '9'; ++d)
            table->rank[static_cast<unsigned char>(d)] = table->numberRank;
    }
    if (!tableAgrees(*table, collator))
        return nullptr;
    return table;
}

// Tables are built once per locale and process: the checks cost milliseconds.
std::shared_ptr<const AsciiTable> tableFor(const QLocale &locale, Digits digits)
{
    static std::mutex mutex;
    static std::map<std::pair<QString, Digits>, std::shared_ptr<const AsciiTable>> tables;
    const std::pair key(locale.bcp47Name(), digits);
    const std::lock_guard lock(mutex);
    const auto found = tables.find(key);
    if (found != tables.end())
        return found->second;
    auto table = buildTable(collatorFor(locale, digits), digits);
    tables.emplace(key, table);
    return table;
}

// Sort keys of names [from, to), each decoded as UTF-8 (bytes that are not
// UTF-8 decode to U+FFFD, as everywhere else) into one reused buffer.
std::vector<QCollatorSortKey> sortKeys(const QCollator &collator, const std::vector<QByteArrayView> &names,
                                       std::size_t from, std::size_t to)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(to - from);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name;
    for (std::size_t i = from; i < to; ++i) {
        const QByteArrayView bytes = names[i];
        name.resize(bytes.size());
        const QChar *end = decoder.appendToBuffer(name.data(), bytes);
        name.resize(end - name.constData());
        keys.push_back(collator.sortKey(name));
    }
    return keys;
}

// Making the keys is most of the cost of a big pass: the second half is made
// on another core, by that thread's own collator.
constexpr std::size_t ParallelFrom = 8192;

std::vector<std::uint32_t> orderByCollator(const std::vector<QByteArrayView> &names, const QLocale &locale,
                                           Digits digits)
{
    const std::size_t half
        = names.size() >= ParallelFrom && QThreadPool::globalInstance()->maxThreadCount() > 1
        ? names.size() / 2
        : names.size();
    QFuture<std::vector<QCollatorSortKey>> upper;
    if (half < names.size())
        upper = QtConcurrent::run([&names, half, &locale, digits] {
            return sortKeys(collatorFor(locale, digits), names, half, names.size());
        });
    std::vector<QCollatorSortKey> keys = sortKeys(collatorFor(locale, digits), names, 0, half);
    if (upper.isValid()) {
        std::vector<QCollatorSortKey> rest = upper.takeResult();
        keys.insert(keys.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    }
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c < 0;
        return compareBytes(names[a], names[b]) < 0;
    });
    return order;
}

} // namespace

NameCollation::NameCollation(const QLocale &locale, Digits digits)
    : m_locale(collationLocale(locale))
    , m_digits(digits)
    , m_table(tableFor(m_locale, digits))
{
}

NameCollation::~NameCollation() = default;

bool NameCollation::lessThan(QByteArrayView a, QByteArrayView b) const
{
    const int c = collatorFor(m_locale, m_digits).compare(QString::fromUtf8(a), QString::fromUtf8(b));
    if (c != 0)
        return c < 0;
    return compareBytes(a, b) < 0;
}

std::vector<std::uint32_t> NameCollation::order(const std::vector<QByteArrayView> &names) const
{
    std::vector<std::uint32_t> order;
    if (names.size() < 2) {
        order.resize(names.size());
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    if (m_table && orderByTable(names, *m_table, order))
        return order;
    return orderByCollator(names, m_locale, m_digits);
}

std::vector<std::uint32_t> NameCollation::order(const QStringList &names) const
{
    // All the names in one buffer, without a heap block for each.
    qsizetype length = 0;
    for (const QString &name : names)
        length += name.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray buffer(encoder.requiredSpace(length), Qt::Uninitialized);
    std::vector<qsizetype> ends;
    ends.reserve(std::size_t(names.size()));
    char *end = buffer.data();
    for (const QString &name : names) {
        end = encoder.appendToBuffer(end, name);
        ends.push_back(end - buffer.constData());
    }
    std::vector<QByteArrayView> views;
    views.reserve(ends.size());
    qsizetype start = 0;
    for (const qsizetype e : ends) {
        views.emplace_back(buffer.constData() + start, e - start);
        start = e;
    }
    return order(views);
}

} // namespace galerix
