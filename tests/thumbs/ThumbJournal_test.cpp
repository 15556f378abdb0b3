#include "ThumbFixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

using namespace galerix;
using namespace galerix::test;

namespace {

// Runs over `names` in a process of its own that dies once `after` pictures
// are done, before it writes the record.
void dieAfter(const ThumbRun &dir, int after, const std::vector<QByteArray> &names, QByteArray examined = {})
{
    std::vector<QByteArray> args
        = {DYING_RUN, dir.base(), examined.isEmpty() ? dir.base() : examined, QByteArray::number(after)};
    args.insert(args.end(), names.begin(), names.end());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, DYING_RUN, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), DYING_RUN_STATUS) << "the run ended before it was to die";
}

std::vector<QByteArray> pictures(const ThumbRun &dir, int count)
{
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("p" + QByteArray::number(i) + ".jpg");
        dir.put(names.back(), jpeg(200, 150));
    }
    return names;
}

const QByteArray Record = "miniaturas/.galerix-thumbs", Journal = "miniaturas/.galerix-thumbs.journal";

TEST(ThumbJournalTest, ARunThatDiedPartWayLeavesNoThumbnailUnknown)
{
    ThumbRun dir;
    std::vector<QByteArray> names = pictures(dir, 6);
    dir.run({"p0.jpg"}); // an earlier run's record
    ASSERT_NO_FATAL_FAILURE(dieAfter(dir, 3, names)); // p0 was up to date, p1 and p2 were made
    const Snapshot died = snapshot(dir.at("miniaturas"));
    ASSERT_EQ(died.keys(),
              QList<QByteArray>({".galerix-thumbs", ".galerix-thumbs.journal", ".galerix-thumbs.lock",
                                 "p0.jpg.jpg", "p1.jpg.jpg", "p2.jpg.jpg"}));
    EXPECT_FALSE(readBytes(dir.at(Record)).contains("p1.jpg"));

    // A picture gone since: its thumbnail, known from the journal alone, is still ours to remove.
    ::unlink(dir.at("p2.jpg").constData());
    names.erase(names.begin() + 2);
    const PictureWorkResult result = dir.run(names);
    EXPECT_TRUE(result.problems.empty());
    for (const PictureFacts &facts : result.facts)
        EXPECT_TRUE(facts.hasThumb) << facts.thumbLink.toStdString();
    const Snapshot after = snapshot(dir.at("miniaturas"));
    EXPECT_EQ(after.keys(),
              QList<QByteArray>({".galerix-thumbs", ".galerix-thumbs.lock", "p0.jpg.jpg", "p1.jpg.jpg",
                                 "p3.jpg.jpg", "p4.jpg.jpg", "p5.jpg.jpg"}));
    EXPECT_EQ(after["p0.jpg.jpg"], died["p0.jpg.jpg"]);
    EXPECT_EQ(after["p1.jpg.jpg"], died["p1.jpg.jpg"]); // not made again
    const QByteArray record = readBytes(dir.at(Record));
    EXPECT_TRUE(record.contains("p1.jpg.jpg p1.jpg"));
    EXPECT_FALSE(record.contains("p2.jpg"));

    // All of it is in the record now: the next run writes nothing at all.
    dir.run(names);
    EXPECT_EQ(snapshot(dir.at("miniaturas")), after);
}

// A run that died since the look ahead made a thumbnail again and journalled
// it: the rerun reads the journal, and what was found before of that
// thumbnail no longer counts.
TEST(ThumbJournalTest, AJournalLeftSinceTheLookAheadOutweighsWhatItFound)
{
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, 2);
    dir.run(names);
    const PictureWorkRequest ahead = dir.lookedAtRequest();
    dir.put("p0.jpg", jpeg(120, 90)); // changed: its thumbnail is made again
    ASSERT_NO_FATAL_FAILURE(dieAfter(dir, 2, names));
    const Snapshot died = snapshot(dir.at("miniaturas"));
    ASSERT_TRUE(died.contains(".galerix-thumbs.journal"));

    const PictureWorkResult result = ThumbRun::run(ahead, names);
    EXPECT_TRUE(result.problems.empty());
    for (const PictureFacts &facts : result.facts)
        EXPECT_TRUE(facts.hasThumb);
    EXPECT_EQ(snapshot(dir.at("miniaturas"))["p0.jpg.jpg"], died["p0.jpg.jpg"]) << "made again";
}

// Every thumbnail up to date, and yet the record is not as it should be:
// the rerun that finds nothing to make still puts it in order.
TEST(ThumbJournalTest, ARerunWithNothingToMakeStillSettlesTheRecord)
{
    const struct
    {
        const char *what;
        std::function<void(const ThumbRun &, const std::vector<QByteArray> &)> leave;
    } cases[] = {
        {"a run died once it had made them all",
         [](const ThumbRun &dir, const std::vector<QByteArray> &names) {
             dir.run({"p0.jpg"}); // an earlier run's record, which the journal adds to
             dieAfter(dir, 3, names);
         }},
        {"the record holds a line naming no single name",
         [](const ThumbRun &dir, const std::vector<QByteArray> &names) {
             dir.run(names);
             const QByteArray line = "thumb ..%2Fx.jpg gone.jpg 1 2 3 200 1 2 3 4 20 20 20 20 -\n";
             dir.put(Record, readBytes(dir.at(Record)) + line);
         }},
        {"the record names a picture gone since",
         [](const ThumbRun &dir, const std::vector<QByteArray> &names) {
             dir.put("gone.jpg", jpeg(20, 20));
             std::vector<QByteArray> more = names;
             more.push_back("gone.jpg");
             dir.run(more);
             ::unlink(dir.at("gone.jpg").constData());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ThumbRun dir;
        const std::vector<QByteArray> names = pictures(dir, 3);
        ASSERT_NO_FATAL_FAILURE(c.leave(dir, names));
        const Snapshot before = snapshot(dir.at("miniaturas"));
        const PictureWorkResult result = dir.run(names);
        for (const PictureFacts &facts : result.facts)
            EXPECT_TRUE(facts.hasThumb);
        const Snapshot after = snapshot(dir.at("miniaturas"));
        for (const QByteArray &name : names)
            EXPECT_EQ(after[name + ".jpg"], before[name + ".jpg"]) << "made again: " << name.toStdString();
        EXPECT_EQ(after.keys(),
                  QList<QByteArray>(
                      {".galerix-thumbs", ".galerix-thumbs.lock", "p0.jpg.jpg", "p1.jpg.jpg", "p2.jpg.jpg"}));
        const QByteArray record = readBytes(dir.at(Record));
        for (const QByteArray &name : names)
            EXPECT_TRUE(record.contains(name + ".jpg " + name + ' '));
        EXPECT_FALSE(record.contains("gone.jpg"));

        dir.run(names); // settled: the next run writes nothing at all
        EXPECT_EQ(snapshot(dir.at("miniaturas")), after);
    }
}

// Records are written one line a picture, in the order of the names; one
// put together otherwise still serves, the last line of a picture counting.
TEST(ThumbJournalTest, ARecordInAnotherOrderOrNamingAPictureTwiceStillServes)
{
    const struct
    {
        const char *what;
        std::function<QList<QByteArray>(QList<QByteArray>)> reorder;
    } cases[] = {
        {"the lines in reverse order",
         [](QList<QByteArray> lines) {
             std::reverse(lines.begin(), lines.end());
             return lines;
         }},
        {"a stale line before the right one",
         [](QList<QByteArray> lines) {
             QList<QByteArray> stale = lines[1].split(' ');
             stale[5] = "1"; // made for another thumbnail size
             lines.insert(1, stale.join(' '));
             return lines;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ThumbRun dir;
        const std::vector<QByteArray> names = pictures(dir, 3);
        dir.run(names);
        QList<QByteArray> lines = readBytes(dir.at(Record)).split('\n');
        lines.removeLast(); // after the last newline
        const QList<QByteArray> head = lines.mid(0, 2);
        QByteArray text = head.join('\n') + '\n';
        for (const QByteArray &line : c.reorder(lines.mid(2)))
            text += line + '\n';
        dir.put(Record, text);
        const Snapshot before = snapshot(dir.at("miniaturas"));

        const PictureWorkResult result = dir.run(names);
        EXPECT_TRUE(result.problems.empty());
        for (const PictureFacts &facts : result.facts)
            EXPECT_TRUE(facts.hasThumb);
        const Snapshot after = snapshot(dir.at("miniaturas"));
        for (const QByteArray &name : names)
            EXPECT_EQ(after[name + ".jpg"], before[name + ".jpg"]) << "made again: " << name.toStdString();
    }
}

// The journal lines of p0 and p1 (made by a run that died), p1's then
// spoilt: p1's thumbnail is foreign, as if no journal had been kept.
TEST(ThumbJournalTest, ALineVouchesOnlyWhenWholeAndForTheVeryFileItNames)
{
    const auto lastLineStart
        = [](const QByteArray &text) { return text.lastIndexOf('\n', text.size() - 2) + 1; };
    const struct
    {
        const char *what;
        std::function<void(const ThumbRun &)> spoil;
    } cases[] = {
        {"the last line lost its end",
         [](const ThumbRun &dir) { dir.put(Journal, readBytes(dir.at(Journal)).chopped(1)); }},
        {"the last line was cut in the middle",
         [&](const ThumbRun &dir) {
             const QByteArray text = readBytes(dir.at(Journal));
             const qsizetype start = lastLineStart(text);
             dir.put(Journal, text.first(start + (text.size() - start) / 2));
         }},
        {"a file was put at the thumbnail's place",
         [](const ThumbRun &dir) {
             ::unlink(dir.at("miniaturas/p1.jpg.jpg").constData());
             dir.put("miniaturas/p1.jpg.jpg", "the user's own file");
         }},
        {"the thumbnail was written over",
         [](const ThumbRun &dir) { dir.put("miniaturas/p1.jpg.jpg", "mine"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ThumbRun dir;
        const std::vector<QByteArray> names = pictures(dir, 3);
        ASSERT_NO_FATAL_FAILURE(dieAfter(dir, 2, names));
        ASSERT_EQ(readBytes(dir.at(Journal)).count('\n'), 2);
        c.spoil(dir);
        const QByteArray spoilt = readBytes(dir.at("miniaturas/p1.jpg.jpg"));
        const Snapshot before = snapshot(dir.at("miniaturas"));

        msg::currentLanguage() = msg::Language::English;
        const PictureWorkResult result = dir.run(names);
        msg::currentLanguage() = msg::Language::Spanish;
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].name, "p1.jpg");
        EXPECT_EQ(result.problems[0].message,
                  "'miniaturas/p1.jpg.jpg' was not written by Galerix; it is left as "
                  "it is and the page uses the picture itself");
        EXPECT_TRUE(result.facts[0].hasThumb);
        EXPECT_FALSE(result.facts[1].hasThumb);
        EXPECT_TRUE(result.facts[2].hasThumb);
        const Snapshot after = snapshot(dir.at("miniaturas"));
        EXPECT_EQ(after["p0.jpg.jpg"], before["p0.jpg.jpg"]);
        EXPECT_EQ(after["p1.jpg.jpg"], before["p1.jpg.jpg"]);
        EXPECT_EQ(readBytes(dir.at("miniaturas/p1.jpg.jpg")), spoilt);
        EXPECT_FALSE(after.contains(".galerix-thumbs.journal"));
        EXPECT_FALSE(readBytes(dir.at(Record)).contains("p1.jpg"));
    }
}

TEST(ThumbJournalTest, LinesOfAnotherDirectoryVouchForNothing)
{
    ThumbRun dir;
    dir.subdirectory("a");
    dir.subdirectory("b");
    dir.put("a/x.jpg", jpeg(20, 20));
    dir.put("b/x.jpg", jpeg(20, 20));
    ASSERT_NO_FATAL_FAILURE(dieAfter(dir, 1, {"x.jpg"}, dir.base() + "/a"));
    // Before any record was written, a's thumbnails came to stand where b's go.
    ::mkdir(dir.at("miniaturas/b").constData(), 0755);
    for (const char *name : {"x.jpg.jpg", ".galerix-thumbs.journal"})
        ::rename(dir.at("miniaturas/a/" + QByteArray(name)).constData(),
                 dir.at("miniaturas/b/" + QByteArray(name)).constData());
    const QByteArray thumb = readBytes(dir.at("miniaturas/b/x.jpg.jpg"));

    const PictureWorkResult result = ThumbRun::run(dir.request(dir.base() + "/b"), {"x.jpg"});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_FALSE(result.facts[0].hasThumb);
    EXPECT_EQ(readBytes(dir.at("miniaturas/b/x.jpg.jpg")), thumb);
}

} // namespace
