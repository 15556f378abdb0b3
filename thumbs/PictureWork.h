#pragma once

#include "platform/pictures/PictureListing.h"
#include "thumbs/CaptionSources.h"
#include "thumbs/PictureFacts.h"
#include "thumbs/ThumbSettings.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace galerix::thumbs {
class FolderWay;
class LookAhead;
} // namespace galerix::thumbs

namespace galerix {

// The run was cancelled; nothing half-written remains, and the thumbnails
// finished before it are kept and recorded.
class Cancelled : public std::exception
{
public:
    Cancelled() = default;
    explicit Cancelled(qsizetype thumbnailsMade)
        : thumbnailsMade(thumbnailsMade)
    {
    }
    const char *what() const noexcept override { return "cancelled"; }

    qsizetype thumbnailsMade = 0; // new thumbnails put in place before the stop, and kept
};

// Runs in one thumbnail folder hold its lock for milliseconds at a time; one
// that keeps it longer than this is stuck (a stopped process, a server gone away).
inline constexpr std::chrono::milliseconds ThumbLockPatience{15000};

struct PictureProblem
{
    QByteArray name; // the picture's name, raw bytes; empty for a problem of the thumbnail folder
    QString message; // one whole sentence in the current language
};

struct PictureWorkRequest
{
    QString baseDirectory; // absolute "/" path, no final "/" (ProperPathName form); "/" for the root
    QString examinedDirectory; // same form
    bool facts = false; // $WIDTH/$HEIGHT/$TAKEN wanted
    bool thumbnails = false; // $THUMB/$TWIDTH/$THEIGHT wanted
    std::vector<thumbs::CaptionSource> captionSources; // where $CAPTION is looked for; empty: not wanted
    int thumbSize = DefaultThumbSize;
    QString thumbFolder = DefaultThumbFolder.toString();
    // Put before a picture's name in its problem ("viaje/dia1/"): pictures of
    // several folders in one run's messages are told apart.
    QByteArray shownFolder;
    int jobs = 0; // worker threads, in a pool of their own; 0 = QThread::idealThreadCount()
    std::function<void(qsizetype done, qsizetype total)> progress; // from worker threads, now and then
    // Asked between two pictures, from the workers' threads, several at once.
    std::function<bool()> cancelled;
    std::chrono::milliseconds lockPatience = ThumbLockPatience;
    // The way to the thumbnail folder, kept open from one run to the next
    // (the albums of a set); null: it is opened afresh.
    std::shared_ptr<thumbs::FolderWay> thumbWay = {};
    // Thumbnail folders looked at before this run (the albums of a set);
    // what it saw of this one is taken, and checked, instead of read anew.
    std::shared_ptr<thumbs::LookAhead> lookAhead = {};
};

struct PictureWorkResult
{
    std::vector<PictureFacts> facts; // one per file, same order
    std::vector<PictureProblem> problems; // the thumbnail folder's first, then the pictures' in file order
    qsizetype thumbnailsMade = 0; // new thumbnails put in place by the run
};

// `files` are the pictures of the examined directory in page order (sizes and
// times filled in). Raises galerix::Error when the thumbnail folder is refused
// (bad name, a planted link, a file in its place, a damaged record, another
// directory's folder), Cancelled when `cancelled` said so. A bad picture never
// stops the run: it becomes a problem, and the page falls back to the picture
// itself. So does a folder where thumbnails cannot be written (no permission,
// read-only, full, kept locked by another run): the reason is one problem.
PictureWorkResult runPictureWork(const PictureWorkRequest &request,
                                 const std::vector<const FileRecord *> &files);

} // namespace galerix
