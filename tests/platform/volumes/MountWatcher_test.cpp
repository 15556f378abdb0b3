#include "platform/volumes/MountWatcher.h"
#include "tests/shared/TmpfsMount.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace galerix {
namespace {

using test::ProcessEventsUntil;
using test::TmpfsMount;

TEST(MountWatcherTest, OneWatcherPerTableWhileAnyoneHoldsIt)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    const std::shared_ptr<MountWatcher> a = MountWatcher::ForTable(first);
    EXPECT_EQ(MountWatcher::ForTable(first), a);
    EXPECT_NE(MountWatcher::ForTable(second), a);
    EXPECT_TRUE(a->IsWatching());
    EXPECT_EQ(a->TablePath(), first);

    // Held by nobody, it goes: the next one is a new watcher.
    std::weak_ptr<MountWatcher> gone = MountWatcher::ForTable(second);
    EXPECT_TRUE(gone.expired());
}

TEST(MountWatcherTest, FireReachesEveryListener)
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("mountinfo"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    const std::shared_ptr<MountWatcher> watcher = MountWatcher::ForTable(table);
    int first = 0;
    int second = 0;
    QObject::connect(watcher.get(), &MountWatcher::Changed, [&] { ++first; });
    QObject::connect(watcher.get(), &MountWatcher::Changed, [&] { ++second; });
    watcher->Fire();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // A plain file never signals a change of its own.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(first, 1);
}

TEST(MountWatcherTest, MissingTableIsNotWatchedAndStillFires)
{
    MountWatcher watcher(QStringLiteral("/nonexistent/galerix/mountinfo"));
    EXPECT_FALSE(watcher.IsWatching());
    int notices = 0;
    QObject::connect(&watcher, &MountWatcher::Changed, [&] { ++notices; });
    watcher.Fire();
    EXPECT_EQ(notices, 1);
}

TEST(MountWatcherTest, RealMountAndUnmountAreNoticed)
{
    QTemporaryDir dir;
    const QString point = dir.filePath(QStringLiteral("vol"));
    ASSERT_TRUE(QDir().mkpath(point));

    MountWatcher watcher;
    ASSERT_TRUE(watcher.IsWatching());
    int notices = 0;
    QObject::connect(&watcher, &MountWatcher::Changed, [&] { ++notices; });
    // Nothing changed yet: no notice is pending from the opening.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const int before = notices;

    TmpfsMount mount(point);
    if (!mount.Mounted())
        GTEST_SKIP() << qPrintable(mount.Skipped());
    EXPECT_TRUE(ProcessEventsUntil([&] { return notices > before; }));

    const int mounted = notices;
    mount.Unmount();
    EXPECT_FALSE(mount.Mounted());
    EXPECT_TRUE(ProcessEventsUntil([&] { return notices > mounted; }));
}

} // namespace
} // namespace galerix
