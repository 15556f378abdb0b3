#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace galerix {

// Tells when the kernel's mount table changes. The table file is kept open and
// watched for POLLPRI (it is always readable, so readability says nothing); a
// notice says only that something changed: the listener reads the table anew
// and compares.
class MountWatcher : public QObject
{
    Q_OBJECT

public:
    explicit MountWatcher(const QString &tablePath = QStringLiteral("/proc/self/mountinfo"),
                          QObject *parent = nullptr);
    ~MountWatcher() override;

    // One watcher per table, shared by everyone who listens to it while any
    // of them holds it, so that one change reaches every listener.
    static std::shared_ptr<MountWatcher> forTable(const QString &tablePath);

    QString tablePath() const { return m_tablePath; }
    // False when the table could not be opened: no notice will come.
    bool isWatching() const { return m_notifier != nullptr; }
    // Sends the notice as if the table had changed.
    void fire();

Q_SIGNALS:
    void changed();

private:
    void activated();

    QString m_tablePath;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace galerix
