/*
 * Gives the command line tests a console held in memory, a registry filled with awkward names and
 * values, and helpers for raw files. A test fills a store with fillRichStore, lets a command work
 * on it and compares what snapshot() returns, a flat list of keys with their values. Order counts
 * in that comparison, so the order of the writes in fillRichStore is part of the fixture. The free
 * functions are inline because more than one test file may include them.
 */
#pragma once

#include "cli/CommandLine.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeLayout.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <stdexcept>

namespace galerix::test {

// Standard streams caught for a command run in the test's process.
class CaughtConsole final : public Console
{
public:
    void writeOutput(QByteArrayView data) override { output += data; }
    void writeError(QByteArrayView data) override
    {
        error += data;
        // Called after the data is appended, so a callback that looks at error already finds this
        // write in it. Without a callback the write is only kept.
        if (onError)
            onError(data);
    }
    // Returns the whole input on every call; nothing is used up.
    QByteArray readInput() override { return input; }
    bool errorIsTerminal() const override { return terminal; }

    QByteArray input;
    QByteArray output;
    QByteArray error;
    bool terminal = false; // standard error taken for a terminal
    std::function<void(QByteArrayView)> onError; // called on every write to standard error
};

// Everything beneath a key, as spelled and in the store's order: what a
// registry file must carry unchanged.
struct StoredValue
{
    QString name;
    // Kept as a plain number, so types without a name in RegType compare like the others.
    quint32 type = 0;
    QByteArray data;
    // Compares name, type and raw bytes. The lists in StoredKey compare element by element, so
    // equal values in another order make two keys differ.
    bool operator==(const StoredValue &) const = default;
};
struct StoredKey
{
    QString path;
    QList<StoredValue> values;
    bool operator==(const StoredKey &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoredKey. Data is shown in hex because it may hold zero bytes.
inline void PrintTo(const StoredKey &key, std::ostream *os)
{
    *os << key.path.toStdString() << " {";
    for (const StoredValue &value : key.values)
        *os << ' ' << value.name.toStdString() << ':' << value.type << ':'
            << value.data.toHex().toStdString();
    *os << " }";
}

// Appends the key itself before its subkeys, depth first, and recurses once for each level.
inline void collectKeys(Registry &registry, const QString &path, QList<StoredKey> &keys)
{
    // The path as the store spells it, or the one asked for where the store gives none.
    StoredKey key{registry.spelledPath(path).value_or(path), {}};
    for (const RegistryValue &value : registry.values(path))
        key.values.append({value.name, value.type, value.data});
    keys.append(key);
    for (const QString &subkey : registry.subkeys(path))
        collectKeys(registry, path + u'\\' + subkey, keys);
}

// The whole hive, the top included.
inline QList<StoredKey> snapshot(Registry &registry)
{
    QList<StoredKey> keys;
    collectKeys(registry, QString(), keys);
    return keys;
}

inline QString rootKey(const QString &subkey = QString())
{
    // Without a subkey this is where the default scheme lies; with one, a key beneath it.
    return layout::schemeKey(subkey);
}

inline QByteArray utf8(const char *text)
{
    // Ends at the first zero byte; values with zeros inside need QByteArray with a length, as
    // below.
    return QByteArray(text);
}

// A store holding every kind of value and name a registry file must carry.
inline void fillRichStore(Registry &registry)
{
    const QString root = rootKey();
    registry.writeString(root + QStringLiteral("\\Tags"), QStringLiteral("StartBody"),
                         QStringLiteral("<p class=\"x\">C:\\web\\</p>"));
    registry.writeString(root, QString(), QStringLiteral("valor por omisión"));
    registry.writeString(root, QStringLiteral("@"), QStringLiteral("a value called @"));
    const QString tags = root + QStringLiteral("\\Tags");
    registry.writeString(tags, QStringLiteral("Lines"), QStringLiteral("a\r\nb\nc\rd\r\n"));
    // The length 4 keeps the zero after "abc" as part of the value.
    registry.setValue(tags, QStringLiteral("Zero"), RegType::Sz, QByteArray("abc\0", 4));
    registry.writeString(tags, QStringLiteral("Empty"), QString());
    registry.writeString(tags, QStringLiteral("na\"me\\x"), QStringLiteral("\"\\\"\\\\"));
    registry.writeString(tags, QStringLiteral("Ñandú"), QString::fromUtf8("😀 ñ € 日本"));
    // "z" is created before "a", so a step that sorted the names would show in the snapshot.
    registry.writeString(tags, QStringLiteral("z"), QStringLiteral("created first"));
    registry.writeString(tags, QStringLiteral("a"), QStringLiteral("created last"));
    const QString types = root + QStringLiteral("\\Fotos [2001]\\Año\\Días");
    registry.setValue(types, QStringLiteral("Expand"), RegType::ExpandSz, utf8("%HOME%\\fotos"));
    // Nine bytes: "uno" and "dos" with a zero after each, then the zero that ends the list.
    registry.setValue(types, QStringLiteral("Multi"), RegType::MultiSz, QByteArray("uno\0dos\0\0", 9));
    // Little-endian, so the number is 0x8000002a, with the top bit set. The next value has three
    // bytes only, too few for a 32-bit number, and must keep that length.
    registry.setValue(types, QStringLiteral("Dword"), RegType::Dword, QByteArray("\x2a\0\0\x80", 4));
    registry.setValue(types, QStringLiteral("ShortDword"), RegType::Dword, QByteArray("\1\2\3", 3));
    QByteArray blob;
    // Bytes 0 to 199, so zero, the control characters and bytes with the top bit set all occur.
    for (int i = 0; i < 200; ++i)
        blob.append(char(i));
    registry.setValue(types, QStringLiteral("Blob"), RegType::Binary, blob);
    registry.setValue(types, QStringLiteral("Qword"), RegType::Qword, QByteArray("\1\2\3\4\5\6\7\x8", 8));
    registry.setValue(types, QStringLiteral("None"), RegType::None, QByteArray());
    registry.setValue(types, QStringLiteral("Odd type"), 0x12345678, QByteArray("\xff\x00", 2));
    registry.writeString(types, QStringLiteral("Expandable text"), QStringLiteral("%no%"));
    // A key without values, which would be lost if only values were carried.
    registry.createKey(root + QStringLiteral("\\Vacío"));
    registry.writeString(root + QStringLiteral("\\FOTOS"), QStringLiteral("Group"), QStringLiteral("4"));
}

// A file written raw, for fixtures in any encoding.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly empties an existing file first. A short write counts as a failure, so no test goes
    // on with half a fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// UTF-16LE with or without a byte-order mark.
inline QByteArray utf16le(const QString &text, bool bom = true)
{
    QByteArray bytes;
    if (bom)
        bytes.append("\xFF\xFE", 2);
    for (QChar c : text) {
        // Low byte first: € is U+20AC and becomes AC 20. A character beyond U+FFFF is two QChars,
        // and each is written this way in turn.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace galerix::test
