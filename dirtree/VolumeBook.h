#pragma once

#include "dirtree/DirTypes.h"
#include "platform/volumes/Volumes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace galerix {

// What the directory tree keeps about the machine's volumes: the table of the
// last mask reading, the drive mask, the serial last seen and the last path
// selected on each volume, and the mount points that stay out of their
// parent's listing.
//
// The mount table is read once per change of the tree: a Reading open while
// the change runs keeps the first table read for everything that asks during
// it; without one every question reads the table anew. A notice that the
// table changed drops what was read (forget()).
class VolumeBook
{
public:
    struct CaptionAndSerial
    {
        QString caption;
        int serial = -1;
    };

    explicit VolumeBook(const VolumeSources &sources);

    const VolumeSources &sources() const { return m_sources; }

    // One change of the tree; readings nest, the outermost one ends the change.
    class Reading
    {
    public:
        explicit Reading(VolumeBook &book);
        ~Reading();
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        VolumeBook &m_book;
    };

    // The volume table as it is in this change.
    VolumeTable volumeTable() const;
    // The table is no longer what was read: the next question reads it anew.
    void forget() { m_current.reset(); }

    // Reads the volumes, notes the mount points of all of them and returns
    // those of the kinds in types. The drive mask is the caller's to set.
    QList<Volume> readMask(TDriveTypes types);
    // The table of the last readMask (empty before it).
    const VolumeTable &maskTable() const { return m_maskTable; }
    // The volume root that holds path in the last mask's table ("/" when none does).
    QString maskRootOf(const QString &path) const;

    const QStringList &DriveMask() const { return m_driveMask; }
    void setDriveMask(const QStringList &roots) { m_driveMask = roots; }
    void addToMask(const QString &root) { m_driveMask.append(root); }
    void removeFromMask(const QString &root) { m_driveMask.removeAll(root); }

    // The root of a volume of the last mask, of any kind ("/" is none).
    bool isMountPoint(const QString &path) const { return m_mountPoints.contains(path); }
    // A directory that holds one of those mount points.
    bool holdsMountPoints(const QString &path) const { return m_mountParents.contains(path); }

    // Of the volume at root, as it is in this change: its serial (-1 when it
    // is gone or cannot be read), kind, and caption with serial.
    int VolumeSerial(const QString &root) const;
    DriveKind kindOf(const QString &root) const;
    CaptionAndSerial caption(const QString &root) const;
    // The volume's name when path is a volume root, else the last name of
    // path; followed by "/".
    QString displayName(const QString &path) const;

    // 0 until first noted.
    int knownSerial(const QString &root) const { return m_knownSerials.value(root, 0); }
    void noteSerial(const QString &root, int serial) { m_knownSerials.insert(root, serial); }
    // root itself until a path is noted.
    QString lastPath(const QString &root) const { return m_lastPaths.value(root, root); }
    void noteLastPath(const QString &root, const QString &path) { m_lastPaths.insert(root, path); }

private:
    VolumeSources m_sources;
    int m_readings = 0;
    mutable std::optional<VolumeTable> m_current; // the table of the open change
    VolumeTable m_maskTable;
    QStringList m_driveMask;
    QSet<QString> m_mountPoints;
    QSet<QString> m_mountParents;
    QHash<QString, int> m_knownSerials;
    QHash<QString, QString> m_lastPaths; // volume root -> last selected path
};

} // namespace galerix
