#pragma once

#include "platform/volumes/Volumes.h"
#include "tests/shared/TemporaryDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace galerix::test {

// A fake machine in a temporary directory: a mount table, /dev with labels,
// /sys/block, and a home directory under which the volumes are mounted.
// Every path it hands out is absolute.
class FakeVolumes
{
public:
    // With root, the table mounts "/" from a fake fixed disk labelled rootLabel.
    explicit FakeVolumes(bool withRoot = true, const QString &rootLabel = QString())
        : m_base(QDir(m_temp.path()).canonicalPath())
    {
        for (const char *dir : {"home", "media", "dev/disk/by-label", "sys/block"})
            QDir().mkpath(m_base + QLatin1Char('/') + QLatin1String(dir));
        if (withRoot) {
            const QString rootDevice = device(QStringLiteral("vda1"));
            disk(QStringLiteral("vda"), false, {QStringLiteral("vda1")});
            if (!rootLabel.isEmpty())
                label(rootDevice, rootLabel);
            mount(QStringLiteral("/"), "ext4", rootDevice);
        }
        writeTable();
    }

    QString base() const { return m_base; }
    QString home() const { return m_base + QStringLiteral("/home"); }
    QString Path(const QString &relative) const { return m_base + QLatin1Char('/') + relative; }

    // Makes the directory (and its parents) below the base; returns its path.
    QString dir(const QString &relative) const
    {
        const QString path = Path(relative);
        EXPECT_TRUE(QDir().mkpath(path)) << qPrintable(path);
        return path;
    }

    QString file(const QString &relative, const QByteArray &content = QByteArray()) const
    {
        const QString path = Path(relative);
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(content);
        return path;
    }

    // A device file under the fake /dev.
    QString device(const QString &name) const { return file(QStringLiteral("dev/") + name); }

    // A disk in the fake /sys/block with its partitions.
    void disk(const QString &name, bool removable, const QStringList &partitions = {}) const
    {
        file(QStringLiteral("sys/block/") + name + QStringLiteral("/removable"), removable ? "1\n" : "0\n");
        for (const QString &partition : partitions)
            dir(QStringLiteral("sys/block/") + name + QLatin1Char('/') + partition);
    }

    // A by-label link to device; escaped is the file name as udev writes it.
    void label(const QString &device, const QString &escaped) const
    {
        const QString link = Path(QStringLiteral("dev/disk/by-label/") + escaped);
        EXPECT_EQ(::symlink(QFile::encodeName(device).constData(), QFile::encodeName(link).constData()), 0);
    }

    // Adds a line to the mount table; returns its mount ID.
    int mount(const QString &mountPoint, const QByteArray &fsType, const QString &source,
              const QByteArray &root = "/")
    {
        return mountRaw(QFile::encodeName(mountPoint), fsType, QFile::encodeName(source), root);
    }

    int mountRaw(const QByteArray &mountPoint, const QByteArray &fsType, const QByteArray &source,
                 const QByteArray &root = "/")
    {
        const int id = m_nextId++;
        m_lines.append(QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + ' ' + escape(root) + ' '
                       + escape(mountPoint) + " rw,relatime shared:1 - " + fsType + ' ' + escape(source)
                       + " rw\n");
        writeTable();
        return id;
    }

    // A directory below home mounted as a fixed disk volume; returns its path.
    QString fixedVolume(const QString &name, const QString &volumeLabel = QString())
    {
        const QString path = dir(QStringLiteral("home/") + name);
        const QString volumeDevice = device(QStringLiteral("vd") + name);
        if (!volumeLabel.isEmpty())
            label(volumeDevice, volumeLabel);
        mount(path, "ext4", volumeDevice);
        return path;
    }

    VolumeSources sources() const
    {
        VolumeSources sources;
        sources.mountTable = Path(QStringLiteral("mountinfo"));
        sources.sysBlock = Path(QStringLiteral("sys/block"));
        sources.devDir = Path(QStringLiteral("dev"));
        sources.labelDir = Path(QStringLiteral("dev/disk/by-label"));
        sources.userParents = {home() + QLatin1Char('/')};
        sources.removableParents = {Path(QStringLiteral("home/media/"))};
        return sources;
    }

    void writeTable() const
    {
        QFile file(Path(QStringLiteral("mountinfo")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray &line : m_lines)
            file.write(line);
    }

    static QByteArray escape(const QByteArray &field)
    {
        QByteArray out;
        for (const char c : field) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
                out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
            else
                out += c;
        }
        return out;
    }

private:
    TemporaryDir m_temp;
    QString m_base;
    QList<QByteArray> m_lines;
    int m_nextId = 20;
};

// Runs as root: permission bits do not stop it.
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Changes the current directory for the lifetime of the object.
class CurrentDirectoryScope
{
public:
    explicit CurrentDirectoryScope(const QString &path)
        : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(path)) << qPrintable(path);
    }
    ~CurrentDirectoryScope() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace galerix::test
