#pragma once

#include "generator/PageGenerator.h"
#include "thumbs/PictureWork.h"

#include <QtGlobal>

#include <functional>
#include <vector>

namespace galerix {

// What a front end shows of a page or set run while its pictures are read,
// and how it asks the run to stop: the window's progress dialog, the command
// line's progress line and Ctrl-C. Called from the threads that read the
// pictures, several at once.
class JobProgress
{
public:
    virtual ~JobProgress() = default;
    // `done` of the run's `total` pictures are read; `thumbnails`: they get
    // thumbnails, not only their facts read.
    virtual void picturesRead(qsizetype done, qsizetype total, bool thumbnails) = 0;
    // Whether the user asked the run to stop; asked between two pictures.
    virtual bool stopRequested() = 0;
};

// Reads the pictures of every album of a run under one progress: the count
// goes on from one album to the next, and a stop tells the thumbnails the
// whole run made, not only the last album's.
class JobPictureRunner
{
public:
    // What reads one album's pictures (runPictureWork, or a test's stand-in).
    using Work = std::function<PictureWorkResult(const PictureWorkRequest &request,
                                                 const std::vector<const FileRecord *> &files)>;

    // `total`: the pictures of the whole run, when known beforehand (a set);
    // 0: each album's count is its own whole. `jobs` as PictureWorkRequest's.
    JobPictureRunner(Work work, JobProgress &progress, qsizetype total = 0, int jobs = 0);

    void setTotal(qsizetype total) { m_total = total; }
    // The runner for PageGenerator and PageSetRun; it refers to this object.
    PageGenerator::PictureRunner runner();
    qsizetype thumbnailsMade() const { return m_thumbnailsMade; }

private:
    PictureWorkResult read(PictureWorkRequest &request, const std::vector<const FileRecord *> &files);

    Work m_work;
    JobProgress &m_progress;
    qsizetype m_total;
    int m_jobs;
    qsizetype m_done = 0; // pictures of the albums read before
    qsizetype m_thumbnailsMade = 0; // and the thumbnails they made
};

} // namespace galerix
