/*
 * Answers questions about volumes from a mount table that is kept while a Reading is open and read
 * anew for each question otherwise. readMask stores its own copy and fills the mount point sets
 * from it, so maskRootOf goes by that copy until the next readMask, while serials, kinds and
 * captions follow the current table.
 */
#include "dirtree/VolumeBook.h"

#include "dirtree/DirRules.h"
#include "platform/volumes/Paths.h"

namespace galerix {

VolumeBook::VolumeBook(const VolumeSources &sources)
    : m_sources(sources)
{
}

VolumeBook::Reading::Reading(VolumeBook &book)
    : m_book(book)
{
    ++m_book.m_readings;
}

VolumeBook::Reading::~Reading()
{
    // With two nested readings the count goes 2, 1, 0: the inner one leaves the table in place for
    // the outer one.
    if (--m_book.m_readings == 0)
        m_book.m_current.reset();
}

VolumeTable VolumeBook::volumeTable() const
{
    if (m_readings == 0)
        return VolumeTable::read(m_sources);
    if (!m_current)
        m_current = VolumeTable::read(m_sources);
    return *m_current;
}

QList<Volume> VolumeBook::readMask(TDriveTypes types)
{
    m_maskTable = volumeTable();
    m_mountPoints.clear();
    m_mountParents.clear();
    QList<Volume> shown;
    for (const Volume &volume : m_maskTable.volumes()) {
        if (volume.root != QLatin1String("/")) {
            m_mountPoints.insert(volume.root);
            const QString mountPoint = volume.mountPoint();
            // For a mount point spelled /media/usb the last slash is at index 6, so left(7) keeps
            // /media/, final slash included.
            m_mountParents.insert(mountPoint.left(mountPoint.lastIndexOf(QLatin1Char('/')) + 1));
        }
        // The filter comes after the sets are filled, so a volume of a hidden kind still counts as
        // a mount point.
        if (dirrules::showsDriveKind(types, volume.kind))
            shown.append(volume);
    }
    return shown;
}

QString VolumeBook::maskRootOf(const QString &path) const
{
    const QString root = longestRoot(AddBackslash(path), m_maskTable.roots());
    return root.isEmpty() ? QStringLiteral("/") : root;
}

int VolumeBook::VolumeSerial(const QString &root) const
{
    const VolumeTable table = volumeTable();
    const Volume *volume = table.find(AddBackslash(root));
    return volume ? volume->serial() : -1;
}

DriveKind VolumeBook::kindOf(const QString &root) const
{
    const VolumeTable table = volumeTable();
    const Volume *volume = table.find(AddBackslash(root));
    return volume ? volume->kind : DriveKind::Unknown;
}

VolumeBook::CaptionAndSerial VolumeBook::caption(const QString &root) const
{
    const VolumeTable table = volumeTable();
    const Volume *volume = table.find(AddBackslash(root));
    if (!volume)
        return {QLatin1Char('(') + StripBackslash(root) + QLatin1Char(')'), -1};
    if (volume->kind == DriveKind::Removable)
        return {volumeDisplayName(*volume), volume->serial()};
    return {volumeCaption(*volume), volume->serial()};
}

QString VolumeBook::displayName(const QString &path) const
{
    // /srv/photos/ gives photos/, unless a volume has its root there: then the volume's name
    // replaces the directory's.
    const QString stripped = StripBackslash(path);
    QString name = stripped == QLatin1String("/") ? QString()
                                                  : stripped.mid(stripped.lastIndexOf(QLatin1Char('/')) + 1);
    const VolumeTable table = volumeTable();
    if (const Volume *volume = table.find(AddBackslash(stripped)))
        name = volumeDisplayName(*volume);
    return AddBackslash(name);
}

} // namespace galerix
