/*
 * Maps a tree of named keys and their values onto SQL rows: a key row holds its parent's id, a
 * value row its key's id. A path is resolved name by name from HiveTop, and the id found is what
 * the value methods, walk and deleteSubtree take. Lookups match the folded name, while the
 * spelling first written is kept beside it for output. No transaction is opened here, so work that
 * takes several statements is atomic only inside one the caller has begun.
 */
#include "platform/store/RegistryTables.h"

#include "platform/store/RegistryPath.h"
#include "platform/store/SqliteDatabase.h"

#include <algorithm>
#include <vector>

namespace galerix {

namespace {

// ?1 is the key to start from, and it belongs to the result itself. UNION ALL does not drop
// repeated ids, so the parent links must form a tree: a cycle would keep the recursion going
// without end.
const char *const SubtreeCte = "WITH RECURSIVE subtree(id) AS ("
                               " SELECT ?1 UNION ALL"
                               " SELECT k.id FROM reg_keys k JOIN subtree s ON k.parent = s.id) ";

// The row of a "SELECT name, type, data" of reg_values.
RegistryValue valueOfRow(const SqliteStatement &statement)
{
    return RegistryValue{statement.columnText(0), static_cast<quint32>(statement.columnInt(1)),
                         statement.columnBlob(2)};
}

} // namespace

RegistryTables::RegistryTables(SqliteDatabase &db)
    : m_db(db)
{
}

// --- Keys -------------------------------------------------------------------

std::optional<qint64> RegistryTables::findKey(const QStringList &parts)
{
    return followPath(parts, nullptr);
}

// Each name of `parts` from the top down, as stored: the last key's id, and
// in `spelled` (when given) the names as the keys spell them.
std::optional<qint64> RegistryTables::followPath(const QStringList &parts, QStringList *spelled)
{
    auto statement = m_db.prepare("SELECT id, name FROM reg_keys WHERE parent = ?1 AND folded = ?2");
    // With no parts the loop is skipped and the top's id comes back without a query.
    qint64 id = HiveTop;
    for (const QString &part : parts) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // has to come first in the round.
        statement.reset();
        statement.bind(1, id).bind(2, foldRegistryName(part));
        if (!statement.step())
            return std::nullopt;
        id = statement.columnInt(0);
        if (spelled)
            spelled->append(statement.columnText(1));
    }
    return id;
}

// Finds or inserts one level per name. If "Software" exists with id 2 and "A" is missing, the
// first round moves to id 2 and the second inserts "A" with parent 2. An existing key keeps its
// stored spelling even when the part is written in another case.
qint64 RegistryTables::createKey(const QStringList &parts)
{
    auto find = m_db.prepare("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
    auto insert = m_db.prepare("INSERT INTO reg_keys(parent, name, folded) VALUES (?1, ?2, ?3)");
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
        // The new row's id is the parent for the next name, so it must be read before another
        // insert on this connection replaces it.
        id = m_db.lastInsertId();
    }
    return id;
}

void RegistryTables::deleteSubtree(qint64 key)
{
    // Values go first: the subtree is found through reg_keys, so once the keys were deleted their
    // values could no longer be reached.
    const QByteArray cte(SubtreeCte);
    auto values
        = m_db.prepare((cte + "DELETE FROM reg_values WHERE key IN (SELECT id FROM subtree)").constData());
    values.bind(1, key).run();
    auto keys = m_db.prepare((cte + "DELETE FROM reg_keys WHERE id IN (SELECT id FROM subtree)").constData());
    keys.bind(1, key).run();
}

QStringList RegistryTables::subkeyNames(qint64 key)
{
    QStringList names;
    auto statement = m_db.prepare("SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY folded, name");
    statement.bind(1, key);
    while (statement.step())
        names.append(statement.columnText(0));
    return names;
}

std::optional<QString> RegistryTables::spelledPath(const QStringList &parts)
{
    // An empty list of parts gives an empty string, which is not the same as the nullopt for a
    // missing key.
    QStringList spelled;
    if (!followPath(parts, &spelled))
        return std::nullopt;
    return spelled.join(u'\\');
}

// Depth first without recursion, each key carrying its spelled path down to
// its subkeys: a chain of keys as deep as the registry allows costs one look
// at each key, not one walk from the top for each.
void RegistryTables::walk(qint64 top, const QString &topPath, const KeyVisitor &visit)
{
    auto valuesOf = m_db.prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
    auto subkeysOf = m_db.prepare("SELECT id, name FROM reg_keys WHERE parent = ?1 ORDER BY folded, name");
    struct Pending
    {
        qint64 id;
        QString path;
    };
    std::vector<Pending> pending{{top, topPath}};
    while (!pending.empty()) {
        // Taken out by move before the pop, because the push_back calls below may reallocate the
        // vector and would leave a reference dangling.
        const Pending key = std::move(pending.back());
        pending.pop_back();

        QList<RegistryValue> values;
        valuesOf.reset();
        valuesOf.bind(1, key.id);
        while (valuesOf.step())
            values.append(valueOfRow(valuesOf));
        // The values are read to the end before the visitor runs, and the subkeys are queried
        // after it returns.
        visit(key.path, values);

        const auto first = pending.size();
        subkeysOf.reset();
        subkeysOf.bind(1, key.id);
        while (subkeysOf.step())
            pending.push_back({subkeysOf.columnInt(0), joinRegistryPath(key.path, subkeysOf.columnText(1))});
        // The stack hands out its last entry first. Subkeys A, B, C are pushed in that order and
        // turned into C, B, A, so A is visited next, with its whole subtree before B. Entries
        // below `first` are waiting from higher levels and must stay where they are.
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }
}

// --- Values -----------------------------------------------------------------

std::optional<RegistryValue> RegistryTables::value(qint64 key, QStringView name)
{
    auto statement = m_db.prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
    statement.bind(1, key).bind(2, foldRegistryName(name));
    if (!statement.step())
        return std::nullopt;
    return valueOfRow(statement);
}

QList<RegistryValue> RegistryTables::values(qint64 key)
{
    QList<RegistryValue> result;
    auto statement = m_db.prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
    statement.bind(1, key);
    while (statement.step())
        result.append(valueOfRow(statement));
    return result;
}

void RegistryTables::setValue(qint64 key, QStringView name, quint32 type, const QByteArray &data)
{
    // An existing value changes its type and data but keeps its id and name: setting "WIDTH" over
    // "Width" leaves the spelling "Width" and its place in the ORDER BY id listings. The conflict
    // clause needs a unique index over (key, folded).
    auto statement
        = m_db.prepare("INSERT INTO reg_values(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                       " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    statement.bind(1, key)
        .bind(2, name.toString())
        .bind(3, foldRegistryName(name))
        .bind(4, static_cast<qint64>(type))
        .bindBlob(5, data);
    statement.run();
}

bool RegistryTables::deleteValue(qint64 key, QStringView name)
{
    auto statement = m_db.prepare("DELETE FROM reg_values WHERE key = ?1 AND folded = ?2");
    statement.bind(1, key).bind(2, foldRegistryName(name));
    statement.run();
    return m_db.changes() > 0;
}

} // namespace galerix
