#include "platform/store/Registry.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreMessages.h"

#include <QChar>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace galerix {

namespace {

// "GLXR": marks a database as ours, so a file of another program is never
// mistaken for an empty store and filled.
constexpr qint64 ApplicationId = 0x474C5852;
constexpr qint64 SchemaVersion = 1;
constexpr qint64 HiveTop = 1;
// Long enough for another copy of the program to finish a scheme save.
constexpr int BusyTimeoutMs = 10000;

const char *const SchemaSql = R"sql(
CREATE TABLE reg_keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES reg_keys(id),
    name TEXT NOT NULL,
    folded TEXT NOT NULL
);
CREATE UNIQUE INDEX reg_keys_by_name ON reg_keys(parent, folded);
CREATE TABLE reg_values(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL REFERENCES reg_keys(id),
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE UNIQUE INDEX reg_values_by_name ON reg_values(key, folded);
INSERT INTO reg_keys(id, parent, name, folded) VALUES (1, NULL, '', '');
PRAGMA application_id = 1196185682;
PRAGMA user_version = 1;
)sql";

const char *const SubtreeCte = "WITH RECURSIVE subtree(id) AS ("
                               " SELECT ?1 UNION ALL"
                               " SELECT k.id FROM reg_keys k JOIN subtree s ON k.parent = s.id) ";

QString savepointSql(const char *verb, int depth)
{
    return QStringLiteral("%1 galerix_sp%2").arg(QLatin1String(verb)).arg(depth);
}

bool isStringType(quint32 type)
{
    return type == RegType::Sz || type == RegType::ExpandSz;
}

// A path the registry could hold a key at: at most 512 names, none longer
// than 255 characters.
bool fitsTheHive(const QStringList &parts)
{
    if (parts.size() > MaxRegistryKeyDepth)
        return false;
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString &part) { return part.size() <= MaxRegistryKeyName; });
}

// The row of a "SELECT name, type, data" of reg_values.
RegistryValue valueOfRow(const SqliteStatement &statement)
{
    return RegistryValue{statement.columnText(0), static_cast<quint32>(statement.columnInt(1)),
                         statement.columnBlob(2)};
}

} // namespace

QString registryText(const RegistryValue &value)
{
    if (!isStringType(value.type))
        throw Error(msg::invalidDataType().arg(value.name));
    const qsizetype end = value.data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
}

QString foldRegistryName(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, name[i + 1]));
            folded.append(QChar::highSurrogate(upper));
            folded.append(QChar::lowSurrogate(upper));
            ++i;
        } else {
            folded.append(c.toUpper());
        }
    }
    return folded;
}

std::optional<QStringList> splitRegistryPath(QStringView path)
{
    if (path.startsWith(u'\\'))
        path = path.mid(1);
    if (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty())
        return QStringList();
    QStringList parts;
    for (QStringView part : path.split(u'\\')) {
        if (part.isEmpty())
            return std::nullopt;
        parts.append(part.toString());
    }
    return parts;
}

QString joinRegistryPath(QStringView path, QStringView subkey)
{
    if (path.isEmpty())
        return subkey.toString();
    if (subkey.isEmpty())
        return path.toString();
    QString joined = path.toString();
    if (!joined.endsWith(u'\\'))
        joined.append(u'\\');
    joined.append(subkey);
    return joined;
}

Registry::Registry(const QString &databasePath, Access access)
    : m_path(databasePath)
    , m_access(access)
{
    open();
}

Registry::Registry(const QString &databasePath, const QString &refusal)
    : m_path(databasePath)
    , m_access(Access::ReadOnly)
    , m_refusal(refusal)
{
}

std::unique_ptr<Registry> Registry::unavailable(const QString &databasePath, const QString &refusal)
{
    return std::unique_ptr<Registry>(new Registry(databasePath, refusal));
}

Registry::~Registry() = default;

QString Registry::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/galerix/registry.db");
}

namespace {

bool mayWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The address SQLite opens a file by when nothing can change it: without
// locks or a shared-memory file beside it, which a read-only folder cannot hold.
QString immutableUri(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("?immutable=1");
}

} // namespace

void Registry::open()
{
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st;
    const bool exists = ::stat(native.constData(), &st) == 0;
    // A FIFO or a device would block or be written over: only regular files are stores.
    if (exists && S_ISDIR(st.st_mode))
        throw Error(msg::storeCannotOpen().arg(shownName(m_path), msg::storeIsFolder()));
    if (exists && !S_ISREG(st.st_mode))
        throw Error(msg::storeCannotOpen().arg(shownName(m_path), msg::storeNotRegularFile()));

    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_access == Access::ReadWrite) {
        if (!QDir().mkpath(folder))
            throw Error(
                msg::storeCannotOpen().arg(shownName(m_path), msg::storeNoFolder().arg(shownName(folder))));
        // A store that cannot be written is still read; every write then says why.
        if (!mayWrite(folder))
            m_readOnlyReason = msg::storeFolderReadOnly().arg(shownName(folder));
        else if (exists && !mayWrite(m_path))
            m_readOnlyReason = msg::storeFileReadOnly();
        if (!m_readOnlyReason.isEmpty())
            m_access = Access::ReadOnly;
    }
    if (m_access == Access::ReadOnly && !exists)
        return;
    checkFileHeader();

    const int flags
        = m_access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    try {
        connect(m_path, flags);
    } catch (const SqliteError &error) {
        m_db.reset();
        // Reading a WAL store needs a shared-memory file beside it; in a
        // folder nobody can write, nobody can be changing the store either.
        const int code = error.primaryCode();
        const bool lockedOut = code == SQLITE_CANTOPEN || code == SQLITE_READONLY;
        if (m_access != Access::ReadOnly || !lockedOut || mayWrite(folder))
            fail(error, Work::Open);
        try {
            connect(immutableUri(m_path), flags | SQLITE_OPEN_URI);
        } catch (const SqliteError &retryError) {
            m_db.reset();
            fail(retryError, Work::Open);
        }
    }
}

void Registry::connect(const QString &address, int flags)
{
    // Two programs making a new store at the same moment: SQLite gives up
    // at once, without its busy wait, when the one switches the file to WAL
    // while the other reads it. The loser tries again as a writer waits.
    QDeadlineTimer deadline(BusyTimeoutMs);
    for (;;) {
        try {
            m_db = std::make_unique<SqliteDatabase>(address, flags);
            m_db->setBusyTimeout(BusyTimeoutMs);
            checkOrCreateSchema();
            return;
        } catch (const SqliteError &error) {
            m_db.reset();
            if (error.primaryCode() != SQLITE_BUSY || deadline.hasExpired())
                throw;
        }
        QThread::msleep(10);
    }
}

// SQLite takes a file shorter than one page for an empty database and would
// write over it; only an empty file or one that starts as a database is opened.
void Registry::checkFileHeader() const
{
    QFile file(m_path);
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return;
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(magic.size()) != magic)
        throw Error(msg::storeDamaged().arg(shownName(m_path), msg::storeNotDatabase()));
}

void Registry::checkOrCreateSchema()
{
    const auto isOurs = [this] {
        // One statement, one state of the file: another process may be
        // creating the store right now.
        auto statement = m_db->prepare(
            "SELECT application_id, (SELECT count(*) FROM sqlite_master) FROM pragma_application_id");
        statement.step();
        const qint64 id = statement.columnInt(0);
        const qint64 tables = statement.columnInt(1);
        if (id == ApplicationId)
            return true;
        if (id == 0 && tables == 0)
            return false;
        throw Error(msg::storeDamaged().arg(shownName(m_path), msg::storeForeign()));
    };

    if (!isOurs()) {
        if (m_access == Access::ReadOnly) {
            m_db.reset(); // an empty file reads as an empty hive
            return;
        }
        m_db->exec("PRAGMA journal_mode=WAL");
        m_db->exec("BEGIN IMMEDIATE");
        try {
            // Another process may have created it while we waited for the lock.
            if (!isOurs())
                m_db->exec(SchemaSql);
            m_db->exec("COMMIT");
        } catch (...) {
            if (m_db->inTransaction())
                m_db->exec("ROLLBACK");
            throw;
        }
    }
    if (m_db->queryInt("PRAGMA user_version") > SchemaVersion)
        throw Error(msg::storeTooNew().arg(shownName(m_path)));

    m_db->exec("PRAGMA foreign_keys=ON");
    if (m_access == Access::ReadWrite) {
        // Survives a killed process without losing a committed change.
        m_db->exec("PRAGMA synchronous=FULL");
    }
}

void Registry::fail(const SqliteError &error, Work work) const
{
    const int code = error.primaryCode();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        throw Error(msg::storeDamaged().arg(shownName(m_path), error.text()));
    switch (work) {
    case Work::Open: throw Error(msg::storeCannotOpen().arg(shownName(m_path), error.text()));
    case Work::Read: throw Error(msg::storeCannotRead().arg(shownName(m_path), error.text()));
    case Work::Write: break;
    }
    throw Error(msg::storeCannotWrite().arg(shownName(m_path), error.text()));
}

QString Registry::writeRefusal() const
{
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
    if (kind == Kind::Write)
        m_registry.requireWritable();
    if (!m_registry.m_db) {
        m_open = false; // an empty read-only hive: nothing can change under us
        return;
    }
    m_registry.beginTransaction(m_depth, kind);
    ++m_registry.m_transactionDepth;
}

Registry::Transaction::~Transaction()
{
    if (m_open) {
        --m_registry.m_transactionDepth;
        m_registry.rollbackTransaction(m_depth);
    }
}

void Registry::Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    --m_registry.m_transactionDepth;
    try {
        m_registry.commitTransaction(m_depth);
    } catch (...) {
        m_registry.rollbackTransaction(m_depth);
        throw;
    }
}

void Registry::beginTransaction(int depth, Transaction::Kind kind)
{
    try {
        if (depth == 0)
            m_db->exec(kind == Transaction::Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
        else
            m_db->exec(savepointSql("SAVEPOINT", depth).toUtf8().constData());
    } catch (const SqliteError &error) {
        fail(error, kind == Transaction::Kind::Write ? Work::Write : Work::Read);
    }
}

void Registry::commitTransaction(int depth)
{
    try {
        if (depth == 0)
            m_db->exec("COMMIT");
        else
            m_db->exec(savepointSql("RELEASE", depth).toUtf8().constData());
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

void Registry::rollbackTransaction(int depth) noexcept
{
    // SQLite may already have undone the whole transaction after an I/O
    // error; what is left to undo then fails harmlessly.
    try {
        if (depth == 0) {
            if (m_db->inTransaction())
                m_db->exec("ROLLBACK");
        } else {
            m_db->exec(savepointSql("ROLLBACK TO", depth).toUtf8().constData());
            m_db->exec(savepointSql("RELEASE", depth).toUtf8().constData());
        }
    } catch (const SqliteError &) {
    }
}

// --- Keys -------------------------------------------------------------------

std::optional<qint64> Registry::findKey(const QStringList &parts) const
{
    if (parts.isEmpty())
        return HiveTop;
    if (!m_db || !fitsTheHive(parts))
        return std::nullopt;
    auto statement = m_db->prepare("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
    qint64 id = HiveTop;
    for (const QString &part : parts) {
        statement.reset();
        statement.bind(1, id).bind(2, foldRegistryName(part));
        if (!statement.step())
            return std::nullopt;
        id = statement.columnInt(0);
    }
    return id;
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
    if (!fitsTheHive(parts))
        throw Error(msg::failedToCreateKey().arg(pathForMessage));
    auto find = m_db->prepare("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
    auto insert = m_db->prepare("INSERT INTO reg_keys(parent, name, folded) VALUES (?1, ?2, ?3)");
    qint64 id = HiveTop;
    for (const QString &part : parts) {
        const QString folded = foldRegistryName(part);
        find.reset();
        find.bind(1, id).bind(2, folded);
        if (find.step()) {
            id = find.columnInt(0);
            continue;
        }
        insert.reset();
        insert.bind(1, id).bind(2, part).bind(3, folded);
        insert.run();
        id = m_db->lastInsertId();
    }
    return id;
}

void Registry::createKey(QStringView path)
{
    const auto parts = splitRegistryPath(path);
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
    if (!parts || parts->isEmpty())
        return false;
    Transaction transaction(*this);
    try {
        const auto id = findKey(*parts);
        if (!id)
            return false;
        const QByteArray cte(SubtreeCte);
        auto values = m_db->prepare(
            (cte + "DELETE FROM reg_values WHERE key IN (SELECT id FROM subtree)").constData());
        values.bind(1, *id).run();
        auto keys
            = m_db->prepare((cte + "DELETE FROM reg_keys WHERE id IN (SELECT id FROM subtree)").constData());
        keys.bind(1, *id).run();
        transaction.commit();
        return true;
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

QStringList Registry::subkeys(QStringView path) const
{
    QStringList names;
    const auto id = findKey(path);
    if (!id || !m_db)
        return names;
    try {
        auto statement = m_db->prepare("SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY folded, name");
        statement.bind(1, *id);
        while (statement.step())
            names.append(statement.columnText(0));
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
    return names;
}

std::optional<QString> Registry::spelledPath(QStringView path) const
{
    const auto parts = splitRegistryPath(path);
    if (!parts)
        return std::nullopt;
    if (parts->isEmpty())
        return QString();
    if (!m_db)
        return std::nullopt;
    try {
        auto statement = m_db->prepare("SELECT id, name FROM reg_keys WHERE parent = ?1 AND folded = ?2");
        QStringList spelled;
        qint64 id = HiveTop;
        for (const QString &part : *parts) {
            statement.reset();
            statement.bind(1, id).bind(2, foldRegistryName(part));
            if (!statement.step())
                return std::nullopt;
            id = statement.columnInt(0);
            spelled.append(statement.columnText(1));
        }
        return spelled.join(u'\\');
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

void Registry::walk(QStringView path, const KeyVisitor &visit)
{
    Transaction snapshot(*this, Transaction::Kind::Read);
    const auto top = findKey(path);
    const auto spelled = spelledPath(path);
    if (!top || !spelled || !m_db)
        return;
    try {
        walkFrom(*top, *spelled, visit);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
    snapshot.commit();
}

// Depth first without recursion, each key carrying its spelled path down to
// its subkeys: a chain of keys as deep as the registry allows costs one look
// at each key, not one walk from the top for each.
void Registry::walkFrom(qint64 top, const QString &topPath, const KeyVisitor &visit) const
{
    auto valuesOf = m_db->prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
    auto subkeysOf = m_db->prepare("SELECT id, name FROM reg_keys WHERE parent = ?1 ORDER BY folded, name");
    struct Pending
    {
        qint64 id;
        QString path;
    };
    std::vector<Pending> pending{{top, topPath}};
    while (!pending.empty()) {
        const Pending key = std::move(pending.back());
        pending.pop_back();

        QList<RegistryValue> values;
        valuesOf.reset();
        valuesOf.bind(1, key.id);
        while (valuesOf.step())
            values.append(valueOfRow(valuesOf));
        visit(key.path, values);

        const auto first = pending.size();
        subkeysOf.reset();
        subkeysOf.bind(1, key.id);
        while (subkeysOf.step())
            pending.push_back({subkeysOf.columnInt(0), joinRegistryPath(key.path, subkeysOf.columnText(1))});
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }
}

// --- Values -----------------------------------------------------------------

std::optional<qint64> Registry::findValue(qint64 key, const QString &folded) const
{
    auto statement = m_db->prepare("SELECT id FROM reg_values WHERE key = ?1 AND folded = ?2");
    statement.bind(1, key).bind(2, folded);
    if (!statement.step())
        return std::nullopt;
    return statement.columnInt(0);
}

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
        auto statement
            = m_db->prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
        statement.bind(1, *key).bind(2, foldRegistryName(name));
        if (!statement.step())
            return std::nullopt;
        return valueOfRow(statement);
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
}

QList<RegistryValue> Registry::values(QStringView path) const
{
    QList<RegistryValue> result;
    const auto key = findKey(path);
    if (!key || !m_db)
        return result;
    try {
        auto statement = m_db->prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
        statement.bind(1, *key);
        while (statement.step())
            result.append(valueOfRow(statement));
    } catch (const SqliteError &error) {
        fail(error, Work::Read);
    }
    return result;
}

void Registry::setValue(QStringView path, QStringView name, quint32 type, const QByteArray &data)
{
    const auto parts = splitRegistryPath(path);
    if (!parts)
        throw Error(msg::failedToCreateKey().arg(path));
    if (name.size() > MaxRegistryValueName)
        throw Error(msg::failedToSetData().arg(name));
    requireWritable();
    Transaction transaction(*this);
    try {
        const qint64 key = createKeyParts(*parts, path);
        auto statement = m_db->prepare(
            "INSERT INTO reg_values(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        statement.bind(1, key)
            .bind(2, name.toString())
            .bind(3, foldRegistryName(name))
            .bind(4, static_cast<qint64>(type))
            .bindBlob(5, data);
        statement.run();
        transaction.commit();
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

bool Registry::deleteValue(QStringView path, QStringView name)
{
    requireWritable();
    const auto key = findKey(path);
    if (!key || !m_db)
        return false;
    Transaction transaction(*this);
    try {
        auto statement = m_db->prepare("DELETE FROM reg_values WHERE key = ?1 AND folded = ?2");
        statement.bind(1, *key).bind(2, foldRegistryName(name));
        statement.run();
        const bool deleted = m_db->changes() > 0;
        transaction.commit();
        return deleted;
    } catch (const SqliteError &error) {
        fail(error, Work::Write);
    }
}

QString Registry::readString(QStringView path, QStringView name, const QString &fallback) const
{
    const auto stored = value(path, name);
    if (!stored)
        return fallback;
    if (!isStringType(stored->type))
        throw Error(msg::invalidDataType().arg(name)); // as asked, whatever the stored spelling
    return registryText(*stored);
}

void Registry::writeString(QStringView path, QStringView name, const QString &text)
{
    setValue(path, name, RegType::Sz, text.toUtf8());
}

} // namespace galerix
