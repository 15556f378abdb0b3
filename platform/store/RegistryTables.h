#pragma once

#include "platform/store/RegistryValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace galerix {

class SqliteDatabase;

// The SQL over the store's two tables, keys and values, always with bound
// parameters. Key paths come split and checked; every call raises
// SqliteError, which the store turns into a message naming its file, and
// runs inside whatever transaction the store has open.
class RegistryTables
{
public:
    // The key every path starts from.
    static constexpr qint64 HiveTop = 1;

    explicit RegistryTables(SqliteDatabase &db);

    // Keys, named by their parts below the top of the hive.
    std::optional<qint64> findKey(const QStringList &parts);
    // Creates every missing key along the parts; the deepest key's id.
    qint64 createKey(const QStringList &parts);
    // Removes the key with all keys and values beneath it.
    void deleteSubtree(qint64 key);
    QStringList subkeyNames(qint64 key);
    // The parts as their keys are spelled; empty when a key is missing.
    std::optional<QString> spelledPath(const QStringList &parts);
    using KeyVisitor = std::function<void(const QString &spelledPath, const QList<RegistryValue> &values)>;
    void walk(qint64 top, const QString &topPath, const KeyVisitor &visit);

    // Values of a key, names compared folded.
    std::optional<RegistryValue> value(qint64 key, QStringView name);
    QList<RegistryValue> values(qint64 key);
    void setValue(qint64 key, QStringView name, quint32 type, const QByteArray &data);
    // False when the value was missing.
    bool deleteValue(qint64 key, QStringView name);

private:
    std::optional<qint64> followPath(const QStringList &parts, QStringList *spelled);

    SqliteDatabase &m_db;
};

} // namespace galerix
