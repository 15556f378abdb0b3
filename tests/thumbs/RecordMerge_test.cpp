// The record a run saves at its end: the folder's record as other runs left
// it, with what became of the run's own pictures.
#include "thumbs/RecordMerge.h"

#include "tests/shared/PictureFixture.h"
#include "thumbs/ThumbFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

using namespace galerix;
using namespace galerix::thumbs;

namespace {

const QByteArray Source = "/fotos";

RecordEntry line(const QByteArray &picture, const FileIdentity &thumb)
{
    RecordEntry entry;
    entry.pictureName = picture;
    entry.thumbName = picture + ".jpg";
    entry.box = 160;
    entry.thumb = thumb;
    return entry;
}

// The examined directory with "here.jpg" in it, and a thumbnail folder
// below it where thumbnails stand or not.
class RecordMergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.file("here.jpg", 10);
        m_dir.subdirectory("miniaturas");
        m_thumbs = UniqueFd(::open(m_dir.at("miniaturas").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(m_thumbs.valid());
    }

    // A thumbnail file, as the identity that names it.
    FileIdentity thumbnail(const QByteArray &name) const
    {
        m_dir.file("miniaturas/" + name, 5);
        return *identityAt(m_thumbs.get(), name);
    }

    ThumbRecord merged(const ThumbRecord &theirs, const std::vector<QByteArray> &names,
                       const std::vector<PictureOutcome> &outcomes, bool stoppedEarly,
                       std::vector<RecordEntry> &unwanted) const
    {
        std::vector<FileRecord> files;
        for (const QByteArray &name : names)
            files.push_back({name, 10, 0, 0});
        std::vector<const FileRecord *> pointers;
        for (const FileRecord &file : files)
            pointers.push_back(&file);
        const ExaminedDirectory examined(m_dir.path().chopped(1));
        return mergedRecord(theirs, pointers, outcomes, stoppedEarly, m_thumbs.get(), examined, unwanted);
    }

    static QList<QByteArray> pictures(const std::vector<RecordEntry> &entries)
    {
        QList<QByteArray> names;
        for (const RecordEntry &entry : entries)
            names.push_back(entry.pictureName);
        return names;
    }

    test::PictureDir m_dir;
    UniqueFd m_thumbs;
};

// A cancelled run forgets nothing: the lines of pictures it never reached,
// and those of pictures not on its page, stay even where the picture looks
// gone. A finished run lets the gone ones go, and keeps those still there.
TEST_F(RecordMergeTest, ARunStoppedEarlyKeepsEveryLineItDidNotReach)
{
    const FileIdentity thumb = thumbnail("any.jpg");
    const ThumbRecord theirs{Source,
                             {line("gone.jpg", thumb), line("here.jpg", thumb), line("late.jpg", thumb)}};
    const struct
    {
        bool stoppedEarly;
        QList<QByteArray> kept, unwanted;
    } cases[] = {
        {true, {"late.jpg", "gone.jpg", "here.jpg"}, {}},
        {false, {"late.jpg", "here.jpg"}, {"gone.jpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stoppedEarly);
        std::vector<RecordEntry> unwanted;
        // "late.jpg" is the run's own picture, not reached.
        const ThumbRecord record
            = merged(theirs, {"late.jpg"}, std::vector<PictureOutcome>(1), c.stoppedEarly, unwanted);
        EXPECT_EQ(record.source, Source);
        EXPECT_EQ(pictures(record.entries), c.kept);
        EXPECT_EQ(pictures(unwanted), c.unwanted);
    }
}

// Where this run's line for a picture and the folder's differ (another run
// made one meanwhile), the line whose thumbnail is there wins; with neither
// there the picture has no line. With no line of theirs, ours stands.
TEST_F(RecordMergeTest, TheLineWhoseThumbnailIsThereWins)
{
    const RecordEntry present = line("here.jpg", thumbnail("here.jpg.jpg"));
    // The same place, other files.
    RecordEntry missing = present, otherMissing = present;
    missing.thumb.size += 1;
    otherMissing.thumb.size += 2;
    const struct
    {
        const char *what;
        std::optional<RecordEntry> ours, theirs, kept;
    } cases[] = {
        {"ours there", present, missing, present},
        {"theirs there", missing, present, present},
        {"neither there", missing, otherMissing, std::nullopt},
        {"only ours", missing, std::nullopt, missing},
        {"ours dropped", std::nullopt, present, present},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PictureOutcome> outcomes(1);
        outcomes[0].done = true;
        if (c.ours)
            outcomes[0].take(*c.ours);
        ThumbRecord theirs{Source, {}};
        if (c.theirs)
            theirs.entries.push_back(*c.theirs);
        std::vector<RecordEntry> unwanted;
        const ThumbRecord record = merged(theirs, {"here.jpg"}, outcomes, false, unwanted);
        ASSERT_EQ(record.entries.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(record.entries[0].thumb.size, c.kept->thumb.size); // which file it names
        }
        EXPECT_TRUE(unwanted.empty());
    }
}

} // namespace
