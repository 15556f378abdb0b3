#pragma once

#include "platform/store/RegistryPath.h"
#include "platform/store/RegistryValue.h"
#include "platform/store/StoreFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace galerix {

class SqliteDatabase;
class SqliteError;
class RegistryTables;

// The hive of the current user: a tree of keys holding typed values, kept in
// one SQLite database file. Every call stands alone and is atomic; a
// Transaction groups several calls into one change that lands whole or not
// at all, also when the process is killed. Several processes may use the
// same file at once: writers wait for each other for a few seconds.
class Registry
{
public:
    enum class Access {
        ReadWrite, // the file and its folder are created when missing
        ReadOnly, // nothing is ever written; a missing file reads as an empty hive
    };

    // Opens the store. Anything at the path but a regular file is refused at
    // once (a FIFO would block). Asked for ReadWrite, a store whose file or
    // folder the user may not write is opened for reading: it reads as it
    // is and every write raises a message that names the cause.
    explicit Registry(const QString &databasePath, Access access = Access::ReadWrite);
    // A store that could not be opened, standing in so that the program can
    // go on: it reads as an empty hive, never touches the file, and every
    // write raises `refusal` (the message the opening raised).
    static std::unique_ptr<Registry> unavailable(const QString &databasePath, const QString &refusal);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // $XDG_CONFIG_HOME/galerix/registry.db, or ~/.config/galerix/registry.db.
    static QString defaultDatabasePath();

    const QString &databasePath() const { return m_path; }
    Access access() const { return m_access; }
    bool isWritable() const { return m_access == Access::ReadWrite; }
    // The message a write raises on a store open for reading only.
    QString writeRefusal() const;

    // Groups the calls made while it lives into one transaction. A write
    // transaction takes the store's write lock at once (other writers wait);
    // a read transaction takes no lock and sees one state of the store
    // throughout: make no changes inside it. Nested transactions join the
    // outer one as savepoints. Destroyed without commit(), it undoes what was
    // done since it began.
    class Transaction
    {
    public:
        enum class Kind { Write, Read };
        explicit Transaction(Registry &registry, Kind kind = Kind::Write);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        Registry &m_registry;
        int m_depth;
        bool m_open = true;
    };

    // Keys. Paths are taken as splitRegistryPath() reads them.
    bool keyExists(QStringView path) const;
    // Creates the key and every missing key above it; an existing key stays
    // as it is. Raises "Failed to create key <path>" for a path with an empty
    // key name, a key name longer than 255 characters or more than 512 key
    // names. setValue() refuses the same paths alike.
    void createKey(QStringView path);
    // Removes the key with all keys and values beneath it. False when it was
    // missing. The top of the hive is never removed.
    bool deleteKey(QStringView path);
    // Names of the direct subkeys as spelled, in a stable order (letter case
    // ignored first, then exact).
    QStringList subkeys(QStringView path) const;
    // The path as its keys are spelled, without leading backslash; empty when
    // the key does not exist.
    std::optional<QString> spelledPath(QStringView path) const;
    // Visits the key and every key beneath it, each before its subkeys and
    // subkeys in the order of subkeys(), with its spelled path and its values
    // as values() gives them; nothing when the key is missing. Each key is
    // reached from its parent, never from the top, so the time grows with the
    // number of keys and values alone. One state of the store throughout.
    using KeyVisitor = std::function<void(const QString &spelledPath, const QList<RegistryValue> &values)>;
    void walk(QStringView path, const KeyVisitor &visit);

    // Values, in the order they were created (replacing a value keeps its place).
    bool valueExists(QStringView path, QStringView name) const;
    std::optional<RegistryValue> value(QStringView path, QStringView name) const;
    QList<RegistryValue> values(QStringView path) const;
    // Sets a value of any type, creating the key when missing. A value of the
    // same name keeps its spelling and place and takes the new type and data.
    void setValue(QStringView path, QStringView name, quint32 type, const QByteArray &data);
    // False when the key or the value was missing.
    bool deleteValue(QStringView path, QStringView name);

    // The text of a REG_SZ or REG_EXPAND_SZ value up to its first zero byte;
    // fallback when the key or value is missing. Raises "Invalid data type
    // for '<name>'" for a value of any other type.
    QString readString(QStringView path, QStringView name, const QString &fallback) const;
    // Stores text as REG_SZ, UTF-8 without a terminating zero.
    void writeString(QStringView path, QStringView name, const QString &text);

private:
    using Work = StoreWork;

    Registry(const QString &databasePath, const QString &refusal);

    void open();
    [[noreturn]] void fail(const SqliteError &error, Work work) const;
    void requireWritable() const;

    std::optional<qint64> findKey(const QStringList &parts) const;
    std::optional<qint64> findKey(QStringView path) const;
    qint64 createKeyParts(const QStringList &parts, QStringView pathForMessage);
    // The SQL of the open store; there is one whenever m_db is set.
    RegistryTables tables() const;

    void beginTransaction(int depth, Transaction::Kind kind);
    void commitTransaction(int depth);
    void rollbackTransaction(int depth) noexcept;

    QString m_path;
    Access m_access;
    QString m_readOnlyReason; // why a store asked for writing is read only
    QString m_refusal; // what every write raises, when set
    std::unique_ptr<SqliteDatabase> m_db; // null: read-only and no file yet
    int m_transactionDepth = 0;
};

} // namespace galerix
