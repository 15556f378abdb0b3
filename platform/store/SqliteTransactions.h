#pragma once

namespace galerix {

class SqliteDatabase;

// Transactions that nest: depth 0 is the outer transaction, every deeper one
// a savepoint inside it. These raise SqliteError; rolling back never raises.
// A write transaction takes the write lock at once; a read one takes none
// until it reads.
void beginSqliteTransaction(SqliteDatabase &db, int depth, bool write);
void commitSqliteTransaction(SqliteDatabase &db, int depth);
void rollbackSqliteTransaction(SqliteDatabase &db, int depth) noexcept;

} // namespace galerix
