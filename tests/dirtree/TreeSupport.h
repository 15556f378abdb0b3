#pragma once

#include "dirtree/DirTree.h"
#include "platform/base/Error.h"
#include "tests/shared/FakeVolumes.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <functional>
#include <memory>

namespace galerix::test {

// A tree over a fake machine. Without a root line in the fake table, "/" is a
// volume of unknown kind: it gets an expand button without being read, so
// the tests never touch the real disk's root.
class TreeTest : public ::testing::Test
{
protected:
    explicit TreeTest(bool withRoot = false)
        : fake(withRoot, withRoot ? QStringLiteral("SISTEMA") : QString())
    {
        // Names are ordered the same wherever the tests run.
        QLocale::setDefault(QLocale::c());
    }

    // An onError that keeps the messages of the errors it is handed.
    static TErrorEvent collectErrors(QStringList &messages)
    {
        return [&messages](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Error &e) {
                messages.append(e.message());
            }
        };
    }

    // A tree with the fake volumes; configure runs before anything is read.
    TDirTree &make(const std::function<void(TDirTree &)> &configure = {})
    {
        tree = std::make_unique<TDirTree>(fake.sources());
        tree->resize(320, 400);
        if (configure)
            configure(*tree);
        return *tree;
    }

    // Made and with its volumes read, nothing selected.
    TDirTree &load(const std::function<void(TDirTree &)> &configure = {})
    {
        make(configure);
        tree->handleNeeded();
        return *tree;
    }

    TDirNode *nodeOf(const QString &path) const { return tree->FindPathNode(path); }

    // The node of path, expanded; fails the test when it is not in the tree.
    TDirNode *expand(const QString &path)
    {
        TDirNode *node = nodeOf(path);
        EXPECT_NE(node, nullptr) << qPrintable(path);
        if (node)
            node->setExpanded(true);
        return node;
    }

    static QStringList captions(const QTreeWidgetItem *parent)
    {
        QStringList captions;
        for (int i = 0; i < parent->childCount(); ++i)
            captions.append(parent->child(i)->text(0));
        return captions;
    }

    static bool hasExpandButton(const QTreeWidgetItem *node) { return node->childCount() > 0; }

    static bool hasOnlyPlaceholder(const QTreeWidgetItem *node)
    {
        return node->childCount() == 1 && TDirTree::asNode(node->child(0))
            && !TDirTree::asNode(node->child(0))->entry() && node->child(0)->text(0).isEmpty();
    }

    QStringList topLevelPaths() const
    {
        QStringList paths;
        for (TDirNode *node : tree->driveNodes())
            paths.append(node->entry()->Path);
        return paths;
    }

    static int countNodes(const QTreeWidgetItem *parent)
    {
        int count = 0;
        for (int i = 0; i < parent->childCount(); ++i)
            count += 1 + countNodes(parent->child(i));
        return count;
    }

    static QString slash(const QString &path) { return path + QLatin1Char('/'); }

    FakeVolumes fake;
    std::unique_ptr<TDirTree> tree;
};

class TreeWithRootTest : public TreeTest
{
protected:
    TreeWithRootTest()
        : TreeTest(true)
    {
    }
};

// An OnFindDir handler that runs the real search and notes each directory it
// is asked about.
struct RecordingSearch
{
    QStringList searched;

    void install(TDirTree &tree)
    {
        tree.OnFindDir = [this](TDirTree *, const QString &path, TDirRec &rec, int &result, bool first) {
            if (first) {
                searched.append(path);
                rec.FindHandle = std::make_unique<DirSearch>(path);
            }
            FoundEntry found;
            if (rec.FindHandle && rec.FindHandle->next(found)) {
                rec.Attr = found.attributes;
                rec.Name = found.name;
                rec.FindData = found.record;
                result = 0;
            } else {
                result = 18;
            }
        };
    }
};

} // namespace galerix::test
