#include "generator/NameOrder.h"

#include <QCollatorSortKey>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>

namespace galerix {

namespace {

using AsciiTable = NameOrder::AsciiTable;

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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends the key of an ASCII name: the collation rank of each character, and
// for each run of digits the number's rank, its count of significant digits
// and those digits. False for a name the table cannot order.
bool appendKey(std::string &key, const char *name, qsizetype length, const AsciiTable &table)
{
    qsizetype i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return false;
        if (!isDigit(name[i])) {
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

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const int c = std::memcmp(a.constData(), b.constData(),
                              static_cast<std::size_t>(qMin(a.size(), b.size())));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Names that put the table to the test: every character alone, every pair of
// letters (where a locale's contractions such as "ch" or "aa" show), every
// separator between letters, and numbers with and without leading zeros.
QStringList probeNames()
{
    QStringList probes;
    for (int c = 1; c < 0x80; ++c)
        probes << QString(QChar(c));
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b)
            probes << QString(QChar(a)) + QChar(b);
    }
    for (int c = 0x20; c < 0x7F; ++c) {
        if (!QChar(c).isLetterOrNumber())
            probes << QStringLiteral("a%1b").arg(QChar(c));
    }
    probes << QStringLiteral("a\x01" "b") << QStringLiteral("A b") << QStringLiteral("aB");
    for (const char *n : {"a1", "a01", "a001", "a2", "a10", "a1b", "a01a", "a1.5", "a1.10", "a0",
                          "a00", "a", "9", "10", "010", "1a", "1 a", "a-1", "a_2", "a 10", "a1a1",
                          "a1a01", "a01a2", "img2.jpg", "IMG10.JPG", "img 2.jpg", "img_2.jpg",
                          "img-2.jpg", "img.jpg", "img2a.jpg", "1\x01" "2", "12"}) {
        probes << QString::fromLatin1(n);
    }
    return probes;
}

bool tableAgrees(const AsciiTable &table, const QCollator &collator)
{
    QStringList probes = probeNames();
    std::stable_sort(probes.begin(), probes.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    std::string previousKey;
    for (qsizetype i = 0; i < probes.size(); ++i) {
        const QByteArray name = probes[i].toLatin1();
        std::string key;
        if (!appendKey(key, name.constData(), name.size(), table))
            return false;
        if (i > 0) {
            const int expected = sign(collator.compare(probes[i - 1], probes[i]));
            if (sign(previousKey.compare(key)) != expected)
                return false;
        }
        previousKey = std::move(key);
    }
    return true;
}

// The collator's order of the ASCII characters as one byte each, or nothing
// when the locale's rules cannot be put that way.
std::shared_ptr<const AsciiTable> buildTable(const QCollator &collator)
{
    auto table = std::make_shared<AsciiTable>();
    std::vector<char> ordered; // the characters that count, one digit standing for all
    for (int c = 1; c < 0x80; ++c) {
        if (isDigit(char(c)) && c != '0')
            continue;
        // (The collator takes any text to differ from the empty one.)
        if (collator.compare(QStringLiteral("a%1b").arg(QChar(c)), QStringLiteral("ab")) == 0)
            continue; // ignored by the collation
        ordered.push_back(char(c));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [&](char a, char b) {
        return collator.compare(QString(QChar(a)), QString(QChar(b))) < 0;
    });
    std::uint8_t rank = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const bool sameAsPrevious = i > 0
            && collator.compare(QString(QChar(ordered[i - 1])), QString(QChar(ordered[i]))) == 0;
        if (!sameAsPrevious)
            ++rank;
        if (ordered[i] == '0') {
            if (sameAsPrevious)
                return nullptr;
            table->numberRank = rank;
        }
        table->rank[static_cast<unsigned char>(ordered[i])] = rank;
    }
    // A character equal to the digits would make numbers of it.
    for (int c = 1; c < 0x80; ++c) {
        if (!isDigit(char(c)) && table->rank[c] == table->numberRank)
            return nullptr;
    }
    for (char d = '0'; d <= '9'; ++d)
        table->rank[static_cast<unsigned char>(d)] = table->numberRank;
    if (!tableAgrees(*table, collator))
        return nullptr;
    return table;
}

// Tables are built once per locale and process: the checks cost milliseconds.
std::shared_ptr<const AsciiTable> tableFor(const QCollator &collator)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const AsciiTable>> tables;
    const QString name = collator.locale().bcp47Name();
    const std::lock_guard lock(mutex);
    const auto found = tables.find(name);
    if (found != tables.end())
        return found->second;
    auto table = buildTable(collator);
    tables.emplace(name, table);
    return table;
}

// Puts files[order[i]] at position i, in place: a page run sorts large
// directories, and a second vector of records would cost as much as the sort.
void permute(std::vector<FileRecord> &files, std::vector<std::uint32_t> &order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        // Follow the cycle that starts at i.
        FileRecord held = std::move(files[i]);
        std::size_t at = i;
        while (order[at] != i) {
            const std::size_t from = order[at];
            files[at] = std::move(files[from]);
            order[at] = std::uint32_t(at);
            at = from;
        }
        files[at] = std::move(held);
        order[at] = std::uint32_t(at);
    }
}

} // namespace

NameOrder::NameOrder(const QLocale &locale)
    : m_collator(collationLocale(locale))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    m_collator.setIgnorePunctuation(false);
    m_table = tableFor(m_collator);
}

NameOrder::~NameOrder() = default;

bool NameOrder::lessThan(const QByteArray &a, const QByteArray &b) const
{
    const int c = m_collator.compare(QString::fromUtf8(a), QString::fromUtf8(b));
    if (c != 0)
        return c < 0;
    return compareBytes(a, b) < 0;
}

void NameOrder::sort(std::vector<FileRecord> &files) const
{
    if (files.size() < 2)
        return;
    if (!m_table || !sortWithTable(files, sharedBeginning(files)))
        sortWithCollator(files);
}

// Where the names stop being the same for the collation's purposes: all names
// begin with the same bytes up to there, and what comes after it orders them
// as the whole names would. A few characters of the shared part stay with the
// rest, so that no contraction of letters is cut, and so does a run of digits,
// which counts as one number.
qsizetype NameOrder::sharedBeginning(const std::vector<FileRecord> &files)
{
    const QByteArray &first = files.front().Name;
    qsizetype shared = first.size();
    for (const FileRecord &file : files) {
        const QByteArray &name = file.Name;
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

// False, with `files` untouched, when a name holds more than the table knows.
bool NameOrder::sortWithTable(std::vector<FileRecord> &files, qsizetype from) const
{
    struct Item
    {
        std::uint64_t head; // eight key bytes after the common beginning, big-endian
        std::uint32_t start;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::size_t nameBytes = 0;
    for (const FileRecord &file : files)
        nameBytes += std::size_t(file.Name.size() - from);
    std::string keys;
    keys.reserve(nameBytes + 2 * files.size());
    std::vector<Item> items;
    items.reserve(files.size());
    for (std::uint32_t i = 0; i < files.size(); ++i) {
        const QByteArray &name = files[i].Name;
        const std::size_t start = keys.size();
        if (!appendKey(keys, name.constData() + from, name.size() - from, *m_table))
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
        return compareBytes(files[a.index].Name, files[b.index].Name) < 0;
    });
    std::vector<std::uint32_t> order;
    order.reserve(items.size());
    for (const Item &item : items)
        order.push_back(item.index);
    permute(files, order);
    return true;
}

namespace {

// Sort keys of names [from, to), each decoded as UTF-8 (bytes that are not
// UTF-8 decode to U+FFFD, as everywhere else) into one reused buffer.
std::vector<QCollatorSortKey> sortKeys(const QCollator &collator, const std::vector<FileRecord> &files,
                                       std::size_t from, std::size_t to)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(to - from);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name;
    for (std::size_t i = from; i < to; ++i) {
        const QByteArray &bytes = files[i].Name;
        name.resize(bytes.size());
        const QChar *end = decoder.appendToBuffer(name.data(), bytes);
        name.resize(end - name.constData());
        keys.push_back(collator.sortKey(name));
    }
    return keys;
}

// Making the keys is most of the cost of a big pass: the second half is made
// on another core, by a collator of its own (collators are not shared between
// threads).
constexpr std::size_t ParallelFrom = 8192;

} // namespace

void NameOrder::sortWithCollator(std::vector<FileRecord> &files) const
{
    const std::size_t half = files.size() >= ParallelFrom && std::thread::hardware_concurrency() > 1
                                 ? files.size() / 2
                                 : files.size();
    std::vector<QCollatorSortKey> upper;
    std::thread helper;
    if (half < files.size()) {
        QCollator own(m_collator.locale());
        own.setCaseSensitivity(m_collator.caseSensitivity());
        own.setNumericMode(m_collator.numericMode());
        own.setIgnorePunctuation(m_collator.ignorePunctuation());
        helper = std::thread([&upper, &files, half, own = std::move(own)] {
            upper = sortKeys(own, files, half, files.size());
        });
    }
    std::vector<QCollatorSortKey> keys = sortKeys(m_collator, files, 0, half);
    if (helper.joinable()) {
        helper.join();
        keys.insert(keys.end(), std::make_move_iterator(upper.begin()), std::make_move_iterator(upper.end()));
    }
    std::vector<std::uint32_t> order(files.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c < 0;
        return compareBytes(files[a].Name, files[b].Name) < 0;
    });
    permute(files, order);
}

} // namespace galerix
