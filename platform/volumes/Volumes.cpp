/*
 * Builds the list of volumes by joining the mount table with what the system tells about its block
 * devices. VolumeTable::read sets up one DeviceFacts, which loads the labels at once, then filters
 * the mounts, fills a Volume for each one kept and lets a later mount replace an earlier one on
 * the same root. The list is sorted at the end, and find, roots and rootOf then work on it without
 * asking the system again.
 */
#include "platform/volumes/Volumes.h"

#include "platform/volumes/DirectoryReader.h"
#include "platform/volumes/MountTable.h"
#include "platform/volumes/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace galerix {

namespace {

// File systems of the system itself, never offered as a volume.
const QSet<QByteArray> &pseudoTypes()
{
    static const QSet<QByteArray> types = {
        "proc",      "sysfs",       "cgroup",          "cgroup2",       "devpts",
        "devtmpfs",  "debugfs",     "tracefs",         "securityfs",    "pstore",
        "bpf",       "mqueue",      "hugetlbfs",       "autofs",        "configfs",
        "fusectl",   "binfmt_misc", "efivarfs",        "rpc_pipefs",    "nfsd",
        "overlay",   "rootfs",      "fuse.gvfsd-fuse", "fuse.portal",   "nsfs",
        "selinuxfs", "smackfs",     "fuse.lxcfs",      "fuse.snapfuse",
    };
    return types;
}

const QSet<QByteArray> &remoteTypes()
{
    // Types are compared whole, so a FUSE type that is not listed here goes on to the later tests
    // in kindOf.
    static const QSet<QByteArray> types = {
        "nfs",         "nfs4",      "cifs",           "smb3",        "smbfs",
        "ncpfs",       "afs",       "ceph",           "9p",          "glusterfs",
        "lustre",      "coda",      "davfs",          "fuse.sshfs",  "fuse.glusterfs",
        "fuse.rclone", "fuse.s3fs", "fuse.curlftpfs", "fuse.davfs2",
    };
    return types;
}

bool startsWithAny(const QString &path, const QStringList &parents)
{
    return std::any_of(parents.begin(), parents.end(), [&](const QString &parent) {
        // The size test rules out the parent itself when path ends with a slash, and the slash
        // after the parent keeps /media/ from matching /mediafiles.
        return path.size() > parent.size() && path.startsWith(AddBackslash(parent));
    });
}

bool isDirectory(const QString &path)
{
    struct stat st;
    return ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A device path with its symbolic links resolved, so that /dev/disk/by-uuid/...
// and /dev/sdb1 compare equal.
QString resolvedDevice(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned path then still gives
    // a usable key.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Everything about the system's block devices that one reading needs.
class DeviceFacts
{
public:
    explicit DeviceFacts(const VolumeSources &sources)
        : m_sources(sources)
    {
        readLabels();
    }

    bool isBlockDevice(const QString &source) const
    {
        // Decided by the path alone, so a source such as tmpfs or server:/export is no block
        // device.
        return source.startsWith(AddBackslash(m_sources.devDir));
    }

    QString labelOf(const QString &device) const { return m_labels.value(device); }

    bool isRemovable(const QString &device) const
    {
        const QString name = device.mid(device.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty())
            return false;
        const QString block = AddBackslash(m_sources.sysBlock);
        // Whole disks have their own directory here. For /dev/sdb1 there is no sdb1 at this level,
        // so the loop below finds sdb/sdb1 and the flag is read from sdb/removable.
        if (QFileInfo::exists(block + name))
            return readsOne(block + name + QStringLiteral("/removable"));
        // A partition: its directory lies inside its disk's.
        DirectoryReader disks(nativePath(m_sources.sysBlock));
        DirectoryReader::Entry entry;
        while (disks.next(entry)) {
            const std::optional<QString> disk = decodeName(QByteArrayView(entry.name, entry.length));
            if (disk && QFileInfo::exists(block + *disk + QLatin1Char('/') + name))
                return readsOne(block + *disk + QStringLiteral("/removable"));
        }
        return false;
    }

private:
    static bool readsOne(const QString &path)
    {
        QFile file(path);
        // The attribute is text with a line break, which trimmed() removes. A file that cannot be
        // opened counts as not removable.
        return file.open(QIODevice::ReadOnly) && file.read(8).trimmed() == "1";
    }

    void readLabels()
    {
        DirectoryReader reader(nativePath(m_sources.labelDir));
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            const std::optional<QString> name = decodeName(QByteArrayView(entry.name, entry.length));
            if (!name)
                continue;
            const QString link = AddBackslash(m_sources.labelDir) + *name;
            // symLinkTarget gives an absolute path even when the link is relative, and an empty
            // one when the entry is no link.
            const QString target = QFileInfo(link).symLinkTarget();
            // Keys are resolved the same way as the device that read() looks up; otherwise the
            // label would not be found.
            if (!target.isEmpty())
                m_labels.insert(resolvedDevice(target), unescapeLabel(*name));
        }
    }

    // Held by reference, so the sources must outlive this object; in read() they do, as it is a
    // local there.
    const VolumeSources &m_sources;
    QHash<QString, QString> m_labels; // resolved device -> label
};

DriveKind kindOf(const MountEntry &mount, const Volume &volume, const DeviceFacts &devices,
                 const VolumeSources &sources)
{
    // The order decides between overlapping cases. The file system type comes first, so a disc
    // mounted below /media/ is Optical and an sshfs mount there is Remote, not Removable.
    if (mount.fsType == "iso9660" || mount.fsType == "udf")
        return DriveKind::Optical;
    if (remoteTypes().contains(mount.fsType))
        return DriveKind::Remote;
    if (mount.fsType == "tmpfs" || mount.fsType == "ramfs")
        return DriveKind::Ram;
    // volume.source and volume.root must be filled in before this call. A fixed disk mounted below
    // one of removableParents also counts as Removable.
    const bool blockDevice = devices.isBlockDevice(volume.source);
    if ((blockDevice && devices.isRemovable(resolvedDevice(volume.source)))
        || startsWithAny(volume.root, sources.removableParents))
        return DriveKind::Removable;
    return blockDevice ? DriveKind::Fixed : DriveKind::Unknown;
}

bool isUserVolume(const MountEntry &mount, const QString &mountPoint, const VolumeSources &sources)
{
    // A mount root other than "/" means that only a part of a file system is mounted, as with a
    // bind mount of a subdirectory. The directory test stands last so that stat runs only on
    // mounts that passed the others.
    return mount.root == "/" && !pseudoTypes().contains(mount.fsType)
        && startsWithAny(mountPoint, sources.userParents) && isDirectory(mountPoint);
}

} // namespace

QStringList VolumeSources::defaultUserParents()
{
    return {QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/"),
            AddBackslash(QDir::homePath())};
}

QString Volume::mountPoint() const
{
    return StripBackslash(root);
}

VolumeTable VolumeTable::read(const VolumeSources &sources)
{
    const DeviceFacts devices(sources);
    QHash<QString, qsizetype> byRoot; // the last mount on a mount point hides the earlier ones
    QList<Volume> volumes;
    for (const MountEntry &mount : readMountTable(sources.mountTable)) {
        // A mount point that does not decode could not be handed back to the file system as a
        // path, so it is left out.
        const std::optional<QString> mountPoint = decodeName(mount.mountPoint);
        if (!mountPoint || !mountPoint->startsWith(QLatin1Char('/')))
            continue;
        // The root skips the user volume tests, which would reject it for its place and, with a
        // type such as overlay, for its type as well.
        const bool isRoot = *mountPoint == QLatin1String("/");
        if (!isRoot && !isUserVolume(mount, *mountPoint, sources))
            continue;
        Volume volume;
        volume.root = AddBackslash(*mountPoint);
        volume.fsType = QString::fromUtf8(mount.fsType);
        volume.source = QString::fromUtf8(mount.source);
        volume.mountId = mount.mountId;
        volume.kind = kindOf(mount, volume, devices, sources);
        if (devices.isBlockDevice(volume.source))
            volume.label = devices.labelOf(resolvedDevice(volume.source));
        // Listing a directory needs read permission and reaching its entries needs search
        // permission. The call takes the raw bytes from the table.
        volume.readable = ::access(mount.mountPoint.constData(), R_OK | X_OK) == 0;
        const auto known = byRoot.constFind(volume.root);
        if (known != byRoot.cend()) {
            // Replaced in place, so the indexes in byRoot stay right. Sorting has to wait until
            // the loop is done for the same reason.
            volumes[*known] = volume;
        } else {
            byRoot.insert(volume.root, volumes.size());
            volumes.append(volume);
        }
    }
    if (!byRoot.contains(QStringLiteral("/"))) {
        // A table without the root (inside a chroot): the root is there all the same.
        Volume root;
        // Only root and readable are set: the kind stays Unknown, and serial() gives the default
        // mount ID 0.
        root.root = QStringLiteral("/");
        root.readable = true;
        volumes.append(root);
    }
    // "/" comes first because it is a prefix of every other root.
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return a.root < b.root; });

    VolumeTable table;
    table.m_volumes = std::move(volumes);
    return table;
}

const Volume *VolumeTable::find(const QString &root) const
{
    // The pointer leads into m_volumes, so it must not be used after the table is gone.
    for (const Volume &volume : m_volumes) {
        if (volume.root == root)
            return &volume;
    }
    return nullptr;
}

QStringList VolumeTable::roots() const
{
    QStringList roots;
    roots.reserve(m_volumes.size());
    for (const Volume &volume : m_volumes)
        roots.append(volume.root);
    return roots;
}

QString VolumeTable::rootOf(const QString &path) const
{
    // The added slash lets /media/usb match its own root /media/usb/, while /media/usb2 does not
    // match it.
    const QString root = longestRoot(AddBackslash(path), roots());
    return root.isEmpty() ? QStringLiteral("/") : root;
}

QString volumeCaption(const Volume &volume)
{
    // An unreadable volume shows its mount point alone, even when a label is known.
    if (!volume.readable)
        return QLatin1Char('(') + volume.mountPoint() + QLatin1Char(')');
    return volume.label + QStringLiteral(" (") + volume.mountPoint() + QLatin1Char(')');
}

QString volumeDisplayName(const Volume &volume)
{
    if (!volume.label.isEmpty())
        return volume.label;
    const QString mountPoint = volume.mountPoint();
    if (mountPoint == QLatin1String("/"))
        return mountPoint;
    // The mount point has no final slash here, so /media/usb gives usb.
    return mountPoint.mid(mountPoint.lastIndexOf(QLatin1Char('/')) + 1);
}

QString unescapeLabel(const QString &fileName)
{
    QByteArray bytes = fileName.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Works on bytes because one character may take several escapes: \xc3\xa9 becomes the
        // bytes C3 and A9, which only together decode to é.
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                // Skips the x and both digits; the loop's own step skips the backslash.
                i += 3;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    // A label that does not decode to text keeps its escaped spelling.
    return decodeName(out).value_or(fileName);
}

} // namespace galerix
