#include "dirtree/SystemImages.h"

#include <QFileIconProvider>

namespace galerix {

namespace {

QIcon Themed(const char *name, const QIcon &fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

SystemImages &SystemImages::Shared()
{
    static SystemImages images;
    return images;
}

SystemImages::SystemImages()
{
    const QFileIconProvider provider;
    const QIcon folder = provider.icon(QFileIconProvider::Folder);
    const QIcon drive = provider.icon(QFileIconProvider::Drive);
    const QIcon hardDisk = Themed("drive-harddisk", drive);
    m_closedFolder = Add(folder);
    m_openFolder = Add(Themed("folder-open", folder));
    m_root = Add(hardDisk);
    m_drives[int(DriveKind::Unknown)] = Add(drive);
    m_drives[int(DriveKind::Removable)] = Add(Themed("drive-removable-media", drive));
    m_drives[int(DriveKind::Fixed)] = m_root;
    m_drives[int(DriveKind::Remote)] = Add(Themed("folder-remote", provider.icon(QFileIconProvider::Network)));
    m_drives[int(DriveKind::Optical)] = Add(Themed("drive-optical", drive));
    m_drives[int(DriveKind::Ram)] = m_root;
}

int SystemImages::DriveImage(DriveKind kind, bool isRoot) const
{
    return isRoot ? m_root : m_drives[int(kind)];
}

int SystemImages::SelectedImageFor(int image) const
{
    return image == m_closedFolder ? m_openFolder : image;
}

int SystemImages::Add(const QIcon &icon)
{
    m_icons.append(icon);
    return int(m_icons.size() - 1);
}

QIcon SystemImages::Icon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons[index] : QIcon();
}

QIcon SystemImages::Pair(int image, int selected)
{
    if (image == selected || selected < 0)
        return Icon(image);
    const quint64 key = (quint64(quint32(image)) << 32) | quint32(selected);
    auto found = m_pairs.constFind(key);
    if (found != m_pairs.cend())
        return *found;
    const QIcon normal = Icon(image);
    const QIcon open = Icon(selected);
    QIcon pair;
    for (const int size : {16, 22, 24, 32, 48}) {
        pair.addPixmap(normal.pixmap(size), QIcon::Normal);
        pair.addPixmap(open.pixmap(size), QIcon::Selected);
    }
    return *m_pairs.insert(key, pair);
}

} // namespace galerix
