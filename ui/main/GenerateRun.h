#pragma once

#include "generator/JobProgress.h"
#include "generator/OutputLines.h"
#include "generator/PageSetRun.h"
#include "generator/TemplateSet.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace galerix {

class PageGenerator;

// One "&Generar" at a time, off the window's thread: the whole run (a set's
// walk of its albums, the listing, the pictures, the pages) as one job on
// Qt's pool, behind a modal progress dialog that is there from the click and
// can cancel all along. What the run ends with reaches the window's thread
// through the handlers; an error goes to the standard report.
class GenerateRun : public QObject
{
public:
    struct Handlers
    {
        std::function<void(OutputLines page)> page; // the page of old, written
        std::function<void(PageSet pages)> pageSet; // or every page of a set
        std::function<void(const QString &status)> cancelled; // what was kept, for the status line
    };

    GenerateRun(QWidget *window, PageGenerator &generator, Handlers handlers);
    ~GenerateRun() override;

    // What reads the pictures; runPictureWork unless a test stands in.
    void setPictureWork(JobPictureRunner::Work work) { m_pictureWork = std::move(work); }
    bool isRunning() const { return m_job != nullptr; }
    void start(const TemplateSet &chosen, const QString &base, const QString &examined);
    // The work stops between two pictures and is waited for; what it
    // finished is kept, and nothing is shown.
    void stop();

private:
    struct Job;
    class PromiseProgress;
    void runJob(Job &job, PromiseProgress &progress, JobPictureRunner &pictures) const;
    std::unique_ptr<QProgressDialog> makeProgressDialog();
    void showPictureCount(int total);
    void showPictureProgress(int done);
    void cancelPictureWork();
    void pictureWorkFinished();

    QWidget *m_window;
    PageGenerator &m_generator;
    Handlers m_handlers;
    JobPictureRunner::Work m_pictureWork;
    std::unique_ptr<Job> m_job; // while a run goes on
    QFutureWatcher<void> *m_watcher;
};

} // namespace galerix
