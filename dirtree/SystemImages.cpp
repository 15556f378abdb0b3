/*
 * Keeps one table of icons, built on the first call of shared(), and hands out indices into it, so
 * a tree node can store an int instead of an icon. The constructor asks the desktop theme for
 * several of them and falls back to what QFileIconProvider gives. Icons are appended and none is
 * taken out, so an index stays valid once given.
 */
#include "dirtree/SystemImages.h"

#include <QFileIconProvider>

namespace galerix {

namespace {

QIcon themed(const char *name, const QIcon &fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

SystemImages &SystemImages::shared()
{
    static SystemImages images;
    return images;
}

SystemImages::SystemImages()
{
    const QFileIconProvider provider;
    const QIcon folder = provider.icon(QFileIconProvider::Folder);
    const QIcon drive = provider.icon(QFileIconProvider::Drive);
    const QIcon hardDisk = themed("drive-harddisk", drive);
    m_closedFolder = add(folder);
    m_openFolder = add(themed("folder-open", folder));
    m_root = add(hardDisk);
    m_drives[int(DriveKind::Unknown)] = add(drive);
    m_drives[int(DriveKind::Removable)] = add(themed("drive-removable-media", drive));
    // Fixed and Ram reuse the root's index instead of adding copies: the calls of add so far gave
    // 0 to the closed folder, 1 to the open one and 2 to the root.
    m_drives[int(DriveKind::Fixed)] = m_root;
    m_drives[int(DriveKind::Remote)]
        = add(themed("folder-remote", provider.icon(QFileIconProvider::Network)));
    m_drives[int(DriveKind::Optical)] = add(themed("drive-optical", drive));
    m_drives[int(DriveKind::Ram)] = m_root;
}

int SystemImages::driveImage(DriveKind kind, bool isRoot) const
{
    return isRoot ? m_root : m_drives[int(kind)];
}

int SystemImages::selectedImageFor(int image) const
{
    return image == m_closedFolder ? m_openFolder : image;
}

int SystemImages::add(const QIcon &icon)
{
    m_icons.append(icon);
    return int(m_icons.size() - 1);
}

QIcon SystemImages::icon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons[index] : QIcon();
}

QIcon SystemImages::pair(int image, int selected)
{
    if (image == selected || selected < 0)
        return icon(image);
    // Both indices go into one key, image in the upper 32 bits: image 0 with selected 1 gives 1,
    // image 1 with selected 0 gives 0x100000000.
    const quint64 key = (quint64(quint32(image)) << 32) | quint32(selected);
    auto found = m_pairs.constFind(key);
    if (found != m_pairs.cend())
        return *found;
    const QIcon normal = icon(image);
    const QIcon open = icon(selected);
    QIcon pair;
    for (const int size : {16, 22, 24, 32, 48}) {
        pair.addPixmap(normal.pixmap(size), QIcon::Normal);
        pair.addPixmap(open.pixmap(size), QIcon::Selected);
    }
    return *m_pairs.insert(key, pair);
}

} // namespace galerix
