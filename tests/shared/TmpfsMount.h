#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace galerix::test {

// A real tmpfs mounted on a directory for the lifetime of the object. Mounting
// needs root (or a namespace that allows it); when it fails, skipped() says why.
class TmpfsMount
{
public:
    explicit TmpfsMount(const QString &mountPoint)
        : m_mountPoint(QFile::encodeName(mountPoint))
    {
        if (::mount("galerix-test", m_mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0)
            m_mounted = true;
        else
            m_reason
                = QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount() { unmount(); }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipped() const { return m_reason; }

    void unmount()
    {
        if (m_mounted && ::umount2(m_mountPoint.constData(), MNT_DETACH) == 0)
            m_mounted = false;
    }

private:
    QByteArray m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

// Lets the event loop run until done() holds or the time is up.
inline bool processEventsUntil(const std::function<bool()> &done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace galerix::test
