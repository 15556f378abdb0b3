#pragma once

#include <QString>

#include <memory>

namespace galerix {

class SqliteDatabase;

// Opens the store's database file, checks that it is ours and of a version
// we read, and creates its tables in a new file. It decides, from what the
// user may write, whether a store asked for writing is only read.
class RegistryOpening
{
public:
    // Raises the user's message when the file cannot be opened as a store.
    RegistryOpening(const QString &databasePath, bool writable);
    ~RegistryOpening();
    RegistryOpening(const RegistryOpening &) = delete;
    RegistryOpening &operator=(const RegistryOpening &) = delete;

    bool isWritable() const { return m_writable; }
    // Why a store asked for writing is read only; empty otherwise.
    const QString &readOnlyReason() const { return m_readOnlyReason; }
    // Null when the store is read only and there is no file yet, or an
    // empty one: it reads as an empty hive.
    std::unique_ptr<SqliteDatabase> takeDatabase();

private:
    void open();
    void connect(const QString &address, int flags);
    void checkFileHeader() const;
    void checkOrCreateSchema();

    QString m_path;
    bool m_writable;
    QString m_readOnlyReason;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace galerix
