#pragma once

#include "generator/TemplateSet.h"
#include "schemes/SchemeControls.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace galerix {

class Registry;

// Moves a scheme between the window's fields and the store. A save lands
// whole or not at all; a load applies the fields in store order and stops at
// the first error, leaving the fields before it applied.
class SchemeStore
{
public:
    // defaultDirectory: what a tree is set to when no path is stored.
    SchemeStore(Registry &registry, SchemeFields &fields, QString defaultDirectory = defaultStartPath());

    // Saves the fields as scheme name; the empty name is the default scheme.
    void SaveTagsInFolder(const QString &name);
    // Saves the default scheme.
    void SaveTags();
    // Loads scheme name into the fields. A missing scheme key is created
    // (empty), and every missing value loads its default.
    void LoadTagsFromFolder(const QString &name);

    // The user's pictures folder when it exists, else the home folder, in
    // "/" form ending with "/".
    static QString defaultStartPath();

private:
    Registry &m_registry;
    SchemeFields &m_fields;
    QString m_defaultDirectory;
};

// A scheme as stored, read without writing anything.
struct StoredScheme
{
    TemplateSet templates;
    QString startPath; // base directory, "/" form ending with "/", or "?"
    QString startPath2; // examined directory
};

// Reads scheme name (the empty name: the default scheme) as loading would,
// from one consistent state of the store. Empty when a named scheme does
// not exist; the default scheme always reads, its missing values as
// defaults. Raises the errors loading raises (a Group that is no integer,
// a value of a type that is not text).
std::optional<StoredScheme> readScheme(Registry &registry, const QString &name,
                                       const QString &defaultDirectory = SchemeStore::defaultStartPath());

// The templates, numbers and settings the fields hold now, for a page run.
TemplateSet currentTemplates(const SchemeFields &fields);

// Every line break (CR, LF, CR LF or LF CR) made CR LF.
QString adjustLineBreaks(QStringView text);

} // namespace galerix
