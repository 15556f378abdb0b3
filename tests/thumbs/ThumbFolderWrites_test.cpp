// Writes in the thumbnail folder: a full disk, a lock kept by another run,
// two runs in one folder, and the journal's lines across runs.
#include "ThumbFixture.h"
#include "tests/shared/TmpfsMount.h"
#include "thumbs/ThumbFolder.h"

#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace galerix;
using namespace galerix::test;

namespace {

constexpr qint64 Page = 4096;

const QByteArray Record = "miniaturas/.galerix-thumbs", Journal = "miniaturas/.galerix-thumbs.journal";

std::vector<QByteArray> pictures(const ThumbRun &dir, int count, const char *stem = "p")
{
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(stem + QByteArray::number(i) + ".jpg");
        dir.put(names.back(), jpeg(200, 150));
    }
    return names;
}

// Fills the file system holding `folder` but for `pages` pages, with a file
// named `filler`; removing it frees the room again.
void fillLeaving(const QByteArray &folder, qint64 pages)
{
    const int fd = ::open((folder + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(Page, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    struct stat st;
    ::fstat(fd, &st);
    ASSERT_GE(st.st_size, pages * Page);
    ASSERT_EQ(::ftruncate(fd, st.st_size / Page * Page - pages * Page), 0);
    ::close(fd);
}

bool hasTemporaryFile(const Snapshot &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it.key().contains(".galerix-tmp-"))
            return true;
    }
    return false;
}

class FullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.subdirectory("miniaturas");
        m_mount.emplace(QFile::decodeName(m_dir.at("miniaturas")));
        if (!m_mount->mounted())
            GTEST_SKIP() << m_mount->skipped().toStdString();
        msg::currentLanguage() = msg::Language::English;
    }
    void TearDown() override { msg::currentLanguage() = msg::Language::Spanish; }

    ThumbRun m_dir;
    std::optional<TmpfsMount> m_mount;
};

TEST_F(FullDiskTest, ThumbnailsPlacedStayTheRestFallBackAndTheReasonIsSaidOnce)
{
    pictures(m_dir, 1, "first");
    m_dir.run({"first0.jpg"});
    const QByteArray oldRecord = readBytes(m_dir.at(Record));
    const std::vector<QByteArray> names = pictures(m_dir, 8);
    // Room for the journal and two or three thumbnails, not for eight.
    ASSERT_NO_FATAL_FAILURE(fillLeaving(m_dir.at("miniaturas"), 3));

    PictureWorkRequest request = m_dir.request();
    request.jobs = 1;
    const PictureWorkResult result = ThumbRun::run(request, names);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_TRUE(result.problems[0].name.isEmpty());
    EXPECT_EQ(
        result.problems[0].message,
        QStringLiteral("cannot write in the thumbnail folder '%1': %2; the pictures without a thumbnail are "
                       "linked as they are")
            .arg(QFile::decodeName(m_dir.at("miniaturas")), QString::fromLocal8Bit(std::strerror(ENOSPC))));
    qsizetype placed = 0;
    for (const PictureFacts &facts : result.facts) {
        EXPECT_TRUE(facts.readable); // the facts are there either way
        if (facts.hasThumb) {
            ++placed;
            EXPECT_TRUE(load(readBytes(m_dir.at(facts.thumbLink))).width > 0);
        }
    }
    EXPECT_GE(placed, 1);
    EXPECT_LT(placed, 8);
    EXPECT_EQ(readBytes(m_dir.at(Record)), oldRecord); // no room for a new one: the old one stays
    const Snapshot full = snapshot(m_dir.at("miniaturas"));
    EXPECT_FALSE(hasTemporaryFile(full));

    // With room again, the journal vouches for what was placed, and the rest is made.
    ::unlink(m_dir.at("miniaturas/filler").constData());
    const PictureWorkResult after = ThumbRun::run(request, names);
    EXPECT_TRUE(after.problems.empty());
    const Snapshot now = snapshot(m_dir.at("miniaturas"));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(after.facts[i].hasThumb);
        if (result.facts[i].hasThumb) {
            EXPECT_EQ(now[names[i] + ".jpg"], full[names[i] + ".jpg"]) << names[i].toStdString();
        }
    }
    EXPECT_FALSE(now.contains(".galerix-thumbs.journal"));
    EXPECT_EQ(readBytes(m_dir.at(Record)).count("\nthumb "), 9);
}

TEST_F(FullDiskTest, AFailedWriteLeavesNoTemporaryFileAndTheOldFilesAsTheyWere)
{
    pictures(m_dir, 1);
    m_dir.run({"p0.jpg"});
    const QByteArray oldRecord = readBytes(m_dir.at(Record));
    // A journal that ends near the end of its page, so that a line must cut into the next.
    m_dir.put(Journal, QByteArray(Page - 10, 'j') + '\n');
    ASSERT_NO_FATAL_FAILURE(fillLeaving(m_dir.at("miniaturas"), 0));
    const QString reason
        = QStringLiteral("cannot write in the thumbnail folder '%1': %2")
              .arg(QFile::decodeName(m_dir.at("miniaturas")), QString::fromLocal8Bit(std::strerror(ENOSPC)));

    thumbs::ThumbDirectory directory = thumbs::openThumbDirectory(m_dir.base(), {"miniaturas"}, false);
    const struct
    {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"a thumbnail", [&] { thumbs::NewFile(directory, QByteArray(3 * Page, 't'), false); }},
        {"the record",
         [&] {
             thumbs::writeRecord(directory, thumbs::ThumbRecord{"/fotos", {}});
         }},
        {"a journal line",
         [&] {
             thumbs::FolderLock lock(directory);
             const thumbs::FolderHold hold(lock, std::chrono::seconds(1));
             thumbs::Journal(directory).append(QByteArray(100, 'l') + '\n');
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            ADD_FAILURE() << "written on a full disk";
        } catch (const thumbs::UnwritableFolder &error) {
            EXPECT_EQ(error.message(), reason);
        }
        const Snapshot files = snapshot(m_dir.at("miniaturas"));
        EXPECT_FALSE(hasTemporaryFile(files));
        EXPECT_EQ(readBytes(m_dir.at(Record)), oldRecord);
        EXPECT_EQ(readBytes(m_dir.at(Journal)), QByteArray(Page - 10, 'j') + '\n'); // the cut line taken back
    }
}

TEST(ThumbFolderLockTest, AFolderKeptLockedTooLongIsNotWrittenAndTheRunGoesOn)
{
    ThumbRun dir;
    pictures(dir, 1);
    dir.run({"p0.jpg"});
    dir.put("p1.jpg", jpeg(200, 150));
    const Snapshot before = snapshot(dir.at("miniaturas"));
    const int held = ::open(dir.at("miniaturas/.galerix-thumbs.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // another run, stopped while it held the lock

    PictureWorkRequest request = dir.request();
    request.lockPatience = std::chrono::seconds(2);
    msg::currentLanguage() = msg::Language::English;
    const auto started = std::chrono::steady_clock::now();
    const PictureWorkResult result = ThumbRun::run(request, {"p0.jpg", "p1.jpg"});
    const auto waited = std::chrono::steady_clock::now() - started;
    msg::currentLanguage() = msg::Language::Spanish;
    ::close(held);

    // Waited for once: the thumbnail to make and the record to write give up together.
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(4));
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(
        result.problems[0].message,
        QStringLiteral("the thumbnail folder '%1' is still in use by another run of Galerix after 2 seconds; "
                       "the pictures without a thumbnail are linked as they are")
            .arg(QFile::decodeName(dir.at("miniaturas"))));
    EXPECT_TRUE(result.facts[0].hasThumb); // up to date: only read
    EXPECT_FALSE(result.facts[1].hasThumb);
    EXPECT_TRUE(result.facts[1].readable);
    EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
}

TEST(ThumbFolderLockTest, ARerunWithNothingToWriteNeitherWaitsForTheLockNorSaysSo)
{
    ThumbRun dir;
    pictures(dir, 2);
    dir.run({"p0.jpg", "p1.jpg"});
    const Snapshot before = snapshot(dir.at("miniaturas"));
    const int held = ::open(dir.at("miniaturas/.galerix-thumbs.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    PictureWorkRequest request = dir.request();
    request.lockPatience = std::chrono::seconds(30);
    const auto started = std::chrono::steady_clock::now();
    const PictureWorkResult result = ThumbRun::run(request, {"p0.jpg", "p1.jpg"});
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(held);

    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_TRUE(result.problems.empty());
    EXPECT_TRUE(result.facts[0].hasThumb);
    EXPECT_TRUE(result.facts[1].hasThumb);
    EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
}

// One run starts and ends while another is part way, as a command line may
// while a window works: neither loses the other's thumbnails, and neither
// takes them for foreign.
TEST(ThumbFolderLockTest, ARunThatEndsInsideAnotherKeepsBothRunsThumbnails)
{
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, 6);
    PictureWorkRequest outer = dir.request();
    outer.jobs = 1;
    bool ran = false;
    PictureWorkResult inner;
    outer.progress = [&](qsizetype done, qsizetype) {
        if (ran || done < 2) {
            // Progress comes at most every 100 ms: waiting longer makes it come after every picture.
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            return;
        }
        ran = true;
        inner = dir.run(names);
    };
    const PictureWorkResult result = ThumbRun::run(outer, names);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(inner.problems.empty()) << inner.problems[0].message.toStdString();
    EXPECT_TRUE(result.problems.empty()) << result.problems[0].message.toStdString();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(inner.facts[i].hasThumb);
        EXPECT_TRUE(result.facts[i].hasThumb);
    }

    const Snapshot files = snapshot(dir.at("miniaturas"));
    EXPECT_FALSE(files.contains(".galerix-thumbs.journal"));
    EXPECT_EQ(readBytes(dir.at(Record)).count("\nthumb "), 6);
    const PictureWorkResult third = dir.run(names);
    EXPECT_TRUE(third.problems.empty());
    EXPECT_EQ(snapshot(dir.at("miniaturas")), files);
}

// Once the thread that asked for thumbnails has ended, so has each of its
// workers, down to what a thread lets go of last: a program that ends just
// after leaves nothing held by a thread still ending.
TEST(PictureWorkersTest, WhenTheAskingThreadHasEndedItsWorkersHaveEndedAltogether)
{
    static std::atomic<int> ending{0};
    static std::atomic<bool> looked{false};
    struct LastThing
    {
        LastThing() { ++ending; }
        // Slow to let go, as a thread's own state can be; not past the test's look.
        ~LastThing()
        {
            for (int i = 0; i < 100 && !looked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            --ending;
        }
    };
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, 4);
    PictureWorkRequest request = dir.request();
    request.jobs = 2;
    request.cancelled = [] {
        thread_local LastThing last; // on each worker's thread
        return false;
    };
    PictureWorkResult result;
    std::thread asking([&] { result = ThumbRun::run(request, names); });
    asking.join();
    EXPECT_EQ(ending.load(), 0);
    looked = true;
    EXPECT_TRUE(result.problems.empty());
    EXPECT_TRUE(result.facts[3].hasThumb);
}

class JournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.subdirectory("miniaturas");
        m_directory = thumbs::openThumbDirectory(m_dir.base(), {"miniaturas"}, false);
        m_lock.emplace(m_directory);
    }

    void append(thumbs::Journal &journal, const QByteArray &line)
    {
        const thumbs::FolderHold hold(*m_lock, std::chrono::seconds(1));
        journal.append(line);
    }

    ThumbRun m_dir;
    thumbs::ThumbDirectory m_directory;
    std::optional<thumbs::FolderLock> m_lock;
};

TEST_F(JournalTest, LinesAppendedAfterAnotherRunRemovedTheJournalGoToANewOne)
{
    thumbs::Journal going(m_directory), ending(m_directory);
    append(going, "one\n");
    thumbs::JournalPosition read;
    EXPECT_EQ(thumbs::readJournal(m_directory, read), QByteArray("one\n"));
    {
        const thumbs::FolderHold hold(*m_lock, std::chrono::seconds(1));
        ending.remove(read);
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(m_dir.at(Journal))));
    append(going, "two\n");
    EXPECT_EQ(readBytes(m_dir.at(Journal)), "two\n");

    // A journal with lines past the position is not removed.
    thumbs::JournalPosition early;
    thumbs::readJournal(m_directory, early);
    append(going, "three\n");
    thumbs::JournalPosition later;
    thumbs::readJournal(m_directory, later);
    EXPECT_EQ(thumbs::readJournal(m_directory, early), QByteArray("three\n")); // only what is new
    m_dir.put(Journal, "written over\n");
    {
        const thumbs::FolderHold hold(*m_lock, std::chrono::seconds(1));
        ending.remove(later);
    }
    EXPECT_EQ(readBytes(m_dir.at(Journal)), "written over\n");
    m_dir.put("miniaturas/new", "two\nthree\n"); // made while the old one exists: another inode
    ::rename(m_dir.at("miniaturas/new").constData(), m_dir.at(Journal).constData());
    {
        const thumbs::FolderHold hold(*m_lock, std::chrono::seconds(1));
        ending.remove(later); // another file of the same length
    }
    EXPECT_EQ(readBytes(m_dir.at(Journal)), "two\nthree\n");
}

TEST_F(JournalTest, ALineCutShortByADeathIsNeverCompletedByTheNextOne)
{
    thumbs::Journal journal(m_directory);
    m_dir.put(Journal, "whole\ncut sho");
    thumbs::JournalPosition position;
    EXPECT_EQ(thumbs::readJournal(m_directory, position), QByteArray("whole\n")); // the cut line waits
    append(journal, "next\n");
    const QByteArray text = *thumbs::readJournal(m_directory, position);
    EXPECT_EQ(text.split('\n'), QList<QByteArray>({"cut sho\x18", "next", ""}));
}

} // namespace
