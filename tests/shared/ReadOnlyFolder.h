#pragma once

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace galerix::test {

// Makes a folder read-only for the lifetime of the object, as a locked-down
// account or a backup restored read-only has it. For a user a mode does it;
// root writes whatever the mode says, so the folder is bind-mounted onto
// itself read-only instead. When neither works, skipped() says why.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            if (::chmod(m_path.constData(), 0555) == 0)
                m_chmodded = true;
            else
                fail("chmod");
            return;
        }
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            fail("mount --bind");
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            fail("mount -o remount,ro");
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ready() const { return m_reason.isEmpty(); }
    QString skipped() const { return m_reason; }

private:
    void fail(const char *what)
    {
        m_reason = QString::fromLatin1(what) + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }

    QByteArray m_path;
    bool m_chmodded = false;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace galerix::test
