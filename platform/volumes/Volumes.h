#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The volumes a user picks from: the file system root "/" and the mounted
// volumes below /media/, /run/media/, /mnt/ or the home directory, as the
// mount table and the block device attributes tell them.
namespace galerix {

// In the order of the directory tree's drive types.
enum class DriveKind {
    Unknown,
    Removable,
    Fixed,
    Remote,
    Optical,
    Ram,
};

// Where the volume queries look. The defaults are the running system's;
// tests point them at a fake table and fake directories.
struct VolumeSources
{
    QString mountTable = QStringLiteral("/proc/self/mountinfo");
    QString sysBlock = QStringLiteral("/sys/block"); // <disk>/removable, <disk>/<partition>/
    QString devDir = QStringLiteral("/dev"); // sources below it are block devices
    QString labelDir = QStringLiteral("/dev/disk/by-label");
    // Mounts strictly below one of these (each ending with "/") are volumes.
    QStringList userParents = defaultUserParents();
    // Mounts below one of these count as removable media.
    QStringList removableParents = {QStringLiteral("/media/"), QStringLiteral("/run/media/")};

    static QStringList defaultUserParents();
};

struct Volume
{
    QString root; // the mount point followed by "/"; "/" for the root
    QString label; // the file system's label, empty when it has none
    QString fsType;
    QString source;
    DriveKind kind = DriveKind::Unknown;
    int mountId = 0; // changes with every new mount, so with every new medium
    bool readable = false;

    QString mountPoint() const;
    // The mount ID while the volume can be read, else -1.
    int serial() const { return readable ? mountId : -1; }
};

// One reading of the volumes; nothing is cached between readings.
class VolumeTable
{
public:
    static VolumeTable read(const VolumeSources &sources);

    // "/" first, then the others in the order of their roots.
    const QList<Volume> &volumes() const { return m_volumes; }
    const Volume *find(const QString &root) const;
    QStringList roots() const;
    // The root of the volume that holds path ("/" when no other does).
    QString rootOf(const QString &path) const;

private:
    QList<Volume> m_volumes;
};

// "LABEL (/media/usb)", " (/)" without a label, "(/media/usb)" when the
// volume cannot be read.
QString volumeCaption(const Volume &volume);
// The label, else the name of the mount directory ("/" for the root).
QString volumeDisplayName(const Volume &volume);
// Decodes the \xHH escapes with which udev writes a label as a file name.
QString unescapeLabel(const QString &fileName);

} // namespace galerix
