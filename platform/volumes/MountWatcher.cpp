#include "platform/volumes/MountWatcher.h"

#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace galerix {

MountWatcher::MountWatcher(const QString &tablePath, QObject *parent)
    : QObject(parent)
    , m_tablePath(tablePath)
{
    do {
        m_fd = ::open(QFile::encodeName(tablePath).constData(), O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::activated);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<MountWatcher> MountWatcher::forTable(const QString &tablePath)
{
    // Weak: the watcher and its descriptor go with the last listener.
    static QHash<QString, std::weak_ptr<MountWatcher>> watchers;
    watchers.removeIf([](const auto &entry) { return entry.value().expired(); });
    if (std::shared_ptr<MountWatcher> known = watchers.value(tablePath).lock())
        return known;
    auto watcher = std::make_shared<MountWatcher>(tablePath);
    watchers.insert(tablePath, watcher);
    return watcher;
}

void MountWatcher::fire()
{
    Q_EMIT changed();
}

void MountWatcher::activated()
{
    // The kernel clears the event when it reports it through poll; nothing
    // has to be read.
    Q_EMIT changed();
}

} // namespace galerix
