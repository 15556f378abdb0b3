/*
 * Describes a machine's mounts, disks and labels through FakeVolumes, reads them with
 * VolumeTable::read and checks which volumes come out and how they are classified and named. The
 * order matters: all mounts, devices and labels are set up first, then fake.sources() is handed to
 * read. Later checks cover nested and stacked mounts through rootOf and the mount ids. The last
 * two tests need no table: one fills in a Volume by hand, the other calls unescapeLabel directly.
 */
#include "platform/volumes/Volumes.h"

#include "tests/shared/FakeVolumes.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

using test::FakeVolumes;

// Looks a volume up by mount point without its final slash, so an empty string stands for "/". A
// missing volume throws, which fails the test with the path in the message and avoids a null
// dereference. Callers keep the table in a local while they use the reference.
const Volume &get(const VolumeTable &table, const QString &mountPoint)
{
    const Volume *volume = table.find(mountPoint + QLatin1Char('/'));
    if (!volume)
        throw std::runtime_error("no volume at " + mountPoint.toStdString());
    return *volume;
}

TEST(VolumesTest, KindsLabelsAndCaptions)
{
    FakeVolumes fake(true, QStringLiteral("SISTEMA"));
    const QString fotos = fake.fixedVolume(QStringLiteral("fotos"), QStringLiteral("Fotos\\x20Viaje"));

    // The removable flag belongs to the disk, while the mount below uses its partition sdb1. The
    // kind therefore has to be found by going from partition to disk.
    fake.disk(QStringLiteral("sdb"), true, {QStringLiteral("sdb1")});
    const QString usbDevice = fake.device(QStringLiteral("sdb1"));
    fake.label(usbDevice, QStringLiteral("KINGSTON"));
    const QString usb = fake.dir(QStringLiteral("home/usb"));
    fake.mount(usb, "vfat", usbDevice);

    // This disk has no partitions and is mounted directly. It gets no label either, so its display
    // name falls back to "stick", the last name of the mount point.
    fake.disk(QStringLiteral("sdc"), true);
    const QString stick = fake.dir(QStringLiteral("home/stick"));
    fake.mount(stick, "vfat", fake.device(QStringLiteral("sdc")));

    // No removable disk is declared for this device; being mounted under media/ is what makes it
    // Removable.
    const QString camera = fake.dir(QStringLiteral("home/media/cam"));
    fake.mount(camera, "ext4", fake.device(QStringLiteral("vdcam")));

    struct Case
    {
        QString mountPoint;
        QByteArray fsType;
        QString source;
        DriveKind kind;
    };
    // These kinds go with the file system type. The part after "fuse." matters: sshfs is Remote,
    // while archivemount stays Unknown.
    const Case others[] = {
        {fake.dir(QStringLiteral("home/cd")), "iso9660", fake.device(QStringLiteral("sr0")),
         DriveKind::Optical},
        {fake.dir(QStringLiteral("home/dvd")), "udf", fake.device(QStringLiteral("sr1")), DriveKind::Optical},
        {fake.dir(QStringLiteral("home/nas")), "nfs4", QStringLiteral("server:/export"), DriveKind::Remote},
        {fake.dir(QStringLiteral("home/share")), "cifs", QStringLiteral("//server/share"), DriveKind::Remote},
        {fake.dir(QStringLiteral("home/ssh")), "fuse.sshfs", QStringLiteral("ana@host:"), DriveKind::Remote},
        {fake.dir(QStringLiteral("home/ram")), "tmpfs", QStringLiteral("tmpfs"), DriveKind::Ram},
        {fake.dir(QStringLiteral("home/fuse")), "fuse.archivemount", QStringLiteral("fotos.zip"),
         DriveKind::Unknown},
    };
    for (const Case &c : others)
        fake.mount(c.mountPoint, c.fsType, c.source);

    const VolumeTable table = VolumeTable::read(fake.sources());

    const Volume &root = get(table, QString());
    EXPECT_EQ(root.root, QStringLiteral("/"));
    EXPECT_EQ(root.kind, DriveKind::Fixed);
    EXPECT_EQ(volumeCaption(root), QStringLiteral("SISTEMA (/)"));

    const Volume &fixed = get(table, fotos);
    EXPECT_EQ(fixed.kind, DriveKind::Fixed);
    // The label was given with \x20 in it and must arrive as a space.
    EXPECT_EQ(fixed.label, QStringLiteral("Fotos Viaje"));
    EXPECT_EQ(volumeCaption(fixed), QStringLiteral("Fotos Viaje (") + fotos + QLatin1Char(')'));
    EXPECT_GT(fixed.serial(), 0);

    EXPECT_EQ(get(table, usb).kind, DriveKind::Removable); // partition of a removable disk
    EXPECT_EQ(volumeDisplayName(get(table, usb)), QStringLiteral("KINGSTON"));
    EXPECT_EQ(get(table, stick).kind, DriveKind::Removable); // a removable disk itself
    EXPECT_EQ(volumeDisplayName(get(table, stick)), QStringLiteral("stick"));
    EXPECT_EQ(get(table, camera).kind, DriveKind::Removable); // mounted where media go
    for (const Case &c : others)
        EXPECT_EQ(get(table, c.mountPoint).kind, c.kind) << qPrintable(c.mountPoint);
    // others[2] is the nfs4 mount, which has no label. The caption keeps the space that would
    // follow one.
    EXPECT_EQ(volumeCaption(get(table, others[2].mountPoint)),
              QStringLiteral(" (") + others[2].mountPoint + QLatin1Char(')'));
}

TEST(VolumesTest, OnlyUserVolumesAreListed)
{
    // One mount is good and the others each break a condition: proc and overlay by type, bind by
    // its root /sub, elsewhere by lying outside home/, file.img by not being a directory, home by
    // being that directory itself, the raw one by a name that isn't UTF-8, and gone by not
    // existing.
    FakeVolumes fake;
    const QString kept = fake.fixedVolume(QStringLiteral("kept"));
    fake.mount(fake.dir(QStringLiteral("home/proc")), "proc", QStringLiteral("proc"));
    fake.mount(fake.dir(QStringLiteral("home/overlay")), "overlay", QStringLiteral("overlay"));
    fake.mount(fake.dir(QStringLiteral("home/bind")), "ext4", fake.device(QStringLiteral("vdx")), "/sub");
    fake.mount(fake.dir(QStringLiteral("elsewhere")), "ext4", fake.device(QStringLiteral("vdy")));
    fake.mount(fake.file(QStringLiteral("home/file.img")), "ext4", fake.device(QStringLiteral("vdz")));
    fake.mount(fake.home(), "ext4", fake.device(QStringLiteral("vdh")));
    // Passed as bytes because a QString can't carry the lone E9.
    fake.mountRaw(QFile::encodeName(fake.home()) + "/caf\xe9", "ext4", "/dev/vdw");
    fake.mount(fake.Path(QStringLiteral("home/gone")), "ext4", fake.device(QStringLiteral("vdg")));

    const VolumeTable table = VolumeTable::read(fake.sources());
    // Roots end in a slash, unlike the mount points passed in.
    EXPECT_EQ(table.roots(), (QStringList{QStringLiteral("/"), kept + QLatin1Char('/')}));
}

TEST(VolumesTest, TheLastMountOnAMountPointHidesTheEarlierOnes)
{
    FakeVolumes fake;
    const QString stacked = fake.dir(QStringLiteral("home/stacked"));
    fake.mount(stacked, "ext4", fake.device(QStringLiteral("vds")));
    // The returned id identifies this mount later; the different type also tells the two apart by
    // kind.
    const int top = fake.mount(stacked, "tmpfs", QStringLiteral("tmpfs"));

    const VolumeTable table = VolumeTable::read(fake.sources());
    // Two, not three: "/" and a single volume for the shared mount point.
    ASSERT_EQ(table.volumes().size(), 2);
    EXPECT_EQ(get(table, stacked).kind, DriveKind::Ram);
    EXPECT_EQ(get(table, stacked).mountId, top);
}

TEST(VolumesTest, RootIsAlwaysThereAndHoldsWhatNoOtherVolumeDoes)
{
    FakeVolumes fake(false);
    const QString outer = fake.fixedVolume(QStringLiteral("outer"));
    const QString inner = fake.dir(QStringLiteral("home/outer/inner"));
    fake.mount(inner, "ext4", fake.device(QStringLiteral("vdi")));

    const VolumeTable table = VolumeTable::read(fake.sources());
    // Built with false, the fake must still yield "/" in the table, here with an empty label. A
    // nested volume follows the one that contains it.
    EXPECT_EQ(table.roots(),
              (QStringList{QStringLiteral("/"), outer + QLatin1Char('/'), inner + QLatin1Char('/')}));
    EXPECT_EQ(volumeCaption(get(table, QString())), QStringLiteral(" (/)"));
    // This path lies under all three roots, and the longest one wins.
    EXPECT_EQ(table.rootOf(inner + QStringLiteral("/a/b")), inner + QLatin1Char('/'));
    EXPECT_EQ(table.rootOf(outer + QStringLiteral("/in")), outer + QLatin1Char('/'));
    // A mount point without its final slash belongs to its own volume, not to the parent.
    EXPECT_EQ(table.rootOf(outer), outer + QLatin1Char('/'));
    // No volume is mounted on home here, so it falls to "/".
    EXPECT_EQ(table.rootOf(fake.home()), QStringLiteral("/"));
}

TEST(VolumesTest, UnreadableVolumeHasNoSerialAndABareCaption)
{
    Volume volume;
    volume.root = QStringLiteral("/media/ana/CD/");
    volume.label = QStringLiteral("FOTOS");
    volume.mountId = 40;
    // The flag overrides the stored id and label: serial() gives -1 rather than 40, and the
    // caption drops the label along with the space before the bracket. Setting it back restores
    // both, so neither value is lost.
    volume.readable = false;
    EXPECT_EQ(volume.serial(), -1);
    EXPECT_EQ(volumeCaption(volume), QStringLiteral("(/media/ana/CD)"));
    volume.readable = true;
    EXPECT_EQ(volume.serial(), 40);
    EXPECT_EQ(volumeCaption(volume), QStringLiteral("FOTOS (/media/ana/CD)"));
}

TEST(VolumesTest, LabelEscapes)
{
    EXPECT_EQ(unescapeLabel(QStringLiteral("MY\\x20DISK")), QStringLiteral("MY DISK"));
    EXPECT_EQ(unescapeLabel(QStringLiteral("a\\x2fb")), QStringLiteral("a/b"));
    // Escapes stand for bytes, and the bytes are decoded as UTF-8 together: C3 and A9 make one
    // character.
    EXPECT_EQ(unescapeLabel(QStringLiteral("caf\\xc3\\xa9")), QString::fromUtf8("caf\xc3\xa9"));
    // Text that isn't a proper hex escape is kept literally.
    EXPECT_EQ(unescapeLabel(QStringLiteral("bad\\xzz")), QStringLiteral("bad\\xzz"));
    // E9 alone is a proper escape but not valid UTF-8, so the label comes back as it was given.
    EXPECT_EQ(unescapeLabel(QStringLiteral("latin\\xe9")), QStringLiteral("latin\\xe9"));
}

} // namespace
} // namespace galerix
