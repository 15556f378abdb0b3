#pragma once

// Plain stand-ins for the main window's controls, and a readable dump of
// the store, for the scheme tests.

#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "schemes/SchemeControls.h"
#include "schemes/SchemeFieldTable.h"
#include "schemes/SchemeLayout.h"
#include "schemes/SchemeMessages.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <deque>
#include <ostream>
#include <string>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace galerix::test {

// The fields, by value name. The trees refuse the empty path as the real
// ones do.
class FakeFields : public SchemeFields
{
public:
    QString value(const SchemeField &field) const override
    {
        return values.value(field.name.toString(),
                            field.kind == FieldKind::Directory ? QStringLiteral("?") : QString());
    }
    void setValue(const SchemeField &field, const QString &text) override
    {
        if (field.kind == FieldKind::Directory && text.isEmpty())
            throw Error(QStringLiteral("Invalid Path Name")); // as the tree raises it
        log.append(field.name.toString());
        if (field.kind != FieldKind::Directory || text != u"?")
            values[field.name.toString()] = text;
    }

    // The value of the field of that name, as the store takes it.
    QString value(QStringView name) const
    {
        const SchemeField *field = findSchemeField(name);
        if (!field) {
            ADD_FAILURE() << "no field is named " << name.toString().toStdString();
            return QString();
        }
        return value(*field);
    }

    // Fills every field with values derived from tag, so that two fillings
    // with different tags differ in all of them but the words: the multi-line
    // texts "<tag>:0", "<tag>:1", ... in store order, the one-line texts
    // "<tag>:<name>", the group size given, the other numbers numberOf(name,
    // tag), the words wordOf(field, tag), the directories "/base/<tag>/" and
    // "/fotos/<tag>/".
    void fill(const QString &tag, int groupSize = 5)
    {
        int text = 0;
        for (const SchemeField &field : SchemeFieldTable) {
            const QString name = field.name.toString();
            switch (field.kind) {
            case FieldKind::Template:
            case FieldKind::Definition: values[name] = QStringLiteral("%1:%2").arg(tag).arg(text++); break;
            case FieldKind::Line: values[name] = QStringLiteral("%1:%2").arg(tag, name); break;
            case FieldKind::Number:
                values[name] = QString::number(
                    field.parse(QString::number(name == u"Group" ? groupSize : numberOf(name, tag))));
                break;
            case FieldKind::Directory:
                values[name] = field.tree == SchemeTree::Base ? QStringLiteral("/base/%1/").arg(tag)
                                                              : QStringLiteral("/fotos/%1/").arg(tag);
                break;
            case FieldKind::Choice:
            case FieldKind::Flag: values[name] = wordOf(field, tag); break;
            }
        }
    }

    // One of the row's words, chosen by tag.
    static QString wordOf(const SchemeField &field, const QString &tag)
    {
        return field.words[std::size_t(thumbSizeOf(tag)) % field.words.size()].toString();
    }

    // A number within the field's range that differs between the tags a
    // test uses, and from the other numbers of the same tag.
    static int numberOf(QStringView name, const QString &tag)
    {
        if (name == u"AlbumDepth")
            return thumbSizeOf(tag) % 32 + 1;
        if (name == u"PageSize")
            return thumbSizeOf(tag) * 50;
        return thumbSizeOf(tag);
    }

    // A number that differs between the tags a test uses.
    static int thumbSizeOf(const QString &tag)
    {
        int sum = 0;
        for (const QChar c : tag)
            sum += c.unicode();
        return 16 + sum % 1985;
    }

    QMap<QString, QString> values; // by value name; a directory not selected is absent
    QStringList log; // the value names loading applied, in order
};

class FakeCombo : public SchemeCombo
{
public:
    int count() const override { return int(items.size()); }
    QString itemText(int index) const override { return items.at(index); }
    void addItem(const QString &text) override { items.append(text); }
    void removeItem(int index) override
    {
        items.removeAt(index);
        if (current == index)
            current = -1;
        else if (current > index)
            --current;
    }
    int currentIndex() const override { return current; }
    void setCurrentIndex(int index) override { current = index; }

    void select(const QString &text) { current = int(items.indexOf(text)); }

    QStringList items;
    int current = -1;
};

class FakeDialogs : public SchemeDialogs
{
public:
    std::optional<QString> askSchemeName() override
    {
        if (answers.empty()) {
            ADD_FAILURE() << "the name dialog was not expected";
            return std::nullopt;
        }
        const bool accepted = answers.front().has_value();
        const QString name = accepted ? *answers.front() : QString();
        answers.pop_front();
        if (!accepted)
            return std::nullopt;
        return name;
    }
    void showMessage(const QString &text) override { messages.append(text); }

    std::deque<std::optional<QString>> answers; // nullopt: "&Cancel"
    QStringList messages;
};

// Everything beneath the root key, one line per key ("Tags") and per value
// ("Tags|Group=12"), keys in order, values in creation order.
inline QStringList dumpTree(Registry &registry, const QString &path, const QString &shown)
{
    QStringList lines;
    for (const RegistryValue &value : registry.values(path)) {
        const QString text
            = value.type == RegType::Sz ? registryText(value) : QStringLiteral("<type %1>").arg(value.type);
        lines.append(shown + u'|' + value.name + u'=' + text);
    }
    for (const QString &subkey : registry.subkeys(path)) {
        const QString child = shown.isEmpty() ? subkey : shown + u'\\' + subkey;
        lines.append(child);
        lines.append(dumpTree(registry, path + u'\\' + subkey, child));
    }
    return lines;
}

inline QStringList dump(Registry &registry)
{
    if (!registry.keyExists(layout::RootKey))
        return {QStringLiteral("<no root>")};
    return dumpTree(registry, layout::RootKey.toString(), QString());
}

// The values a save writes, in order, for the fields of fill(tag).
// The lines of savedValues() of one section ("Tags", "DefText", "Options").
inline QStringList sectionOf(const QStringList &lines, QStringView section)
{
    QStringList result;
    for (const QString &line : lines) {
        const QStringView key = QStringView(line).left(line.indexOf(u'|'));
        if (key == section || key.endsWith(u'\\' + section.toString()))
            result.append(line);
    }
    return result;
}

inline QStringList savedValues(const QString &key, const QString &tag, int group = 5)
{
    const QString prefix = key.isEmpty() ? QString() : key + u'\\';
    QStringList lines;
    const char *tags[]
        = {"StartBody", "EndBody", "StartGroup1", "StartGroup2", "EndGroup1", "EndGroup2", "MiddleThumbnail"};
    for (int f = 0; f < 7; ++f)
        lines.append(QStringLiteral("%1Tags|%2=%3:%4").arg(prefix, tags[f], tag).arg(f));
    lines.append(QStringLiteral("%1Tags|Group=%2").arg(prefix).arg(group));
    lines.append(QStringLiteral("%1Tags|ThumbSize=%2").arg(prefix).arg(FakeFields::thumbSizeOf(tag)));
    for (const char *setting :
         {"ThumbFolder=%2:ThumbFolder", "PictureTypes=%2:PictureTypes", "CaptionSources=%2:CaptionSources"})
        lines.append((QStringLiteral("%1Tags|") + QLatin1StringView(setting)).arg(prefix, tag));
    for (const char *word : {"Order", "Reverse"}) {
        const QString name = QString::fromLatin1(word);
        lines.append(QStringLiteral("%1Tags|%2=%3")
                         .arg(prefix, name, FakeFields::wordOf(*findSchemeField(name), tag)));
    }
    for (const char *number : {"AlbumDepth", "PageSize"}) {
        const QString name = QString::fromLatin1(number);
        lines.append(QStringLiteral("%1Tags|%2=%3").arg(prefix, name).arg(FakeFields::numberOf(name, tag)));
    }
    int text = 7;
    for (const char *link : {"LinkUp", "LinkPrev", "LinkNext"})
        lines.append(QStringLiteral("%1Tags|%2=%3:%4").arg(prefix, QLatin1StringView(link), tag).arg(text++));
    for (const char *definition : {"DefTextPairs", "DefTextNones", "DefTextAlbum"})
        lines.append(
            QStringLiteral("%1DefText|%2=%3:%4").arg(prefix, QLatin1StringView(definition), tag).arg(text++));
    lines.append(QStringLiteral("%1Options|StartPath=/base/%2/").arg(prefix, tag));
    lines.append(QStringLiteral("%1Options|StartPath2=/fotos/%2/").arg(prefix, tag));
    return lines;
}

// How many values a save writes into a scheme's Tags key.
inline qsizetype savedTagsCount()
{
    return sectionOf(savedValues(QString(), QStringLiteral("x")), u"Tags").size();
}

} // namespace galerix::test
