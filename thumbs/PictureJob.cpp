/*
 * Brings one picture to its facts, caption and thumbnail, trying cheap sources before dear ones:
 * the recorded line, a thumbnail made meanwhile, the header, and last the decoded pixels. A reused
 * line or a failure ends the thumbnail's part early, the failure leaving its text in
 * outcome.problem. The caption is looked for afterwards in either case, with the header's blocks
 * if this run read them. The methods keep nothing between calls: results go into the caller's
 * facts and outcome, and what the pictures share lies in the session and the sidecar names.
 */
#include "thumbs/PictureJob.h"

#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"
#include "thumbs/PictureMessages.h"
#include "thumbs/ThumbMessages.h"
#include "thumbs/VipsPicture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

namespace galerix::thumbs {

namespace {

QString readReason(int error)
{
    switch (error) {
    case ENOENT: return msg::reasonGone();
    case EACCES:
    case EPERM: return msg::reasonNoPermission();
    default: return msg::reasonSystem().arg(systemReason(error));
    }
}

// A picture too large to decode says so; the others keep the caller's reason.
QString refusalReason(Refusal why, const QString &otherwise)
{
    // The shift turns bytes into the MiB the message wants: 1073741824 >> 20 is 1024.
    return why == Refusal::TooLarge ? msg::reasonTooLarge().arg(DecodeMemory >> 20) : otherwise;
}

// A line stands for a header that was read before, hence readable. The thumbnail's facts and the
// caption are not set here.
void setFacts(PictureFacts &facts, const RecordEntry &entry)
{
    facts.readable = true;
    facts.width = entry.width;
    facts.height = entry.height;
    facts.hasTaken = entry.hasTaken;
    facts.takenDate = entry.takenDate;
    facts.takenTime = entry.takenTime;
}

} // namespace

void PictureJob::run(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome) const
{
    const bool captions = !m_wanted.captionSources.empty();
    // Stays empty when a recorded line is reused, since no header is read then; readCaption() gets
    // null in that case.
    std::optional<PictureMetadata> header; // what this run read of the picture's header
    std::optional<PictureMetadata> *metadata = captions ? &header : nullptr;
    // thumbnail() fills the facts as well, so factsOnly() runs just when no thumbnail is wanted.
    if (m_wanted.thumbnails)
        thumbnail(at, file, facts, outcome, metadata);
    else if (m_wanted.facts)
        factsOnly(at, file, facts, outcome, metadata);
    // A picture that cannot be read may still have a text file beside it.
    if (captions)
        facts.caption = readCaption(m_examined.fd(), file.Name, m_wanted.captionSources,
                                    header ? &*header : nullptr, &m_sidecars);
}

bool PictureJob::keptAsRecorded(size_t at, const FileRecord &file, PictureFacts &facts,
                                PictureOutcome &outcome) const
{
    const RecordEntry *old = m_session.oldEntry(file, at);
    // Kept before the check, so that a picture that later fails to open or decode still has its
    // old line in the outcome. A null line is kept as none.
    outcome.keep(old); // unless replaced or found no longer ours
    if (!m_session.upToDate(old, file))
        return false;
    outcome.asRecorded = true;
    setFacts(facts, *old);
    return true;
}

QString PictureJob::shownPicture(const FileRecord &file) const
{
    return shownName(m_wanted.shownFolder + file.Name);
}

// The picture opened for reading, or the problem why not.
UniqueFd PictureJob::openPicture(const FileRecord &file, PictureOutcome &outcome) const
{
    // Built before the open, so that making it cannot disturb the errno read after a failure.
    const QString name = shownPicture(file);
    if (m_examined.fd() < 0) {
        outcome.problem = msg::pictureCannotRead().arg(name, readReason(m_examined.error()));
        return {};
    }
    // Without O_NONBLOCK, a FIFO with no writer would hang the worker here, before fstat() can
    // turn it away.
    UniqueFd fd(
        ::openat(m_examined.fd(), file.Name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        outcome.problem = msg::pictureCannotRead().arg(name, readReason(errno));
        return {};
    }
    // Asked of the open descriptor and not of the name, which may point to another file by now.
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        outcome.problem = msg::pictureCannotRead().arg(name, msg::reasonNotRegular());
        return {};
    }
    // libvips aborts the whole program on an empty file (it cannot map it).
    if (st.st_size == 0) {
        outcome.problem = msg::pictureCannotRead().arg(name, msg::reasonNotPicture());
        return {};
    }
    return fd;
}

// `metadata`, when given, takes what the header holds for a caption.
UniqueFd PictureJob::readFacts(const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                               std::optional<PictureMetadata> *metadata) const
{
    UniqueFd fd = openPicture(file, outcome);
    if (!fd.valid())
        return {};
    Refusal why = Refusal::None;
    // Emplaced once the file is open: a failed open leaves it empty, a refused header does not.
    PictureMetadata *blocks = metadata ? &metadata->emplace() : nullptr;
    if (!readHeader(fd.get(), file.Name, facts, &why, blocks)) {
        outcome.problem
            = msg::pictureCannotRead().arg(shownPicture(file), refusalReason(why, msg::reasonNotPicture()));
        return {};
    }
    return fd;
}

void PictureJob::factsOnly(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                           std::optional<PictureMetadata> *metadata) const
{
    // Only the picture must match its line here; whether the recorded thumbnail is still there
    // does not matter, so upToDate() is not asked.
    if (const RecordEntry *old = m_session.oldEntry(file, at); old && samePicture(*old, file))
        return setFacts(facts, *old);
    readFacts(file, facts, outcome, metadata);
}

void PictureJob::thumbnail(size_t at, const FileRecord &file, PictureFacts &facts, PictureOutcome &outcome,
                           std::optional<PictureMetadata> *metadata) const
{
    if (keptAsRecorded(at, file, facts, outcome))
        return;
    const RecordEntry *old = outcome.entry(); // the line just kept
    if (m_session.canWrite()) {
        // Must come before the header is read, as a line found here spares both reading and
        // decoding. Taking it replaces the old line in the outcome.
        if (const std::optional<RecordEntry> made = m_session.madeMeanwhile(file, old)) {
            outcome.take(*made);
            setFacts(facts, *made);
            return;
        }
    }
    const UniqueFd fd = readFacts(file, facts, outcome, metadata);
    if (!fd.valid())
        return;
    // Tested after readFacts(), so that the page still gets the size and time taken when the
    // folder cannot take a thumbnail.
    if (!m_session.canWrite()) {
        outcome.fellBack = true;
        return;
    }
    Thumbnail made;
    Refusal why = Refusal::None;
    if (!makeThumbnail(fd.get(), m_wanted.thumbSize, made, &why)) {
        facts.takeHeader(PictureFacts()); // what cannot be decoded keeps no facts
        outcome.problem
            = msg::pictureCannotThumb().arg(shownPicture(file), refusalReason(why, msg::reasonDamaged()));
        return;
    }
    // The ending is added to the whole name, so a.jpg and a.png cannot share a thumbnail name.
    // NAME_MAX counts bytes, 255 on Linux: a name of 251 bytes still fits with its ending, one of
    // 252 does not. The facts stay filled in that case, as the picture itself was decoded.
    const QByteArray thumbName = file.Name + (made.png ? ".png" : ".jpg");
    if (thumbName.size() > NAME_MAX) {
        outcome.problem = msg::pictureCannotThumb().arg(shownPicture(file), msg::reasonNameTooLong());
        return;
    }
    m_session.place(file, facts, made, thumbName, old, outcome);
}

} // namespace galerix::thumbs
