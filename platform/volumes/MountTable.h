#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The kernel's table of mounts in the format of /proc/self/mountinfo:
//   36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw
// (mount ID, parent ID, major:minor, root, mount point, mount options,
// optional fields ended by "-", file system type, source, super options).
namespace galerix {

struct MountEntry
{
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    QByteArray root; // the directory of the file system that is mounted
    QByteArray mountPoint; // where it is mounted
    QByteArray fsType; // "ext4", "fuse.sshfs", ...
    QByteArray source; // "/dev/sdb1", "server:/export", "tmpfs", ...
};

// Fields are unescaped (\040 and the like); lines that do not have the shape
// above are skipped.
QList<MountEntry> parseMountTable(QByteArrayView text);
// The table read from a file; empty when it cannot be read.
QList<MountEntry> readMountTable(const QString &path);
// Decodes the octal escapes (\040 space, \011 tab, \012 newline, \134 "\")
// with which the kernel writes those characters inside a field.
QByteArray unescapeMountField(QByteArrayView field);

} // namespace galerix
