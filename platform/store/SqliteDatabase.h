#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

struct sqlite3;
struct sqlite3_stmt;

namespace galerix {

// A failed SQLite call. The store turns it into a message for the user that
// names its file; this type only carries what SQLite said.
class SqliteError : public std::exception
{
public:
    SqliteError(int code, QString text);

    // The extended result code (SQLITE_FULL, SQLITE_IOERR_WRITE, ...).
    int code() const noexcept { return m_code; }
    int primaryCode() const noexcept { return m_code & 0xff; }
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    int m_code;
    QString m_text;
    QByteArray m_utf8;
};

// One prepared statement. Values are always bound, never written into the SQL.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) = delete;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters count from 1, as in SQLite.
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, const QString &text); // as UTF-8 text
    SqliteStatement &bindBlob(int index, const QByteArray &bytes);

    // True while a row is ready to be read.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    qint64 columnInt(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    bool columnIsNull(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// One connection to a database file.
class SqliteDatabase
{
public:
    // flags are SQLite's open flags (SQLITE_OPEN_READWRITE, ...).
    SqliteDatabase(const QString &path, int flags);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs SQL without parameters (pragmas, transaction control, schema).
    void exec(const char *sql);
    SqliteStatement prepare(const char *sql);
    // The first column of the first row of a query without parameters.
    qint64 queryInt(const char *sql);

    void setBusyTimeout(int milliseconds);
    // True when SQLite could only open the file for reading.
    bool isReadOnly() const;
    bool inTransaction() const;
    qint64 lastInsertId() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace galerix
