#include "generator/JobProgress.h"

#include <gtest/gtest.h>

#include <mutex>

namespace galerix {
namespace {

// What a front end was told, in order.
class RecordingProgress : public JobProgress
{
public:
    void picturesRead(qsizetype done, qsizetype total, bool thumbnails) override
    {
        std::lock_guard lock(m_mutex);
        told.push_back({done, total, thumbnails});
    }
    bool stopRequested() override { return stop; }

    struct Told
    {
        qsizetype done, total;
        bool thumbnails;
        bool operator==(const Told &) const = default;
    };
    std::vector<Told> told;
    bool stop = false;

private:
    std::mutex m_mutex;
};

// One album of `count` pictures whose work tells each picture, and makes a
// thumbnail of each when asked.
PictureWorkResult readAll(const PictureWorkRequest &request, const std::vector<const FileRecord *> &files)
{
    PictureWorkResult result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (request.cancelled())
            throw Cancelled(qsizetype(i));
        request.progress(qsizetype(i + 1), qsizetype(files.size()));
    }
    result.thumbnailsMade = request.thumbnails ? qsizetype(files.size()) : 0;
    return result;
}

std::vector<const FileRecord *> files(std::size_t count)
{
    static const FileRecord file;
    return std::vector<const FileRecord *>(count, &file);
}

TEST(JobPictureRunnerTest, CountsGoOnFromOneAlbumToTheNextUpToTheRunsTotal)
{
    RecordingProgress progress;
    JobPictureRunner pictures(&readAll, progress, 5, 3);
    const auto runner = pictures.runner();
    PictureWorkRequest first;
    first.thumbnails = true;
    runner(first, files(2));
    PictureWorkRequest second = first;
    runner(second, files(3));

    using T = RecordingProgress::Told;
    const std::vector<T> expected{{1, 5, true}, {2, 5, true}, {2, 5, true}, {3, 5, true},
                                  {4, 5, true}, {5, 5, true}, {5, 5, true}};
    EXPECT_EQ(progress.told, expected);
    EXPECT_EQ(pictures.thumbnailsMade(), 5);
    EXPECT_EQ(second.jobs, 3);
}

TEST(JobPictureRunnerTest, WithoutATotalEachAlbumIsItsOwnWhole)
{
    RecordingProgress progress;
    JobPictureRunner pictures(&readAll, progress);
    PictureWorkRequest request;
    pictures.runner()(request, files(2));
    ASSERT_FALSE(progress.told.empty());
    EXPECT_EQ(progress.told.back().done, 2);
    EXPECT_EQ(progress.told.back().total, 2);
    EXPECT_FALSE(progress.told.back().thumbnails);
}

TEST(JobPictureRunnerTest, AStopTellsTheThumbnailsOfTheWholeRun)
{
    RecordingProgress progress;
    JobPictureRunner pictures(&readAll, progress, 10);
    const auto runner = pictures.runner();
    PictureWorkRequest request;
    request.thumbnails = true;
    runner(request, files(4));
    progress.stop = true;
    try {
        PictureWorkRequest next = request;
        runner(next, files(6));
        FAIL() << "the stop was not raised";
    } catch (const Cancelled &stop) {
        EXPECT_EQ(stop.thumbnailsMade, 4);
    }
}

} // namespace
} // namespace galerix
