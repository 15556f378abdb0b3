/*
 * Carries each call on the hive through the same steps: the path is split into key names, and a
 * RegistryTables made for the moment runs the SQL on m_db. A SqliteError from below leaves as the
 * user's message through fail(). Changes run inside a Transaction, and m_transactionDepth tells
 * each new one how deep it is nested, so a call made within a caller's transaction joins it. A
 * null m_db stands for an empty hive: reads check for it, and writes are stopped by
 * requireWritable() before they could use it.
 */
#include "platform/store/Registry.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/store/RegistryOpening.h"
#include "platform/store/RegistryTables.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/SqliteTransactions.h"
#include "platform/store/StoreMessages.h"

#include <QStandardPaths>

namespace galerix {

Registry::Registry(const QString &databasePath, Access access)
    : m_path(databasePath)
    , m_access(access)
{
    open();
}

// Leaves m_db null and the access read-only, so reads take the empty-hive branches and
// writeRefusal() answers with the stored message.
Registry::Registry(const QString &databasePath, const QString &refusal)
    : m_path(databasePath)
    , m_access(Access::ReadOnly)
    , m_refusal(refusal)
{
}

std::unique_ptr<Registry> Registry::unavailable(const QString &databasePath, const QString &refusal)
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Registry>(new Registry(databasePath, refusal));
}

// Defined here because the header only declares SqliteDatabase, and destroying the unique_ptr
// needs the complete type.
Registry::~Registry() = default;

QString Registry::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/galerix/registry.db");
}

void Registry::open()
{
    RegistryOpening opening(m_path, m_access == Access::ReadWrite);
    // The access granted may be less than the access asked for; from here on m_access holds what
    // was granted.
    m_access = opening.isWritable() ? Access::ReadWrite : Access::ReadOnly;
    m_readOnlyReason = opening.readOnlyReason();
    m_db = opening.takeDatabase();
}

RegistryTables Registry::tables() const
{
    // Dereferences m_db unchecked: a caller tests it first or has passed requireWritable().
    return RegistryTables(*m_db);
}

void Registry::fail(const SqliteError &error, Work work) const
{
    raiseStoreFailure(m_path, error, work);
}

QString Registry::writeRefusal() const
{
    // The message of a failed opening wins over the general one. A store opened read-only on
    // request has no reason to give and gets the plain read-only text.
    if (!m_refusal.isEmpty())
        return m_refusal;
    return msg::storeCannotWrite().arg(shownName(m_path),
                                       m_readOnlyReason.isEmpty() ? msg::storeReadOnly() : m_readOnlyReason);
}

void Registry::requireWritable() const
{
    if (m_access == Access::ReadOnly)
        throw Error(writeRefusal());
}

// --- Transactions -----------------------------------------------------------

Registry::Transaction::Transaction(Registry &registry, Kind kind)
    : m_registry(registry)
    , m_depth(registry.m_transactionDepth)
{
    // Must come before the depth is raised: when a constructor throws, its destructor does not run
    // and nothing would lower the count again.
    if (kind == Kind::Write)
        m_registry.requireWritable();
    if (!m_registry.m_db) {
        m_open = false; // an empty read-only hive: nothing can change under us
        return;
    }
    // Begins at the old depth and counts only once that succeeded. An outermost transaction gets
    // depth 0 and one inside it depth 1, with the counter at 2 while both live.
    m_registry.beginTransaction(m_depth, kind);
    ++m_registry.m_transactionDepth;
}

Registry::Transaction::~Transaction()
{
    // Still open means commit() was not called, as after an early return or an exception. Nested
    // transactions must end in reverse order, or the counter no longer matches their depths.
    if (m_open) {
        --m_registry.m_transactionDepth;
        m_registry.rollbackTransaction(m_depth);
    }
}

void Registry::Transaction::commit()
{
    if (!m_open)
        return;
    // Closed before the attempt, so that after a failed commit the destructor neither lowers the
    // count nor rolls back a second time.
    m_open = false;
    --m_registry.m_transactionDepth;
    try {
        m_registry.commitTransaction(m_depth);
    } catch (...) {
        // SQLite can leave a transaction open when its commit fails, for instance on a busy file;
        // without this the next one would begin inside it.
        m_registry.rollbackTransaction(m_depth);
        throw;
    }
}

void Registry::beginTransaction(int depth, Transaction::Kind kind)
{
    try {
        beginSqliteTransaction(*m_db, depth, kind == Transaction::Kind::Write);
    } catch (const SqliteError &error) {
        fail(error, kind == Transaction::Kind::Write ? Work::Write : Work::Read);
    }
}

void Registry::commitTransaction(int depth)
{
    try {
        commitSqliteTransaction(*m_db, depth);
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

void Registry::rollbackTransaction(int depth) noexcept
{
    // Reached from a destructor and from a handler that rethrows, so no exception may leave it.
    rollbackSqliteTransaction(*m_db, depth);
}

// --- Keys -------------------------------------------------------------------

std::optional<qint64> Registry::findKey(const QStringList &parts) const
{
    // The top exists even without a database. That is why callers test m_db as well as the id they
    // get from here.
    if (parts.isEmpty())
        return RegistryTables::HiveTop;
    // Names beyond the limits read as missing here, while createKeyParts() raises for them. A
    // SqliteError passes through, so that the caller can report it as its own kind of work.
    if (!m_db || !fitsTheHive(parts))
        return std::nullopt;
    return tables().findKey(parts);
}

std::optional<qint64> Registry::findKey(QStringView path) const
{
    const auto parts = splitRegistryPath(path);
    if (!parts)
        return std::nullopt;
    try {
        return findKey(*parts);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

bool Registry::keyExists(QStringView path) const
{
    return findKey(path).has_value();
}

qint64 Registry::createKeyParts(const QStringList &parts, QStringView pathForMessage)
{
    // Expects the caller to hold a write transaction and to translate a SqliteError.
    if (!fitsTheHive(parts))
        throw Error(msg::failedToCreateKey().arg(pathForMessage));
    return tables().createKey(parts);
}

void Registry::createKey(QStringView path)
{
    const auto parts = splitRegistryPath(path);
    // The path is judged before the access, so a malformed one gets the key message on a read-only
    // store too.
    if (!parts || !fitsTheHive(*parts))
        throw Error(msg::failedToCreateKey().arg(path));
    requireWritable();
    // Opening an existing key must not need the write lock: a store that
    // only lets us read still loads.
    if (findKey(path))
        return;
    Transaction transaction(*this);
    try {
        createKeyParts(*parts, path);
        transaction.commit();
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

bool Registry::deleteKey(QStringView path)
{
    const auto parts = splitRegistryPath(path);
    requireWritable();
    // An empty list is the top of the hive, which must stay. The access was checked first, so a
    // read-only store raises even for such a path.
    if (!parts || parts->isEmpty())
        return false;
    Transaction transaction(*this);
    try {
        // Looked up under the write lock, so no other process can remove or replace the key before
        // its subtree is deleted.
        const auto id = findKey(*parts);
        if (!id)
            return false;
        tables().deleteSubtree(*id);
        transaction.commit();
        return true;
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

QStringList Registry::subkeys(QStringView path) const
{
    const auto id = findKey(path);
    if (!id || !m_db)
        return {};
    try {
        return tables().subkeyNames(*id);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

std::optional<QString> Registry::spelledPath(QStringView path) const
{
    const auto parts = splitRegistryPath(path);
    if (!parts)
        return std::nullopt;
    // The top is spelled as an empty string, which is distinct from the nullopt of a missing key.
    if (parts->isEmpty())
        return QString();
    if (!m_db)
        return std::nullopt;
    try {
        return tables().spelledPath(*parts);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

void Registry::walk(QStringView path, const KeyVisitor &visit)
{
    // Ties the lookup, the spelling and the traversal to one state; without it another process
    // could delete the key between them.
    Transaction snapshot(*this, Transaction::Kind::Read);
    const auto top = findKey(path);
    const auto spelled = spelledPath(path);
    if (!top || !spelled || !m_db)
        return;
    try {
        // The visitor runs inside the transaction, and an exception it throws ends the walk. A
        // SqliteError from it is reported as a failed read.
        tables().walk(*top, *spelled, visit);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
    snapshot.commit();
}

// --- Values -----------------------------------------------------------------

bool Registry::valueExists(QStringView path, QStringView name) const
{
    return value(path, name).has_value();
}

std::optional<RegistryValue> Registry::value(QStringView path, QStringView name) const
{
    const auto key = findKey(path);
    if (!key || !m_db)
        return std::nullopt;
    try {
        return tables().value(*key, name);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

QList<RegistryValue> Registry::values(QStringView path) const
{
    const auto key = findKey(path);
    if (!key || !m_db)
        return {};
    try {
        return tables().values(*key);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

void Registry::setValue(QStringView path, QStringView name, quint32 type, const QByteArray &data)
{
    const auto parts = splitRegistryPath(path);
    if (!parts)
        throw Error(msg::failedToCreateKey().arg(path));
    // The length is counted in UTF-16 units, and a name of exactly MaxRegistryValueName still
    // passes.
    if (name.size() > MaxRegistryValueName)
        throw Error(msg::failedToSetData().arg(name));
    requireWritable();
    Transaction transaction(*this);
    try {
        // Key and value share one transaction, so a failure to store the value leaves no newly
        // made empty key behind.
        const qint64 key = createKeyParts(*parts, path);
        tables().setValue(key, name, type, data);
        transaction.commit();
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

bool Registry::deleteValue(QStringView path, QStringView name)
{
    requireWritable();
    const auto key = findKey(path);
    // A missing key is answered without taking the write lock.
    if (!key || !m_db)
        return false;
    Transaction transaction(*this);
    try {
        const bool deleted = tables().deleteValue(*key, name);
        transaction.commit();
        return deleted;
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

QString Registry::readString(QStringView path, QStringView name, const QString &fallback) const
{
    const auto stored = value(path, name);
    // The fallback covers only a missing value; one of another type raises, so callers notice it.
    if (!stored)
        return fallback;
    if (!isRegistryTextType(stored->type))
        throw Error(msg::invalidDataType().arg(name)); // as asked, whatever the stored spelling
    return registryText(*stored);
}

void Registry::writeString(QStringView path, QStringView name, const QString &text)
{
    setValue(path, name, RegType::Sz, text.toUtf8());
}

} // namespace galerix
