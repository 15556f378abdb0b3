#pragma once

// Plain stand-ins for the main window's controls, and a readable dump of
// the store, for the scheme tests.

#include "platform/Error.h"
#include "schemes/SchemeMessages.h"
#include "platform/Registry.h"
#include "schemes/SchemeControls.h"
#include "schemes/SchemeLayout.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace galerix::test {

// The fifteen fields. The trees refuse the empty path as the real ones do.
class FakeFields : public SchemeFields
{
public:
    QString text(SchemeText field) const override { return texts.value(field); }
    void setText(SchemeText field, const QString &value) override
    {
        texts[field] = value;
        log.append(QStringLiteral("text"));
    }
    int groupSize() const override { return group; }
    void setGroupSize(int size) override
    {
        group = size;
        log.append(QStringLiteral("group"));
    }
    QString setting(SchemeSetting which) const override { return settings.value(which); }
    void setSetting(SchemeSetting which, const QString &value) override
    {
        settings[which] = value;
        log.append(QStringLiteral("setting"));
    }
    QString selectedPath(SchemeTree tree) const override { return paths.value(tree, QStringLiteral("?")); }
    void selectPath(SchemeTree tree, const QString &path) override
    {
        if (path.isEmpty())
            throw Error(QStringLiteral("Invalid Path Name")); // as the tree raises it
        log.append(tree == SchemeTree::Base ? QStringLiteral("tree1") : QStringLiteral("tree2"));
        if (path != u"?")
            paths[tree] = path;
    }

    // Fills every field with values derived from tag, so that two fillings
    // with different tags differ in all fifteen.
    void fill(const QString &tag, int groupSize = 5)
    {
        for (int f = 0; f <= int(SchemeText::DefTextNones); ++f)
            texts[SchemeText(f)] = QStringLiteral("%1:%2").arg(tag).arg(f);
        group = groupSize;
        settings[SchemeSetting::ThumbSize] = QStringLiteral("%1:size").arg(tag);
        settings[SchemeSetting::ThumbFolder] = QStringLiteral("%1:folder").arg(tag);
        settings[SchemeSetting::PictureTypes] = QStringLiteral("%1:types").arg(tag);
        paths[SchemeTree::Base] = QStringLiteral("/base/%1/").arg(tag);
        paths[SchemeTree::Examined] = QStringLiteral("/fotos/%1/").arg(tag);
    }

    QMap<SchemeText, QString> texts;
    int group = 0;
    QMap<SchemeSetting, QString> settings;
    QMap<SchemeTree, QString> paths;
    QStringList log; // what loading applied, in order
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
        const QString text = value.type == RegType::Sz ? registryText(value)
                                                       : QStringLiteral("<type %1>").arg(value.type);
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

// The twelve values a save writes, in order, for the fields of fill(tag).
inline QStringList savedValues(const QString &key, const QString &tag, int group = 5)
{
    const QString prefix = key.isEmpty() ? QString() : key + u'\\';
    QStringList lines;
    const char *tags[] = {"StartBody", "EndBody", "StartGroup1", "StartGroup2",
                          "EndGroup1", "EndGroup2", "MiddleThumbnail"};
    for (int f = 0; f < 7; ++f)
        lines.append(QStringLiteral("%1Tags|%2=%3:%4").arg(prefix, tags[f], tag).arg(f));
    lines.append(QStringLiteral("%1Tags|Group=%2").arg(prefix).arg(group));
    for (const char *setting : {"ThumbSize=%2:size", "ThumbFolder=%2:folder", "PictureTypes=%2:types"})
        lines.append((QStringLiteral("%1Tags|") + QLatin1StringView(setting)).arg(prefix, tag));
    lines.append(QStringLiteral("%1DefText|DefTextPairs=%2:7").arg(prefix, tag));
    lines.append(QStringLiteral("%1DefText|DefTextNones=%2:8").arg(prefix, tag));
    lines.append(QStringLiteral("%1Options|StartPath=/base/%2/").arg(prefix, tag));
    lines.append(QStringLiteral("%1Options|StartPath2=/fotos/%2/").arg(prefix, tag));
    return lines;
}

} // namespace galerix::test
