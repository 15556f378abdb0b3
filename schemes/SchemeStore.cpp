/*
 * Carries a scheme's fields between the registry and the window, or into a StoredScheme for use
 * without it. Saving and loading walk SchemeFieldTable, whose order fixes the index that pairs a
 * loaded value with its field. Both loads go through readFields, which gathers the values, or the
 * errors met instead, inside one read transaction. Those errors are raised only afterwards, by
 * textOf, when a value is put to use.
 */
#include "schemes/SchemeStore.h"

#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "platform/store/RegistryIniFile.h"
#include "schemes/SchemeLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <exception>
#include <variant>

namespace galerix {

namespace {

constexpr std::size_t FieldCount = SchemeFieldTable.size();

QString fallbackFor(const SchemeField &field, const QString &defaultDirectory)
{
    // The default of a directory depends on the user's machine, so it comes from the caller and
    // not from the table.
    return field.kind == FieldKind::Directory ? defaultDirectory : field.fallback.toString();
}

// A stored text in the form the fields take it. Raises what loading the
// field raises.
QString loadedText(const SchemeField &field, QString stored)
{
    switch (field.kind) {
    case FieldKind::Template: return adjustLineBreaks(stored);
    // Parsing and printing again gives the field one spelling of the number; text that is no
    // number raises here.
    case FieldKind::Number: return QString::number(field.parse(stored));
    case FieldKind::Choice:
    case FieldKind::Flag: return canonicalWord(field, stored);
    case FieldKind::Definition:
    case FieldKind::Line:
    case FieldKind::Directory: break;
    }
    return stored;
}

// A stored value as loading takes it: its text, or the error reading it raised.
using Loaded = std::variant<QString, Error>;

// Reads every field from one state of the store, so that a save by another
// program in between cannot mix two versions of the scheme.
std::array<Loaded, FieldCount> readFields(Registry &registry, const QString &key,
                                          const QString &defaultDirectory)
{
    std::array<Loaded, FieldCount> loaded;
    // readScheme already holds a read transaction when it calls this, so the two nest.
    Registry::Transaction snapshot(registry, Registry::Transaction::Kind::Read);
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const SchemeField &field = SchemeFieldTable[i];
        try {
            loaded[i] = loadedText(field,
                                   registry.readString(joinRegistryPath(key, field.section), field.name,
                                                       fallbackFor(field, defaultDirectory)));
        } catch (const Error &error) {
            // Kept instead of raised, so that a bad third field still lets a load apply the first
            // two.
            loaded[i] = error;
        }
    }
    snapshot.commit();
    return loaded;
}

// The reference points into loaded, which must outlive its use.
const QString &textOf(const Loaded &loaded)
{
    if (const Error *error = std::get_if<Error>(&loaded))
        throw *error;
    return std::get<QString>(loaded);
}

} // namespace

QString adjustLineBreaks(QStringView text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            result.append(c);
            continue;
        }
        result.append(u"\r\n");
        // A pair of different break characters is one break.
        const QChar partner = c == u'\r' ? u'\n' : u'\r';
        // CR LF LF gives two breaks: the first LF is skipped as partner of the CR, the second
        // stands alone. LF LF is also two, as equal characters never pair.
        if (i + 1 < n && text[i + 1] == partner)
            ++i;
    }
    return result;
}

QString SchemeStore::defaultStartPath()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString directory = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    directory = QDir::cleanPath(directory);
    // cleanPath drops a trailing slash except on the root itself, where adding one would give //.
    if (!directory.endsWith(u'/'))
        directory.append(u'/');
    return directory;
}

SchemeStore::SchemeStore(Registry &registry, SchemeFields &fields, QString defaultDirectory)
    : m_registry(registry)
    , m_fields(fields)
    , m_defaultDirectory(std::move(defaultDirectory))
{
}

void SchemeStore::SaveTagsInFolder(const QString &name)
{
    Registry::Transaction transaction(m_registry);
    RegistryIniFile key(m_registry, layout::schemeKey(name));
    for (const SchemeField &field : SchemeFieldTable)
        key.writeString(field.section, field.name, m_fields.value(field));
    // An exception from a field or a write skips this line, and nothing of the scheme is kept.
    transaction.commit();
}

void SchemeStore::SaveTags()
{
    SaveTagsInFolder(QString());
}

void SchemeStore::LoadTagsFromFolder(const QString &name)
{
    const QString key = layout::schemeKey(name);
    // A store open for reading only loads a missing scheme as defaults.
    if (m_registry.isWritable())
        m_registry.createKey(key);
    // The values are in hand and the read transaction is over before the first field is set.
    const auto loaded = readFields(m_registry, key, m_defaultDirectory);
    for (std::size_t i = 0; i < FieldCount; ++i)
        m_fields.setValue(SchemeFieldTable[i], textOf(loaded[i]));
}

std::optional<StoredScheme> readScheme(Registry &registry, const QString &name,
                                       const QString &defaultDirectory)
{
    const QString key = layout::schemeKey(name);
    std::array<Loaded, FieldCount> loaded;
    {
        Registry::Transaction snapshot(registry, Registry::Transaction::Kind::Read);
        // Looked up inside the snapshot: a scheme deleted between the look and the reading would
        // otherwise come back as all defaults.
        if (!name.isEmpty() && !registry.keyExists(key))
            return std::nullopt;
        loaded = readFields(registry, key, defaultDirectory);
        snapshot.commit();
    }

    StoredScheme scheme;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const SchemeField &field = SchemeFieldTable[i];
        const QString &text = textOf(loaded[i]);
        // Directories go to the two paths and not into the TemplateSet; currentTemplates leaves
        // them out likewise.
        if (field.kind == FieldKind::Directory)
            (field.tree == SchemeTree::Base ? scheme.startPath : scheme.startPath2) = text;
        else
            putTemplate(scheme.templates, field, text);
    }
    return scheme;
}

TemplateSet currentTemplates(const SchemeFields &fields)
{
    TemplateSet templates;
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.kind != FieldKind::Directory)
            putTemplate(templates, field, fields.value(field));
    }
    return templates;
}

} // namespace galerix
