#include "dirtree/VolumeBook.h"

#include "tests/shared/FakeVolumes.h"

#include <gtest/gtest.h>

#include <QFile>

namespace galerix {
namespace {

using test::FakeVolumes;

QString slash(const QString &path)
{
    return path + QLatin1Char('/');
}

TEST(VolumeBookTest, ReadMaskNotesEveryMountPointAndReturnsTheKindsAsked)
{
    FakeVolumes fake;
    const QString fixed = fake.fixedVolume(QStringLiteral("fixed"));
    const QString ram = fake.dir(QStringLiteral("home/fixed/ram"));
    fake.mount(ram, "tmpfs", QStringLiteral("tmpfs"));
    VolumeBook book(fake.sources());
    // Roots are looked up in the table of the last mask, not in a new reading.
    EXPECT_EQ(book.maskRootOf(ram), QStringLiteral("/"));

    QStringList shown;
    for (const Volume &volume : book.readMask({drtFixed}))
        shown.append(volume.root);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/"), slash(fixed)}));

    // Left out by kind, a volume still keeps its mount point out of listings.
    EXPECT_TRUE(book.isMountPoint(slash(ram)));
    EXPECT_TRUE(book.isMountPoint(slash(fixed)));
    EXPECT_FALSE(book.isMountPoint(QStringLiteral("/")));
    EXPECT_TRUE(book.holdsMountPoints(slash(fixed)));
    EXPECT_TRUE(book.holdsMountPoints(slash(fake.home())));
    EXPECT_FALSE(book.holdsMountPoints(slash(ram)));

    EXPECT_EQ(book.maskRootOf(ram + QStringLiteral("/a/b")), slash(ram));
    EXPECT_EQ(book.maskRootOf(fixed + QStringLiteral("/a")), slash(fixed));
    EXPECT_EQ(book.maskRootOf(fake.base()), QStringLiteral("/"));

    // Unmounted, a mount point is a plain directory again at the next mask.
    QFile table(fake.Path(QStringLiteral("mountinfo")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
    table.close();
    EXPECT_EQ(book.readMask(AllDriveTypes).size(), 1);
    EXPECT_FALSE(book.isMountPoint(slash(ram)));
    EXPECT_FALSE(book.holdsMountPoints(slash(fixed)));
}

TEST(VolumeBookTest, AReadingReadsTheTableOnceUntilForgotten)
{
    FakeVolumes fake;
    const QString a = fake.fixedVolume(QStringLiteral("a"));
    VolumeBook book(fake.sources());

    // Outside a reading every question reads the table as it is.
    const QString b = fake.fixedVolume(QStringLiteral("b"));
    const int idOfB = book.VolumeSerial(b);
    EXPECT_GT(idOfB, 0);

    {
        const VolumeBook::Reading reading(book);
        EXPECT_GT(book.VolumeSerial(a), 0);
        const QString c = fake.fixedVolume(QStringLiteral("c"));
        {
            const VolumeBook::Reading nested(book);
            EXPECT_EQ(book.VolumeSerial(c), -1);
        }
        // The nested reading was part of the same change.
        EXPECT_EQ(book.caption(c).caption, QLatin1Char('(') + c + QLatin1Char(')'));
        EXPECT_EQ(book.readMask(AllDriveTypes).size(), 3);

        book.forget();
        EXPECT_GT(book.VolumeSerial(c), 0);
        EXPECT_EQ(book.kindOf(c), DriveKind::Fixed);
    }
    const int idOfD = fake.mount(b, "ext4", fake.device(QStringLiteral("sdd")));
    EXPECT_EQ(book.VolumeSerial(b), idOfD);
}

TEST(VolumeBookTest, CaptionsAndDisplayNames)
{
    FakeVolumes fake(true, QStringLiteral("SISTEMA"));
    const QString fotos = fake.fixedVolume(QStringLiteral("fotos"), QStringLiteral("FOTOS"));
    const QString bare = fake.fixedVolume(QStringLiteral("bare"));
    fake.disk(QStringLiteral("sdb"), true);
    const QString usbDevice = fake.device(QStringLiteral("sdb"));
    fake.label(usbDevice, QStringLiteral("KINGSTON"));
    const QString usb = fake.dir(QStringLiteral("home/usb"));
    fake.mount(usb, "vfat", usbDevice);
    const QString plain = fake.dir(QStringLiteral("home/fotos/Viaje"));
    const VolumeBook book(fake.sources());

    struct Case
    {
        QString path;
        QString caption;
        bool hasSerial;
        QString displayName;
    };
    const Case cases[] = {
        {QStringLiteral("/"), QStringLiteral("SISTEMA (/)"), true, QStringLiteral("SISTEMA/")},
        {fotos, QStringLiteral("FOTOS (") + fotos + QLatin1Char(')'), true, QStringLiteral("FOTOS/")},
        {slash(bare), QStringLiteral(" (") + bare + QLatin1Char(')'), true, QStringLiteral("bare/")},
        // A removable volume goes by its name alone.
        {usb, QStringLiteral("KINGSTON"), true, QStringLiteral("KINGSTON/")},
        // Not a volume: its path in brackets, no serial; named as a directory.
        {plain, QLatin1Char('(') + plain + QLatin1Char(')'), false, QStringLiteral("Viaje/")},
    };
    for (const Case &c : cases) {
        const VolumeBook::CaptionAndSerial caption = book.caption(c.path);
        EXPECT_EQ(caption.caption, c.caption) << qPrintable(c.path);
        EXPECT_EQ(caption.serial, c.hasSerial ? book.VolumeSerial(c.path) : -1) << qPrintable(c.path);
        EXPECT_EQ(caption.serial > 0, c.hasSerial) << qPrintable(c.path);
        EXPECT_EQ(book.displayName(c.path), c.displayName) << qPrintable(c.path);
    }
}

} // namespace
} // namespace galerix
