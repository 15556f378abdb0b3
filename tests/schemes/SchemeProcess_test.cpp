// Scheme saves from processes that are killed half-way, and two programs
// creating schemes at the same time.
#include "SchemeFakes.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeManager.h"
#include "schemes/SchemeStore.h"
#include "tests/shared/SqliteIntegrity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

using namespace galerix;
using namespace galerix::test;

namespace {

const QString Home = QStringLiteral("/home/ana/");

// Runs work in a child process: exit code 0 when it returned, 1 when it threw.
pid_t spawn(const std::function<void()> &work)
{
    // The child gets a copy of the whole test process. Everything it does must end inside the
    // branch below, or it would return and run the remaining tests a second time.
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (...) {
            code = 1;
        }
        // Leaves without running destructors or exit handlers inherited from the parent, so the
        // exit code is the only result that gets back.
        _exit(code);
    }
    return pid;
}

// Collects the child and folds both kinds of ending into one number: a normal exit gives its code,
// a signal gives 128 plus the signal number, so SIGKILL (9) gives 137.
int waitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The tag that FakeFields::fill() wrote into every field, or "mixed".
QString tagOf(const StoredScheme &scheme)
{
    // The part before the first colon: "r3-117:0" gives "r3-117". The other values are then
    // checked against this tag.
    const QString tag = scheme.templates.StartBody.section(u':', 0, 0);
    const TemplateSet &t = scheme.templates;
    // In store order, as fill() numbers them.
    const QStringList texts = {t.StartBody,    t.EndBody,         t.StartGroup1, t.StartGroup2, t.EndGroup1,
                               t.EndGroup2,    t.MiddleThumbnail, t.LinkUp,      t.LinkPrev,    t.LinkNext,
                               t.DefTextPairs, t.DefTextNones,    t.DefTextAlbum};
    for (int f = 0; f < texts.size(); ++f) {
        if (texts[f] != QStringLiteral("%1:%2").arg(tag).arg(f))
            return QStringLiteral("mixed");
    }
    // The checks span the Tags, DefText and Options sections, so a save cut off between sections
    // is noticed. The group size is recovered from the tag's last part: "r3-117" gives 117 % 100 =
    // 17, the size the child passed to fill().
    const bool whole = scheme.startPath == QStringLiteral("/base/%1/").arg(tag)
        && scheme.startPath2 == QStringLiteral("/fotos/%1/").arg(tag)
        && t.Group == tag.section(u'-', -1).toInt() % 100
        && t.PageSize == FakeFields::numberOf(u"PageSize", tag);
    return whole ? tag : QStringLiteral("mixed");
}

} // namespace

TEST(SchemeProcesses, AKilledSaveLeavesEverySchemeWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.db");
    {
        // This block closes the database before the first fork, because an SQLite connection must
        // not be carried into a child process.
        Registry registry(path);
        FakeFields fields;
        SchemeStore store(registry, fields, Home);
        fields.fill("start-0", 0);
        store.SaveTags();
        store.SaveTagsInFolder("Fotos");
    }

    // The fixed seed repeats the same delays in every run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    constexpr int Kills = 40;
    // The file is kept between rounds, so each child starts from whatever the previous kill left
    // behind.
    for (int round = 0; round < Kills; ++round) {
        // The child reports each finished save pair; the kill falls at a
        // random moment after the first, wherever the saves then stand.
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        // The parent reads a single byte while the child writes one per save pair. A blocking
        // write would stall the child once the pipe was full, and the kill would then miss the
        // saves.
        fcntl(progress[1], F_SETFL, O_NONBLOCK);
        const pid_t child = spawn([&path, round, &progress] {
            close(progress[0]);
            Registry registry(path);
            FakeFields fields;
            SchemeStore store(registry, fields, Home);
            for (int save = 1;; ++save) {
                fields.fill(QStringLiteral("r%1-%2").arg(round).arg(save), save % 100);
                store.SaveTags();
                store.SaveTagsInFolder("Fotos");
                (void)!write(progress[1], "s", 1);
            }
        });
        // With the parent's copy closed, a child that dies early makes the read below return 0
        // instead of waiting forever.
        close(progress[1]);
        char done = 0;
        EXPECT_EQ(read(progress[0], &done, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        // The child loops without end, so any other code means it stopped by itself before the
        // kill.
        EXPECT_EQ(waitExit(child), 128 + SIGKILL);
        close(progress[0]);

        SCOPED_TRACE(round);
        ASSERT_EQ(integrityOf(path), "ok");
        Registry registry(path);
        const auto defaults = readScheme(registry, QString(), Home);
        const auto fotos = readScheme(registry, "Fotos", Home);
        ASSERT_TRUE(defaults && fotos);
        // The two schemes are saved by separate calls, so a kill between them may leave different
        // tags. Each one only has to be whole in itself.
        ASSERT_NE(tagOf(*defaults), "mixed");
        ASSERT_NE(tagOf(*fotos), "mixed");
        EXPECT_NE(tagOf(*fotos), "start-0") << "the child never saved";
        EXPECT_EQ(registry.values(layout::schemeKey(u"Fotos") + "\\Tags").size(), savedTagsCount());
    }
}

TEST(SchemeProcesses, TwoProgramsCreatingSchemesNeverShareAListNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.db");
    constexpr int PerProgram = 15;

    const auto program = [&path](const QString &prefix) {
        // The prefix is captured by value because this inner function outlives the call that makes
        // it; the path lives until the end of the test.
        return [&path, prefix] {
            Registry registry(path);
            FakeFields fields;
            FakeCombo combo;
            FakeDialogs dialogs;
            SchemeManager manager(registry, fields, combo, dialogs, Home);
            manager.LoadTags();
            for (int i = 0; i < PerProgram; ++i) {
                // A refusal becomes an exception, which spawn() turns into exit code 1.
                if (!manager.CreateTagFolder(QStringLiteral("%1 %2").arg(prefix).arg(i)))
                    throw Error("refused");
            }
        };
    };
    const pid_t first = spawn(program("uno"));
    // Started before the first is waited for, so that both can create schemes at the same time.
    const pid_t second = spawn(program("dos"));
    EXPECT_EQ(waitExit(first), 0);
    EXPECT_EQ(waitExit(second), 0);

    Registry registry(path);
    const SchemeListing listing = readSchemeListing(registry);
    ASSERT_EQ(listing.entries.size(), 2 * PerProgram);
    QSet<QString> names;
    for (int i = 0; i < listing.entries.size(); ++i) {
        // The numbers must run from 1 to 30 without a gap. Had both programs taken the same
        // number, one entry would have replaced the other and the count would fall short.
        EXPECT_EQ(listing.entries[i].number, QString::number(i + 1));
        names.insert(listing.entries[i].name);
        EXPECT_TRUE(registry.keyExists(layout::schemeKey(listing.entries[i].name)));
    }
    EXPECT_EQ(names.size(), 2 * PerProgram);
}
