#include "platform/store/SqliteTransactions.h"

#include "platform/store/SqliteDatabase.h"

#include <QString>

namespace galerix {

namespace {

QString savepointSql(const char *verb, int depth)
{
    return QStringLiteral("%1 galerix_sp%2").arg(QLatin1String(verb)).arg(depth);
}

} // namespace

void beginSqliteTransaction(SqliteDatabase &db, int depth, bool write)
{
    if (depth == 0)
        db.exec(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    else
        db.exec(savepointSql("SAVEPOINT", depth).toUtf8().constData());
}

void commitSqliteTransaction(SqliteDatabase &db, int depth)
{
    if (depth == 0)
        db.exec("COMMIT");
    else
        db.exec(savepointSql("RELEASE", depth).toUtf8().constData());
}

void rollbackSqliteTransaction(SqliteDatabase &db, int depth) noexcept
{
    // SQLite may already have undone the whole transaction after an I/O
    // error; what is left to undo then fails harmlessly.
    try {
        if (depth == 0) {
            if (db.inTransaction())
                db.exec("ROLLBACK");
        } else {
            db.exec(savepointSql("ROLLBACK TO", depth).toUtf8().constData());
            db.exec(savepointSql("RELEASE", depth).toUtf8().constData());
        }
    } catch (const SqliteError &) {
    }
}

} // namespace galerix
