#include "ui/main/GenerateRun.h"

#include "generator/GeneratePage.h"
#include "generator/PageSetRun.h"
#include "ui/support/ErrorReport.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>

namespace galerix {

namespace {

// The progress dialog while the pictures are read: %1 done, %2 all.
QString pictureWorkReading()
{
    return QStringLiteral("Leyendo las imágenes: %1 de %2");
}
QString pictureWorkThumbnails()
{
    return QStringLiteral("Haciendo las miniaturas: %1 de %2");
}
// Until the pictures are found and counted.
QString pictureWorkStarting()
{
    return QStringLiteral("Buscando las imágenes…");
}
QString pictureWorkCancelling()
{
    return QStringLiteral("Cancelando… Las miniaturas ya terminadas se conservan.");
}
// After "&Cancelar": what stayed on the disk, when thumbnails were being made.
QString pictureWorkCancelled(bool thumbnails, qsizetype made)
{
    if (!thumbnails)
        return QStringLiteral("Cancelado: no se ha hecho ninguna página.");
    if (made == 0)
        return QStringLiteral("Cancelado: no se ha hecho ninguna miniatura ni ninguna página.");
    if (made == 1)
        return QStringLiteral("Cancelado: se ha hecho 1 miniatura, que se conserva; no se ha hecho ninguna "
                              "página.");
    return QStringLiteral("Cancelado: se han hecho %1 miniaturas, que se conservan; no se ha hecho ninguna "
                          "página.")
        .arg(made);
}

} // namespace

// One "&Generar" under way, from the walk of its folders to its written
// page or set: what the work's thread gives back, and the dialog that shows
// how far it is.
struct GenerateRun::Job
{
    TemplateSet templates;
    QString base;
    QString examined;
    std::unique_ptr<PageSetRun> setRun; // a set's, once its albums are found
    OutputLines page; // written by the work's thread, read once it has finished
    PageSet pages; // the same, of a set
    std::exception_ptr failure; // Cancelled too: the work says how it ended, not the future
    bool completed = false; // the work ran to its end; read once it has finished
    std::unique_ptr<QProgressDialog> progress;
    QProgressBar *bar = nullptr;
    // Told by the work's thread before it sets the future's range, read by the window after.
    std::atomic_bool thumbnails = false; // thumbnails are made, not only facts read
    int total = 0; // the pictures to read; the window's copy of the future's range
    QString format; // the dialog's text once they are counted: %1 done, %2 all
};

// The progress dialog's side of a job on Qt's pool: the future carries the
// count to the window, and its cancel the user's "&Cancelar".
class GenerateRun::PromiseProgress : public JobProgress
{
public:
    PromiseProgress(QPromise<void> &promise, std::atomic_bool &thumbnails)
        : m_promise(promise)
        , m_thumbnails(thumbnails)
    {
    }
    // Once, before any picture is read: the dialog leaves its busy state.
    void picturesToRead(qsizetype total, bool thumbnails)
    {
        m_thumbnails = thumbnails;
        m_promise.setProgressRange(0, int(qMin<qsizetype>(total, INT_MAX)));
    }
    void picturesRead(qsizetype done, qsizetype, bool) override
    {
        m_promise.setProgressValue(int(qMin<qsizetype>(done, INT_MAX)));
    }
    bool stopRequested() override { return m_promise.isCanceled(); }

private:
    QPromise<void> &m_promise;
    std::atomic_bool &m_thumbnails;
};

GenerateRun::GenerateRun(QWidget *window, PageGenerator &generator, Handlers handlers)
    : QObject(window)
    , m_window(window)
    , m_generator(generator)
    , m_handlers(std::move(handlers))
    , m_watcher(new QFutureWatcher<void>(this))
{
    connect(m_watcher, &QFutureWatcher<void>::progressValueChanged, this,
            [this](int done) { guarded(m_window, [&] { showPictureProgress(done); }); });
    connect(m_watcher, &QFutureWatcher<void>::progressRangeChanged, this,
            [this](int, int total) { guarded(m_window, [&] { showPictureCount(total); }); });
    connect(m_watcher, &QFutureWatcher<void>::finished, this, [this] { pictureWorkFinished(); });
}

GenerateRun::~GenerateRun()
{
    stop();
}

void GenerateRun::start(const TemplateSet &chosen, const QString &base, const QString &examined)
{
    auto job = std::make_unique<Job>();
    job->templates = chosen;
    job->base = base;
    job->examined = examined;
    job->progress = makeProgressDialog();
    job->bar = job->progress->findChild<QProgressBar *>();
    m_job = std::move(job);
    Job *running = m_job.get();
    const JobPictureRunner::Work work = m_pictureWork;
    m_watcher->setFuture(QtConcurrent::run([this, running, work](QPromise<void> &promise) {
        PromiseProgress progress(promise, running->thumbnails);
        JobPictureRunner pictures(work, progress);
        try {
            runJob(*running, progress, pictures);
            running->completed = true;
        } catch (...) {
            running->failure = std::current_exception();
        }
    }));
}

// On the work's thread: the set's albums are found here too, and their walk
// hears "&Cancelar". Nothing of the window is touched; the generator is the
// window's own only while the modal dialog keeps the rest of it still.
void GenerateRun::runJob(Job &job, PromiseProgress &progress, JobPictureRunner &pictures) const
{
    if (makesPageSet(job.templates)) {
        job.setRun = std::make_unique<PageSetRun>(m_generator, job.templates, job.base, job.examined,
                                                  DefaultFirstPageName,
                                                  [&progress] { return progress.stopRequested(); });
        const qsizetype total = job.setRun->picturesToRead();
        pictures.setTotal(total);
        progress.picturesToRead(total, job.setRun->makesThumbnails());
        job.pages = writePageSet(*job.setRun, pictures.runner());
        return;
    }
    PagePlan plan = planGeneratedPage(m_generator, job.templates, job.base, job.examined);
    std::optional<PictureWorkResult> read;
    if (plan.needsPictureWork()) {
        PictureWorkRequest request = plan.pictureRequest();
        progress.picturesToRead(qsizetype(plan.pictureFiles().size()), request.thumbnails);
        read = pictures.runner()(request, plan.pictureFiles());
    }
    m_generator.writePlannedPage(std::move(plan), std::move(read), job.page);
}

std::unique_ptr<QProgressDialog> GenerateRun::makeProgressDialog()
{
    auto dialog = std::make_unique<QProgressDialog>(pictureWorkStarting(), QStringLiteral("&Cancelar"), 0, 0,
                                                    m_window);
    QProgressDialog &progress = *dialog;
    progress.setObjectName(QStringLiteral("PictureProgress"));
    progress.setWindowTitle(QStringLiteral("Galerix"));
    // Nothing else may change while the page is made.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // The dialog's own setValue() runs the pending events of a modal dialog,
    // the end of the work among them, from within the update: the bar is set
    // directly instead. Until the pictures are counted it only says it is busy.
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setValue(0); // at its minimum the dialog starts counting its minimum duration
    progress.setBar(bar);
    // Then it shows itself, if the work still goes on: soon enough to answer the click.
    progress.setMinimumDuration(50);
    // The dialog would hide itself at the click; it stays, saying that the work
    // is winding down, until the last picture in hand is done.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    connect(&progress, &QProgressDialog::canceled, this,
            [this] { guarded(m_window, [this] { cancelPictureWork(); }); });
    return dialog;
}

void GenerateRun::showPictureCount(int total)
{
    if (!m_job || m_watcher->isCanceled())
        return;
    Job &job = *m_job;
    job.total = total;
    job.format = job.thumbnails ? pictureWorkThumbnails() : pictureWorkReading();
    job.bar->setRange(0, total);
    job.bar->setValue(0);
    job.progress->setLabelText(job.format.arg(0).arg(total));
}

void GenerateRun::showPictureProgress(int done)
{
    if (!m_job || m_watcher->isCanceled())
        return;
    Job &job = *m_job;
    const int value = qMin(done, job.total);
    job.bar->setValue(value);
    job.progress->setLabelText(job.format.arg(value).arg(job.total));
}

void GenerateRun::cancelPictureWork()
{
    if (!m_job || m_watcher->isCanceled())
        return;
    m_watcher->cancel();
    QProgressDialog &progress = *m_job->progress;
    progress.setLabelText(pictureWorkCancelling());
    progress.setCancelButton(nullptr);
}

void GenerateRun::pictureWorkFinished()
{
    if (!m_job)
        return; // given up by stopPictureWork
    const std::unique_ptr<Job> job = std::move(m_job);
    job->progress.reset();
    guarded(m_window, [&] {
        // A job cancelled before the pool started it never ran at all.
        const std::exception_ptr failure
            = job->failure || job->completed ? job->failure : std::make_exception_ptr(Cancelled());
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Cancelled &stop) {
                // The user's own choice: no error, but what was kept.
                m_handlers.cancelled(pictureWorkCancelled(job->thumbnails, stop.thumbnailsMade));
                return;
            }
        }
        if (job->setRun)
            m_handlers.pageSet(std::move(job->pages));
        else
            m_handlers.page(std::move(job->page));
    });
}

// The work stops between two pictures; what it finished is kept, its page is not written.
void GenerateRun::stop()
{
    if (!m_job)
        return;
    m_watcher->cancel();
    m_watcher->waitForFinished();
    m_job.reset();
}

} // namespace galerix
