#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace galerix {

class Registry;

// The list key's entries: each value named by a list number holds the name
// of one named scheme.
struct SchemeListing
{
    struct Entry
    {
        QString number; // the value's name: "1", "2", ...
        QString name;
    };
    QList<Entry> entries; // in number order
    QStringList errors; // one message per entry that could not be read

    QStringList names() const;
};

// Every value of the list key named by a list number (decimal, no leading
// zero), in number order; numbers above a gap are listed too. An entry that
// is not text is left out and its error kept. Writes nothing.
SchemeListing readSchemeListing(Registry &registry);

// The lowest list number that has no value, at least 1.
int lowestFreeListNumber(Registry &registry);

// True for "1", "2", ... as list numbers are written.
bool isListNumber(const QString &valueName);

// `name` without letter case and accents: "Galería" and "GALERIA" fold alike.
QString foldedSchemeName(const QString &name);

// The first of `names` that folds as `name` does but is spelled otherwise:
// what the user most likely meant by a name that names no scheme. Nothing
// when there is none; a name is never taken for another.
std::optional<QString> nearSchemeName(const QStringList &names, const QString &name);

} // namespace galerix
