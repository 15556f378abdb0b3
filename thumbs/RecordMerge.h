#pragma once

#include "platform/pictures/PictureListing.h"
#include "thumbs/ExaminedDirectory.h"
#include "thumbs/PictureOutcome.h"
#include "thumbs/ThumbRecord.h"

#include <vector>

namespace galerix::thumbs {

// The record a run saves: `theirs` (the record and journal as other runs
// left them in the folder `dirFd`) with what became of the run's `files`
// (`outcomes`, in the same order). Where the two differ, the one whose file
// is there wins; a picture the run did not reach keeps their line. A line
// of a picture not among `files` stays while the picture is still there, or
// whatever becomes of it when the run `stoppedEarly`; else it goes to
// `unwanted`, whose files are no longer wanted.
ThumbRecord mergedRecord(const ThumbRecord &theirs, const std::vector<const FileRecord *> &files,
                         const std::vector<PictureOutcome> &outcomes, bool stoppedEarly, int dirFd,
                         const ExaminedDirectory &examined, std::vector<RecordEntry> &unwanted);

} // namespace galerix::thumbs
