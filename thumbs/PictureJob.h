#pragma once

#include "platform/base/DirectoryFiles.h"
#include "platform/pictures/PictureListing.h"
#include "thumbs/CaptionSources.h"
#include "thumbs/Captions.h"
#include "thumbs/ExaminedDirectory.h"
#include "thumbs/PictureFacts.h"
#include "thumbs/PictureMetadata.h"
#include "thumbs/PictureOutcome.h"
#include "thumbs/ThumbFolderSession.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace galerix::thumbs {

// What a run wants of each of its pictures.
struct PictureWanted
{
    bool facts = false;
    bool thumbnails = false;
    std::vector<CaptionSource> captionSources; // empty: no caption
    int thumbSize = 0; // already brought into its range
    QByteArray shownFolder; // put before a picture's name in its problem
};

// The work on one picture: its facts, caption and thumbnail, what the
// thumbnail folder's session holds reused where it is up to date. A picture
// that cannot be read or decoded becomes a problem in its outcome; only a
// refusal that must stop the run is raised. Runs on the workers' threads,
// several pictures at once, each with its own facts and outcome.
class PictureJob
{
public:
    // Each must outlive the job; `session` is opened already.
    PictureJob(const PictureWanted &wanted, const ExaminedDirectory &examined, const SidecarNames &sidecars,
               ThumbFolderSession &session)
        : m_wanted(wanted)
        , m_examined(examined)
        , m_sidecars(sidecars)
        , m_session(session)
    {
    }

    // `at`: the picture's place among the run's files.
    void run(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome) const;
    // Keeps the picture's recorded line; true, with the facts recorded beside
    // it, when the thumbnail it names is up to date and nothing more is to be done.
    bool keptAsRecorded(size_t at, const FileRecord &file, PictureFacts &facts,
                        PictureOutcome &outcome) const;

private:
    QString shownPicture(const FileRecord &file) const;
    UniqueFd openPicture(const FileRecord &file, PictureOutcome &outcome) const;
    UniqueFd readFacts(const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                       std::optional<PictureMetadata> *metadata) const;
    void factsOnly(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                   std::optional<PictureMetadata> *metadata) const;
    void thumbnail(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                   std::optional<PictureMetadata> *metadata) const;

    const PictureWanted &m_wanted;
    const ExaminedDirectory &m_examined;
    const SidecarNames &m_sidecars;
    ThumbFolderSession &m_session;
};

} // namespace galerix::thumbs
