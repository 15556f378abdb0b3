/*
 * Checks how MountWatcher shares instances per table path and how it delivers its changed signal.
 * Tests with plain or missing files trigger the signal by calling fire(), as no real change will
 * come from them. The last test mounts and unmounts a real tmpfs and runs the event loop until the
 * notices arrive, so it depends on the system allowing such a mount.
 */
#include "platform/volumes/MountWatcher.h"

#include "tests/shared/TmpfsMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace galerix {
namespace {

using test::processEventsUntil;
using test::TmpfsMount;

TEST(MountWatcherTest, OneWatcherPerTableWhileAnyoneHoldsIt)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    // The files have to exist before a watcher is made, since isWatching() is expected to be true
    // below and is false for a missing table.
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    const std::shared_ptr<MountWatcher> a = MountWatcher::forTable(first);
    EXPECT_EQ(MountWatcher::forTable(first), a);
    EXPECT_NE(MountWatcher::forTable(second), a);
    EXPECT_TRUE(a->isWatching());
    EXPECT_EQ(a->tablePath(), first);

    // Held by nobody, it goes: the next one is a new watcher.
    std::weak_ptr<MountWatcher> gone = MountWatcher::forTable(second);
    // The shared pointer returned above was a temporary and died at the end of that statement.
    // This holds as long as forTable keeps no owning reference of its own.
    EXPECT_TRUE(gone.expired());
}

TEST(MountWatcherTest, FireReachesEveryListener)
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("mountinfo"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    const std::shared_ptr<MountWatcher> watcher = MountWatcher::forTable(table);
    int first = 0;
    int second = 0;
    QObject::connect(watcher.get(), &MountWatcher::changed, [&] { ++first; });
    QObject::connect(watcher.get(), &MountWatcher::changed, [&] { ++second; });
    watcher->fire();
    // The counts are read without running the event loop, so fire() has to call its listeners
    // before it returns.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // A plain file never signals a change of its own.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(first, 1);
}

TEST(MountWatcherTest, MissingTableIsNotWatchedAndStillFires)
{
    MountWatcher watcher(QStringLiteral("/nonexistent/galerix/mountinfo"));
    EXPECT_FALSE(watcher.isWatching());
    int notices = 0;
    QObject::connect(&watcher, &MountWatcher::changed, [&] { ++notices; });
    // Firing by hand doesn't depend on the table being open.
    watcher.fire();
    EXPECT_EQ(notices, 1);
}

TEST(MountWatcherTest, RealMountAndUnmountAreNoticed)
{
    QTemporaryDir dir;
    const QString point = dir.filePath(QStringLiteral("vol"));
    ASSERT_TRUE(QDir().mkpath(point));

    MountWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    int notices = 0;
    QObject::connect(&watcher, &MountWatcher::changed, [&] { ++notices; });
    // Nothing changed yet: no notice is pending from the opening.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // Counting starts from here rather than from 0, so a notice that came earlier isn't taken for
    // the mount's.
    const int before = notices;

    TmpfsMount mount(point);
    if (!mount.mounted())
        GTEST_SKIP() << qPrintable(mount.skipped());
    EXPECT_TRUE(processEventsUntil([&] { return notices > before; }));

    // Read after the mount was noticed and before the unmount, so the final wait needs at least
    // one further notice.
    const int mounted = notices;
    mount.unmount();
    EXPECT_FALSE(mount.mounted());
    EXPECT_TRUE(processEventsUntil([&] { return notices > mounted; }));
}

} // namespace
} // namespace galerix
