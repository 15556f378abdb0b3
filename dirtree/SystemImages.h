#pragma once

#include "platform/volumes/Volumes.h"

#include <QHash>
#include <QIcon>
#include <QList>

namespace galerix {

// The icons of all directory trees, looked up once per program and shared:
// nodes refer to them by index, as OnGetIcon handlers may too.
class SystemImages
{
public:
    static SystemImages &shared();

    int closedFolder() const { return m_closedFolder; }
    int openFolder() const { return m_openFolder; }
    // The icon of a volume of that kind; the root "/" has the hard disk's.
    int driveImage(DriveKind kind, bool isRoot) const;
    // The icon shown while a node with image is selected: the open folder
    // for the closed one, the same icon for the others.
    int selectedImageFor(int image) const;

    // Adds an icon (for OnGetIcon handlers); returns its index.
    int add(const QIcon &icon);
    QIcon icon(int index) const;
    int count() const { return int(m_icons.size()); }
    // One icon that shows image normally and selected while selected.
    QIcon pair(int image, int selected);

private:
    SystemImages();

    QList<QIcon> m_icons;
    QHash<quint64, QIcon> m_pairs;
    int m_closedFolder = -1;
    int m_openFolder = -1;
    int m_drives[6] = {};
    int m_root = -1;
};

} // namespace galerix
