/*
 * Wraps SQLite's C interface so that handles are released by destructors and failed opens,
 * prepares, binds, steps and execs arrive as SqliteError. A SqliteDatabase prepares statements on
 * its connection; a statement is bound, stepped until step returns false, and reset before it is
 * bound again. Column values may be read only while step has just returned true. Error texts come
 * from the connection, so they are fetched before another call on it can replace them.
 */
#include "platform/store/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace galerix {

namespace {

// `code` must be an extended code to match the connection's; otherwise, or without a connection,
// SQLite's general text for the code is used.
QString errorText(sqlite3 *db, int code)
{
    // The connection's message is more precise ("no such table: x"), but
    // only while it still belongs to this code.
    const bool current = db && sqlite3_extended_errcode(db) == code;
    QString text = QString::fromUtf8(current ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    // "disk I/O error" says little; the system's reason ("No space left on
    // device") tells the user what to do.
    const int primary = code & 0xff;
    if (current && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL)) {
        if (const int systemError = sqlite3_system_errno(db))
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    }
    return text;
}

} // namespace

SqliteError::SqliteError(int code, QString text)
    : m_code(code)
    , m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        QString text = errorText(db, code);
        // The destructor does not run for an object whose constructor throws, so the cleanup is
        // done here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqliteError(code, std::move(text));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

// The source is left with null handles; finalizing a null statement does nothing, so the handle is
// released once.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

void SqliteStatement::fail(int code) const
{
    // Prefers the connection's extended code while it is the same kind of error. For a code of 10
    // (SQLITE_IOERR) and an extended 778 (SQLITE_IOERR_WRITE), 778 & 0xff is 10, so 778 is raised.
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : code;
    throw SqliteError((extended & 0xff) == (code & 0xff) ? extended : code, errorText(m_db, extended));
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text)
{
    // The bytes live only until this method returns, so SQLITE_TRANSIENT makes SQLite take its own
    // copy.
    const QByteArray utf8 = text.toUtf8();
    const int rc
        = sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int index, const QByteArray &bytes)
{
    // A zero-length blob must stay a blob, not become NULL.
    static const char empty = 0;
    const char *data = bytes.isEmpty() ? &empty : bytes.constData();
    const int rc = sqlite3_bind_blob64(m_stmt, index, data, static_cast<sqlite3_uint64>(bytes.size()),
                                       SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run, so the statement does not stay active and can be used again.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void SqliteStatement::run()
{
    while (step()) { }
}

void SqliteStatement::reset()
{
    // The result is ignored because it repeats the error of the last step, which step has already
    // raised. Clearing sets the parameters to NULL, so they must be bound anew before the next
    // run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text is fetched before its length: the call may convert the value to UTF-8, and the byte
    // count must be that of the converted form. The pointer lasts until the next step or reset, so
    // the bytes are copied out.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    // SQLite returns a null pointer for an empty blob as well as for NULL; both become an empty
    // array.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteDatabase::SqliteDatabase(const QString &path, int flags)
{
    const QByteArray native = path.toUtf8();
    // With SQLITE_OPEN_EXRESCODE the calls return extended codes from the start, so `rc` can match
    // the connection's code in errorText.
    const int rc = sqlite3_open_v2(native.constData(), &m_db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        QString text = errorText(m_db, rc);
        // SQLite usually hands out a connection even when opening fails. It carries the error
        // message and still has to be closed, after the text is read.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, std::move(text));
    }
}

SqliteDatabase::~SqliteDatabase()
{
    // If statements are still alive, the close is put off until the last one is finalized.
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        throw SqliteError(code, errorText(m_db, code));
    }
}

SqliteStatement SqliteDatabase::prepare(const char *sql)
{
    return SqliteStatement(m_db, sql);
}

qint64 SqliteDatabase::queryInt(const char *sql)
{
    SqliteStatement statement(m_db, sql);
    // No row and a NULL in the first column both give 0.
    return statement.step() ? statement.columnInt(0) : 0;
}

void SqliteDatabase::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

bool SqliteDatabase::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off between BEGIN and the end of the transaction, and comes back on when
    // SQLite itself rolls back after an error.
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqliteDatabase::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE on this connection, so it must be
    // read straight after that statement.
    return sqlite3_changes(m_db);
}

} // namespace galerix
