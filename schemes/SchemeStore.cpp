#include "schemes/SchemeStore.h"

#include "platform/Error.h"
#include "schemes/SchemeMessages.h"
#include "platform/Registry.h"
#include "platform/RegistryIniFile.h"
#include "schemes/SchemeLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <exception>
#include <variant>

namespace galerix {

namespace {

enum class Kind { Tag, Group, Setting, Definition, Path };

struct Field
{
    QStringView section;
    QStringView name;
    Kind kind;
    SchemeText text = SchemeText::StartBody; // Tag, Definition
    SchemeTree tree = SchemeTree::Base;      // Path
    SchemeSetting setting = SchemeSetting::ThumbSize; // Setting
};

// Saving and loading both go in this order.
constexpr std::array<Field, 15> Fields{{
    {layout::TagsSection, layout::StartBody, Kind::Tag, SchemeText::StartBody},
    {layout::TagsSection, layout::EndBody, Kind::Tag, SchemeText::EndBody},
    {layout::TagsSection, layout::StartGroup1, Kind::Tag, SchemeText::StartGroup1},
    {layout::TagsSection, layout::StartGroup2, Kind::Tag, SchemeText::StartGroup2},
    {layout::TagsSection, layout::EndGroup1, Kind::Tag, SchemeText::EndGroup1},
    {layout::TagsSection, layout::EndGroup2, Kind::Tag, SchemeText::EndGroup2},
    {layout::TagsSection, layout::MiddleThumbnail, Kind::Tag, SchemeText::MiddleThumbnail},
    {layout::TagsSection, layout::Group, Kind::Group},
    {layout::TagsSection, layout::ThumbSize, Kind::Setting, {}, {}, SchemeSetting::ThumbSize},
    {layout::TagsSection, layout::ThumbFolder, Kind::Setting, {}, {}, SchemeSetting::ThumbFolder},
    {layout::TagsSection, layout::PictureTypes, Kind::Setting, {}, {}, SchemeSetting::PictureTypes},
    {layout::DefTextSection, layout::DefTextPairs, Kind::Definition, SchemeText::DefTextPairs},
    {layout::DefTextSection, layout::DefTextNones, Kind::Definition, SchemeText::DefTextNones},
    {layout::OptionsSection, layout::StartPath, Kind::Path, {}, SchemeTree::Base},
    {layout::OptionsSection, layout::StartPath2, Kind::Path, {}, SchemeTree::Examined},
}};

QString fallbackFor(const Field &field, const QString &defaultDirectory)
{
    switch (field.kind) {
    case Kind::Tag:
        return QString();
    case Kind::Group:
        return layout::DefaultGroup.toString();
    case Kind::Setting:
        switch (field.setting) {
        case SchemeSetting::ThumbSize:
            return QString::number(DefaultThumbSize);
        case SchemeSetting::ThumbFolder:
            return layout::DefaultThumbFolder.toString();
        case SchemeSetting::PictureTypes:
            break;
        }
        return layout::DefaultPictureTypes.toString();
    case Kind::Definition:
        return layout::DefaultDefinition.toString();
    case Kind::Path:
        break;
    }
    return defaultDirectory;
}

// A stored value as loading takes it: its text, or the error reading it raised.
using Loaded = std::variant<QString, Error>;

// Reads every field from one state of the store, so that a save by another
// program in between cannot mix two versions of the scheme.
std::array<Loaded, Fields.size()> readFields(Registry &registry, const QString &key,
                                            const QString &defaultDirectory)
{
    std::array<Loaded, Fields.size()> loaded;
    Registry::Transaction snapshot(registry, Registry::Transaction::Kind::Read);
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const Field &field = Fields[i];
        try {
            QString text = registry.readString(joinRegistryPath(key, field.section), field.name,
                                               fallbackFor(field, defaultDirectory));
            if (field.kind == Kind::Tag)
                text = adjustLineBreaks(text);
            loaded[i] = std::move(text);
        } catch (const Error &error) {
            loaded[i] = error;
        }
    }
    snapshot.commit();
    return loaded;
}

const QString &textOf(const Loaded &loaded)
{
    if (const Error *error = std::get_if<Error>(&loaded))
        throw *error;
    return std::get<QString>(loaded);
}

QString &templateText(TemplateSet &templates, SchemeText field)
{
    switch (field) {
    case SchemeText::StartBody:
        return templates.StartBody;
    case SchemeText::EndBody:
        return templates.EndBody;
    case SchemeText::StartGroup1:
        return templates.StartGroup1;
    case SchemeText::StartGroup2:
        return templates.StartGroup2;
    case SchemeText::EndGroup1:
        return templates.EndGroup1;
    case SchemeText::EndGroup2:
        return templates.EndGroup2;
    case SchemeText::MiddleThumbnail:
        return templates.MiddleThumbnail;
    case SchemeText::DefTextPairs:
        return templates.DefTextPairs;
    case SchemeText::DefTextNones:
        break;
    }
    return templates.DefTextNones;
}

bool isDigits(QStringView text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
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
        if (i + 1 < n && text[i + 1] == partner)
            ++i;
    }
    return result;
}

int parseThumbSize(const QString &text)
{
    bool ok = false;
    const qlonglong value = QStringView(text).trimmed().toLongLong(&ok);
    if (!ok)
        return DefaultThumbSize;
    return int(qBound(qlonglong(layout::MinThumbSize), value, qlonglong(layout::MaxThumbSize)));
}

void applySetting(TemplateSet &templates, SchemeSetting setting, const QString &text)
{
    switch (setting) {
    case SchemeSetting::ThumbSize:
        templates.ThumbSize = parseThumbSize(text);
        break;
    case SchemeSetting::ThumbFolder:
        templates.ThumbFolder = text;
        break;
    case SchemeSetting::PictureTypes:
        templates.PictureTypes = text;
        break;
    }
}

int parseGroupSize(const QString &text)
{
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (!isDigits(digits))
        throw Error(msg::invalidInteger().arg(text));
    if (negative)
        return layout::MinGroup; // any negative number, however long
    bool fits = false;
    const qlonglong value = digits.toLongLong(&fits);
    if (!fits || value > layout::MaxGroup)
        return layout::MaxGroup;
    return static_cast<int>(value);
}

QString SchemeStore::defaultStartPath()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString directory = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures
                                                                           : QDir::homePath();
    directory = QDir::cleanPath(directory);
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
    for (const Field &field : Fields) {
        QString text;
        switch (field.kind) {
        case Kind::Tag:
        case Kind::Definition:
            text = m_fields.text(field.text);
            break;
        case Kind::Group:
            text = QString::number(m_fields.groupSize());
            break;
        case Kind::Setting:
            text = m_fields.setting(field.setting);
            break;
        case Kind::Path:
            text = m_fields.selectedPath(field.tree);
            break;
        }
        key.writeString(field.section, field.name, text);
    }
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
    const auto loaded = readFields(m_registry, key, m_defaultDirectory);
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const Field &field = Fields[i];
        const QString &text = textOf(loaded[i]);
        switch (field.kind) {
        case Kind::Tag:
        case Kind::Definition:
            m_fields.setText(field.text, text);
            break;
        case Kind::Group:
            m_fields.setGroupSize(parseGroupSize(text));
            break;
        case Kind::Setting:
            m_fields.setSetting(field.setting, text);
            break;
        case Kind::Path:
            m_fields.selectPath(field.tree, text);
            break;
        }
    }
}

std::optional<StoredScheme> readScheme(Registry &registry, const QString &name,
                                       const QString &defaultDirectory)
{
    const QString key = layout::schemeKey(name);
    std::array<Loaded, Fields.size()> loaded;
    {
        Registry::Transaction snapshot(registry, Registry::Transaction::Kind::Read);
        if (!name.isEmpty() && !registry.keyExists(key))
            return std::nullopt;
        loaded = readFields(registry, key, defaultDirectory);
        snapshot.commit();
    }

    StoredScheme scheme;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const Field &field = Fields[i];
        const QString &text = textOf(loaded[i]);
        switch (field.kind) {
        case Kind::Tag:
        case Kind::Definition:
            templateText(scheme.templates, field.text) = text;
            break;
        case Kind::Group:
            scheme.templates.Group = parseGroupSize(text);
            break;
        case Kind::Setting:
            applySetting(scheme.templates, field.setting, text);
            break;
        case Kind::Path:
            (field.tree == SchemeTree::Base ? scheme.startPath : scheme.startPath2) = text;
            break;
        }
    }
    return scheme;
}

TemplateSet currentTemplates(const SchemeFields &fields)
{
    TemplateSet templates;
    for (const Field &field : Fields) {
        if (field.kind == Kind::Tag || field.kind == Kind::Definition)
            templateText(templates, field.text) = fields.text(field.text);
    }
    templates.Group = fields.groupSize();
    for (const SchemeSetting setting :
         {SchemeSetting::ThumbSize, SchemeSetting::ThumbFolder, SchemeSetting::PictureTypes})
        applySetting(templates, setting, fields.setting(setting));
    return templates;
}

} // namespace galerix
