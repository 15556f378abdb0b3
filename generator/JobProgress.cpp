/*
 * Wraps the work that reads one album's pictures, adding the worker count, progress and stop
 * callbacks to its request. Two running counts, of pictures and of thumbnails, turn each album's
 * own numbers into numbers for the run.
 */
#include "generator/JobProgress.h"

namespace galerix {

JobPictureRunner::JobPictureRunner(Work work, JobProgress &progress, qsizetype total, int jobs)
    : m_work(work ? std::move(work) : Work(&runPictureWork))
    , m_progress(progress)
    , m_total(total)
    , m_jobs(jobs)
{
}

PageGenerator::PictureRunner JobPictureRunner::runner()
{
    return [this](PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
        return read(request, files);
    };
}

PictureWorkResult JobPictureRunner::read(PictureWorkRequest &request,
                                         const std::vector<const FileRecord *> &files)
{
    const qsizetype before = m_done;
    const qsizetype count = qsizetype(files.size());
    // Grows when the given total is too small: with 10 given, 8 read before and 5 now, it is 13.
    const qsizetype total = qMax(m_total, before + count);
    const bool thumbnails = request.thumbnails;
    request.jobs = m_jobs;
    request.progress = [this, before, total, thumbnails](qsizetype done, qsizetype) {
        m_progress.picturesRead(before + done, total, thumbnails);
    };
    request.cancelled = [this] { return m_progress.stopRequested(); };
    PictureWorkResult result;
    try {
        result = m_work(request, files);
    } catch (const Cancelled &stop) {
        // After 30 thumbnails in finished albums and 4 in this one, the new exception carries 34.
        // Neither running count has moved yet.
        throw Cancelled(m_thumbnailsMade + stop.thumbnailsMade);
    }
    m_thumbnailsMade += result.thumbnailsMade;
    m_done = before + count;
    // The work tells its progress now and then; its end is always told.
    m_progress.picturesRead(m_done, total, thumbnails);
    return result;
}

} // namespace galerix
