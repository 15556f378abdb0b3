#include "platform/store/RegistryOpening.h"

#include "platform/base/Error.h"
#include "platform/base/ShownName.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreFailure.h"
#include "platform/store/StoreMessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace galerix {

namespace {

// "GLXR": marks a database as ours, so a file of another program is never
// mistaken for an empty store and filled.
constexpr qint64 ApplicationId = 0x474C5852;
constexpr qint64 SchemaVersion = 1;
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

RegistryOpening::RegistryOpening(const QString &databasePath, bool writable)
    : m_path(databasePath)
    , m_writable(writable)
{
    open();
}

RegistryOpening::~RegistryOpening() = default;

std::unique_ptr<SqliteDatabase> RegistryOpening::takeDatabase()
{
    return std::move(m_db);
}

void RegistryOpening::open()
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
    if (m_writable) {
        if (!QDir().mkpath(folder))
            throw Error(
                msg::storeCannotOpen().arg(shownName(m_path), msg::storeNoFolder().arg(shownName(folder))));
        // A store that cannot be written is still read; every write then says why.
        if (!mayWrite(folder))
            m_readOnlyReason = msg::storeFolderReadOnly().arg(shownName(folder));
        else if (exists && !mayWrite(m_path))
            m_readOnlyReason = msg::storeFileReadOnly();
        if (!m_readOnlyReason.isEmpty())
            m_writable = false;
    }
    if (!m_writable && !exists)
        return;
    checkFileHeader();

    const int flags = m_writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    try {
        connect(m_path, flags);
    } catch (const SqliteError &error) {
        m_db.reset();
        // Reading a WAL store needs a shared-memory file beside it; in a
        // folder nobody can write, nobody can be changing the store either.
        const int code = error.primaryCode();
        const bool lockedOut = code == SQLITE_CANTOPEN || code == SQLITE_READONLY;
        if (m_writable || !lockedOut || mayWrite(folder))
            raiseStoreFailure(m_path, error, StoreWork::Open);
        try {
            connect(immutableUri(m_path), flags | SQLITE_OPEN_URI);
        } catch (const SqliteError &retryError) {
            m_db.reset();
            raiseStoreFailure(m_path, retryError, StoreWork::Open);
        }
    }
}

void RegistryOpening::connect(const QString &address, int flags)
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
void RegistryOpening::checkFileHeader() const
{
    QFile file(m_path);
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return;
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(magic.size()) != magic)
        throw Error(msg::storeDamaged().arg(shownName(m_path), msg::storeNotDatabase()));
}

void RegistryOpening::checkOrCreateSchema()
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
        if (!m_writable) {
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
    if (m_writable) {
        // Survives a killed process without losing a committed change.
        m_db->exec("PRAGMA synchronous=FULL");
    }
}

} // namespace galerix
