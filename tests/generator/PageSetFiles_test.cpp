// Writing the pages of a set: the record of what was written, pages of the
// user's or of no one's refused, planted links, a full disk, runs that die
// and runs side by side.
#include "generator/PageSetFiles.h"

#include "platform/base/DirectoryFiles.h"
#include "platform/base/Error.h"
#include "platform/base/Language.h"
#include "tests/shared/FailingWrites.h"
#include "tests/shared/OtherUser.h"
#include "tests/shared/TmpfsMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace galerix {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Paths = std::vector<QByteArray>;

const Paths Set
    = {"index.html", "index-2.html", "2024/index.html", "2024/viaje/index.html", "2024/viaje/index-2.html"};
const QByteArray Record = ".galerix-pages.index.html";
const QByteArray Journal = ".galerix-pages-journal.index.html";

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every entry below a folder: a file's bytes, a link's target, a folder's mark.
using Snapshot = QMap<QByteArray, QByteArray>;

Snapshot snapshot(const QByteArray &root)
{
    Snapshot files;
    QDirIterator it(QFile::decodeName(root),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QByteArray name = QFile::encodeName(info.filePath()).sliced(root.size() + 1);
        if (info.isSymLink())
            files.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            files.insert(name, "<dir>");
        else {
            QFile file(info.filePath());
            files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
        }
    }
    return files;
}

bool hasTemporaryFile(const Snapshot &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it.key().contains(".galerix-tmp-") || it.key().endsWith(".tmp"))
            return true;
    }
    return false;
}

FileStamp stampOfPath(const QByteArray &path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.toStdString();
    return stampOf(st);
}

QByteArray recordLine(const QByteArray &path, const FileStamp &stamp)
{
    return "page " + path.toPercentEncoding("/") + ' ' + QByteArray::number(stamp.device) + ' '
        + QByteArray::number(stamp.inode) + ' ' + QByteArray::number(stamp.size) + ' '
        + QByteArray::number(stamp.changedNs) + '\n';
}

class PageSetFilesTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        msg::currentLanguage() = msg::Language::English;
    }
    void TearDown() override { msg::currentLanguage() = msg::Language::Spanish; }

    virtual QByteArray folder() const { return QFile::encodeName(m_dir.path()); }
    QByteArray at(const QByteArray &path) const { return folder() + '/' + path; }

    void put(const QByteArray &path, const QByteArray &bytes) const
    {
        QFile file(QFile::decodeName(at(path)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray read(const QByteArray &path) const
    {
        QFile file(QFile::decodeName(at(path)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool exists(const QByteArray &path) const
    {
        struct stat st;
        return ::lstat(at(path).constData(), &st) == 0;
    }

    static QByteArray page(const QByteArray &path, const QByteArray &version)
    {
        return "<p>" + path + ' ' + version + "</p>\r\n";
    }

    // A whole run: every page of `paths` as page(path, version). Gives what prepare() said it replaces.
    Paths run(const Paths &paths, const QByteArray &version, bool userChoseFirst = false,
              const QByteArray &first = "index.html") const
    {
        PageSetFiles files(folder(), first, paths, userChoseFirst);
        const Paths replaced = files.prepare();
        for (size_t i = 0; i < paths.size(); ++i)
            files.write(int(i), page(paths[i], version));
        files.finish();
        return replaced;
    }

    // The version of page(path, version) that stands at `path`.
    QByteArray versionAt(const QByteArray &path) const
    {
        const QByteArray text = read(path);
        const qsizetype start = path.size() + 4;
        return text.mid(start, text.indexOf("</p>") - start);
    }

    // The message a run refuses with, prepare() and all; empty when it is written.
    QString refusal(const Paths &paths, bool userChoseFirst = false) const
    {
        try {
            run(paths, "refused?", userChoseFirst);
        } catch (const Error &error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(PageSetFilesTest, AFreshSetIsWrittenWithItsFoldersAndARecordOfEveryPage)
{
    EXPECT_THAT(run(Set, "v1"), IsEmpty());

    for (const QByteArray &path : Set)
        EXPECT_EQ(read(path), page(path, "v1")) << path.toStdString();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const QByteArray &dir : {QByteArray("2024"), QByteArray("2024/viaje")}) {
        struct stat st;
        ASSERT_EQ(::lstat(at(dir).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask) << dir.toStdString();
    }
    const QList<QByteArray> record = read(Record).split('\n');
    ASSERT_EQ(record.size(), 2 + 5 + 1);
    EXPECT_EQ(record[0], "galerix-pages 1");
    EXPECT_EQ(record[1], "first index.html");
    for (const QByteArray &path : Set)
        EXPECT_TRUE(record.contains(recordLine(path, stampOfPath(at(path))).chopped(1)))
            << path.toStdString();
    const Snapshot files = snapshot(folder());
    EXPECT_FALSE(hasTemporaryFile(files));
    EXPECT_FALSE(files.contains(Journal));
    EXPECT_TRUE(files.contains(PageSetLockName));
}

TEST_F(PageSetFilesTest, ARerunReplacesItsOwnPagesAndSaysWhichBeforeWriting)
{
    run(Set, "v1");
    const Paths smaller
        = {"index.html", "2024/index.html", "2024/viaje/index.html", "2024/viaje/index-3.html"};
    EXPECT_THAT(run(smaller, "v2"), ElementsAre("index.html", "2024/index.html", "2024/viaje/index.html"));
    for (const QByteArray &path : smaller)
        EXPECT_EQ(read(path), page(path, "v2")) << path.toStdString();
    // And once more: the record names the second run's files.
    EXPECT_THAT(run(smaller, "v3"), ElementsAreArray(smaller));
}

// A rerun over unchanged albums writes nothing; a changed page is replaced,
// and a page left as it was stays ours for the run after.
TEST_F(PageSetFilesTest, AnUnchangedPageIsLeftAsItIs)
{
    for (const bool userChoseFirst : {false, true}) {
        run(Set, "v1", userChoseFirst);
        std::vector<struct stat> before(Set.size());
        for (size_t i = 0; i < Set.size(); ++i)
            ASSERT_EQ(::lstat(at(Set[i]).constData(), &before[i]), 0);
        EXPECT_THAT(run(Set, "v1", userChoseFirst), ElementsAreArray(Set));
        for (size_t i = 0; i < Set.size(); ++i) {
            struct stat after;
            ASSERT_EQ(::lstat(at(Set[i]).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before[i].st_ino) << Set[i].toStdString();
            EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << Set[i].toStdString();
        }
        EXPECT_THAT(run(Set, "v2", userChoseFirst), ElementsAreArray(Set));
        for (const QByteArray &path : Set)
            EXPECT_EQ(versionAt(path), "v2") << path.toStdString();
    }
}

TEST_F(PageSetFilesTest, APageNoLongerInTheSetIsRemovedOnlyWhileItIsStillTheFileWritten)
{
    const struct
    {
        const char *name;
        std::function<void(const QByteArray &path)> touch; // what the user does to the stale page
        bool kept;
    } cases[] = {
        {"untouched", [](const QByteArray &) {}, false},
        {"written into",
         [&](const QByteArray &path) {
             QFile file(QFile::decodeName(at(path)));
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("<!-- mine -->");
         },
         true},
        {"replaced by a file of the user's",
         [&](const QByteArray &path) {
             ASSERT_EQ(::unlink(at(path).constData()), 0);
             put(path, "the user's own page");
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path()));
        run(Set, "v1");
        const QByteArray stale = "2024/viaje/index-2.html";
        c.touch(stale);
        const QByteArray before = read(stale);
        const Paths shorter(Set.begin(), Set.end() - 1);

        run(shorter, "v2");

        EXPECT_FALSE(read(Record).contains("viaje/index-2.html"));
        if (c.kept) {
            EXPECT_EQ(read(stale), before);
            // No longer ours: a set that takes that path again is refused.
            EXPECT_EQ(
                refusal(Set),
                QStringLiteral("the file '%1' was not written by Galerix; the set of pages is not written")
                    .arg(QFile::decodeName(at(stale))));
        } else {
            EXPECT_FALSE(exists(stale));
            EXPECT_TRUE(exists("2024/viaje")); // folders stay
        }
    }
}

struct Refusal
{
    const char *name;
    bool firstRun; // the set written once before
    std::function<void(PageSetFilesTest &, const QByteArray &outside)> plant;
    const char *message; // %1 the folder
    const char *path; // what it names, below the folder
};

class PageSetFilesRefusal : public PageSetFilesTest, public ::testing::WithParamInterface<Refusal>
{
};

const char *const Foreign = "the file '%1/%2' was not written by Galerix; the set of pages is not written";
const char *const Linked = "'%1/%2' is a symbolic link; the set of pages is not written through links";

TEST_P(PageSetFilesRefusal, StopsTheRunBeforeAnythingIsWrittenNamingTheFile)
{
    QTemporaryDir outside;
    const QByteArray victim = QFile::encodeName(outside.filePath(QStringLiteral("victim.html")));
    {
        QFile file(QFile::decodeName(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    if (GetParam().firstRun)
        run(Set, "v1");
    GetParam().plant(*this, victim);
    Snapshot before = snapshot(folder());
    before.remove(PageSetLockName);

    const QString message = refusal(Set);

    EXPECT_EQ(message,
              QString::fromUtf8(GetParam().message).arg(m_dir.path(), QString::fromUtf8(GetParam().path)));
    Snapshot after = snapshot(folder());
    after.remove(PageSetLockName); // the lock is the one file a refused run leaves
    EXPECT_EQ(after, before);
    EXPECT_EQ(snapshot(QFile::encodeName(outside.path())), (Snapshot{{"victim.html", "keep me"}}));
}

void link(const QByteArray &target, const QByteArray &path)
{
    ASSERT_EQ(::symlink(target.constData(), path.constData()), 0) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetFilesRefusal,
    ::testing::Values(
        Refusal{
            "ForeignSecondPage", false,
            [](PageSetFilesTest &t, const QByteArray &) { t.put("index-2.html", "a page of the user's"); },
            Foreign, "index-2.html"},
        Refusal{"ForeignFirstPageNotChosen", false,
                [](PageSetFilesTest &t, const QByteArray &) { t.put("index.html", "the user's home page"); },
                Foreign, "index.html"},
        Refusal{"OwnPageChangedByTheUser", true,
                [](PageSetFilesTest &t, const QByteArray &) {
                    auto &r = t;
                    QFile file(QFile::decodeName(r.at("2024/viaje/index.html")));
                    ASSERT_TRUE(file.open(QIODevice::Append));
                    file.write("<!-- edited -->");
                },
                Foreign, "2024/viaje/index.html"},
        Refusal{"LinkAsAlbumFolder", false,
                [](PageSetFilesTest &t, const QByteArray &outside) {
                    link(QFileInfo(QFile::decodeName(outside)).path().toUtf8(), t.at("2024"));
                },
                Linked, "2024"},
        Refusal{"LinkAsAlbumFolderAfterARun", true,
                [](PageSetFilesTest &t, const QByteArray &outside) {
                    auto &r = t;
                    ASSERT_TRUE(QDir(QFile::decodeName(r.at("2024/viaje"))).removeRecursively());
                    link(QFileInfo(QFile::decodeName(outside)).path().toUtf8(), r.at("2024/viaje"));
                },
                Linked, "2024/viaje"},
        Refusal{"LinkAsPage", false,
                [](PageSetFilesTest &t, const QByteArray &outside) {
                    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(t.at("2024"))));
                    link(outside, t.at("2024/index.html"));
                },
                Linked, "2024/index.html"},
        Refusal{"FileWhereAnAlbumFolderMustBe", false,
                [](PageSetFilesTest &t, const QByteArray &) { t.put("2024", "not a folder"); },
                "'%1/%2' exists and is not a directory; the set of pages is not written", "2024"},
        Refusal{"LinkAsTheRecord", true,
                [](PageSetFilesTest &t, const QByteArray &outside) {
                    auto &r = t;
                    ASSERT_EQ(::unlink(r.at(Record).constData()), 0);
                    link(outside, r.at(Record));
                },
                Linked, ".galerix-pages.index.html"},
        Refusal{"DamagedRecord", true,
                [](PageSetFilesTest &t, const QByteArray &) {
                    auto &r = t;
                    ASSERT_EQ(::truncate(r.at(Record).constData(), 40), 0); // cut short
                },
                "the record of pages '%1/%2' is damaged or not a file; the set of pages is not written",
                ".galerix-pages.index.html"},
        Refusal{"RecordOfAnotherFirstPage", true,
                [](PageSetFilesTest &t, const QByteArray &) {
                    auto &r = t;
                    QByteArray text = r.read(Record);
                    text.replace("first index.html", "first otra.html");
                    ASSERT_EQ(::unlink(r.at(Record).constData()), 0);
                    r.put(Record, text);
                },
                "the record of pages '%1/%2' is damaged or not a file; the set of pages is not written",
                ".galerix-pages.index.html"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageSetFilesTest, RefusalsSpeakSpanishInTheWindows)
{
    msg::currentLanguage() = msg::Language::Spanish;
    put("index-2.html", "mía");
    EXPECT_EQ(refusal(Set),
              QStringLiteral("El archivo «%1/index-2.html» no lo escribió Galerix; el conjunto de "
                             "páginas no se escribe.")
                  .arg(m_dir.path()));
}

TEST_F(PageSetFilesTest, AFirstPageTheUserChoseIsReplacedAsASaveReplacesIt)
{
    put("index.html", "the user's home page");
    ASSERT_EQ(::chmod(at("index.html").constData(), 0600), 0);

    EXPECT_THAT(run(Set, "v1", true), ElementsAre("index.html"));

    EXPECT_EQ(read("index.html"), page("index.html", "v1"));
    struct stat st;
    ASSERT_EQ(::lstat(at("index.html").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // its permissions, as a save keeps them
    // Written, it is ours: a run the user did not choose it for replaces it too.
    EXPECT_THAT(run(Set, "v2"), ElementsAreArray(Set));
    EXPECT_FALSE(hasTemporaryFile(snapshot(folder())));
}

// The other pages and the record would go beside the link, not beside what
// it leads to: a set is never written through one, even one the user chose.
TEST_F(PageSetFilesTest, AFirstPageTheUserChoseThatIsALinkIsRefusedAndNothingIsWritten)
{
    QTemporaryDir elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.filePath(QStringLiteral("portada.html")));
    for (const bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "to a file" : "to nothing yet");
        if (targetExists) {
            QFile file(QFile::decodeName(target));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's cover");
        }
        ASSERT_TRUE(QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path()));
        link(target, at("index.html"));

        EXPECT_EQ(refusal(Set, true),
                  QString::fromUtf8(Linked).arg(m_dir.path(), QStringLiteral("index.html")));

        Snapshot left = snapshot(folder());
        left.remove(PageSetLockName);
        EXPECT_EQ(left, (Snapshot{{"index.html", "-> " + target}}));
        EXPECT_EQ(snapshot(QFile::encodeName(elsewhere.path())),
                  (targetExists ? Snapshot{{"portada.html", "the user's cover"}} : Snapshot{}));
    }
}

TEST_F(PageSetFilesTest, ACraftedRecordIsNeverActedOnOutsideTheFolder)
{
    // Files outside the folder, named by a crafted record with their exact stamps.
    QTemporaryDir outside;
    const QByteArray inside = folder();
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
    const QByteArray victim = QFile::encodeName(outside.filePath(QStringLiteral("victim.html")));
    {
        QFile file(QFile::decodeName(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const FileStamp stamp = stampOfPath(victim);
    const QByteArray up = QDir(m_dir.path()).relativeFilePath(QFile::decodeName(victim)).toUtf8();
    QByteArray text = "galerix-pages 1\nfirst index.html\n";
    for (const QByteArray &path : {up, "sub/../" + up, victim, QByteArray("sub/\0/x.html", 12)})
        text += recordLine(path, stamp);
    text += "page a%2F..%2F..%2Fvictim.html 1 2 3 4\n";
    put(Record, text);

    run({"index.html"}, "v1");

    EXPECT_EQ(snapshot(QFile::encodeName(outside.path())), (Snapshot{{"victim.html", "keep me"}}));
    const QList<QByteArray> record = read(Record).split('\n');
    EXPECT_EQ(record.size(), 4);
    EXPECT_TRUE(record[2].startsWith("page index.html "));
    EXPECT_TRUE(exists("sub"));
}

// A record of the user's own, edited by hand or copied from elsewhere, may
// name anything with its exact stamp. Only the pages this set could have
// written, in its own folders, are ever removed.
TEST_F(PageSetFilesTest, ARecordNamesOnlyPagesOfTheSetInItsOwnFoldersForRemoval)
{
    run(Set, "v1");
    put("notes.txt", "my notes");
    put("realdir/r.txt", "real");
    put("realdir/index-2.html", "a page of another site");
    put("2024/viaje/index-3.html.txt", "not a page name either");
    put("2024/index-02.html", "nor this");
    ASSERT_EQ(::link(at("notes.txt").constData(), at("2024/index-3.html").constData()), 0);
    const QByteArray named[] = {"notes.txt",
                                "realdir/r.txt",
                                "realdir/index-2.html",
                                "2024/index-02.html",
                                "2024/viaje/index-3.html.txt",
                                "2024/index-3.html"};
    QByteArray text = read(Record);
    for (const QByteArray &path : named)
        text += recordLine(path, stampOfPath(at(path)));
    ASSERT_EQ(::unlink(at(Record).constData()), 0);
    put(Record, text);

    run({"index.html", "2024/index.html"}, "v2");

    EXPECT_EQ(read("notes.txt"), "my notes");
    EXPECT_EQ(read("realdir/r.txt"), "real");
    EXPECT_EQ(read("realdir/index-2.html"), "a page of another site");
    EXPECT_EQ(read("2024/index-02.html"), "nor this");
    EXPECT_EQ(read("2024/viaje/index-3.html.txt"), "not a page name either");
    // A page name in one of the set's folders is the set's own: only the link goes.
    EXPECT_FALSE(exists("2024/index-3.html"));
    // Pages of a folder the set no longer has stay where they are.
    EXPECT_EQ(read("2024/viaje/index.html"), page("2024/viaje/index.html", "v1"));
    EXPECT_FALSE(exists("index-2.html"));
    const QByteArray record = read(Record);
    for (const char *gone : {"notes.txt", "realdir/r.txt", "index-02", "index-3.html"})
        EXPECT_FALSE(record.contains(gone)) << gone;
    EXPECT_TRUE(record.contains("page 2024/viaje/index.html "));
}

// In a folder shared with the sticky bit, another user may leave a record,
// a journal or a lock under our names, naming a file of ours with its exact
// stamp: none of them is ever trusted, and the set is not written there.
TEST_F(PageSetFilesTest, ALockRecordOrJournalOfAnotherUserStopsTheRunAndRemovesNothing)
{
    const struct
    {
        const char *name;
        QByteArray planted;
        bool naming; // holds a line naming the user's file
    } cases[] = {
        {"record", Record, true},
        {"journal", Journal, true},
        {"lock", PageSetLockName, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path()));
        ASSERT_EQ(::chmod(folder().constData(), 01777), 0);
        put("index-2.html", "a page the user made by hand");
        const QByteArray line = recordLine("index-2.html", stampOfPath(at("index-2.html")));
        put(c.planted,
            !c.naming                 ? QByteArray()
                : c.planted == Record ? "galerix-pages 1\nfirst index.html\n" + line
                                      : line);
        if (const QString skipped = test::giveToAnotherUser(at(c.planted)); !skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        const Snapshot before = snapshot(folder());

        EXPECT_EQ(refusal({"index.html"}),
                  QStringLiteral("'%1/%2' belongs to another user; the set of pages is not written (have "
                                 "it removed, or choose another directory)")
                      .arg(m_dir.path(), QString::fromUtf8(c.planted)));

        EXPECT_EQ(snapshot(folder()), before);
    }
}

// The thumbnail folder is the thumbnail run's alone: a set whose pages would
// go into it is refused before anything is written, whatever way the first
// page's place or the base directory is spelled.
TEST_F(PageSetFilesTest, NoPageGoesIntoTheThumbnailFolderHoweverEitherIsSpelled)
{
    const QByteArray base = folder();
    const QByteArray thumbs = base + "/miniaturas";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(thumbs + "/viaje")));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(base + "/otro")));
    link(base, base + "/enlace-base");
    link(thumbs, base + "/enlace-miniaturas");
    const struct
    {
        const char *name;
        QByteArray firstFolder;
        Paths paths;
        QByteArray keptOut;
        const char *named; // the page the refusal names, below the first folder; null: written
    } cases[] = {
        {"first page in it", thumbs, {"index.html"}, thumbs, "index.html"},
        {"spelled with a dot", base + "/./miniaturas", {"index.html"}, thumbs, "index.html"},
        {"through a link to it", base + "/enlace-miniaturas", {"index.html"}, thumbs, "index.html"},
        {"below it", thumbs + "/viaje", {"index.html"}, thumbs, "index.html"},
        {"base through a link", thumbs, {"index.html"}, base + "/enlace-base/miniaturas", "index.html"},
        {"an album folder that is it",
         base,
         {"index.html", "miniaturas/index.html"},
         thumbs,
         "miniaturas/index.html"},
        {"an album folder below it",
         base + "/enlace-base",
         {"index.html", "miniaturas/viaje/index.html"},
         thumbs,
         "miniaturas/viaje/index.html"},
        {"an album folder where it is still to be made",
         base,
         {"index.html", "mini2/index.html"},
         base + "/mini2",
         "mini2/index.html"},
        {"beside it", base, Set, thumbs, nullptr},
        {"a folder of the same name elsewhere",
         base + "/otro",
         {"index.html", "miniaturas/index.html"},
         thumbs,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot(base);
        QString message;
        try {
            PageSetFiles files(c.firstFolder, "index.html", c.paths, true);
            files.keepOutOf(c.keptOut);
            files.prepare();
            for (size_t i = 0; i < c.paths.size(); ++i)
                files.write(int(i), page(c.paths[i], "v1"));
            files.finish();
        } catch (const Error &error) {
            message = error.message();
        }
        if (!c.named) {
            EXPECT_EQ(message, QString());
            continue;
        }
        EXPECT_EQ(message,
                  QStringLiteral("the page '%1/%2' would lie inside the thumbnail folder '%3'; choose "
                                 "another place for the first page or another thumbnail folder")
                      .arg(QFile::decodeName(c.firstFolder), QString::fromUtf8(c.named),
                           QFile::decodeName(c.keptOut)));
        EXPECT_EQ(snapshot(base), before);
    }
    msg::currentLanguage() = msg::Language::Spanish;
    try {
        PageSetFiles files(thumbs, "index.html", {"index.html"}, true);
        files.keepOutOf(thumbs);
        files.prepare();
        ADD_FAILURE() << "prepared inside the thumbnail folder";
    } catch (const Error &error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("La página «%1/index.html» quedaría dentro de la carpeta de miniaturas «%1»: "
                           "elija otro lugar para la primera página o otra carpeta de miniaturas.")
                .arg(QFile::decodeName(thumbs)));
    }
}

TEST_F(PageSetFilesTest, PathsThatLeaveTheFolderOrTakeItsOwnFilesNamesAreRefused)
{
    const QByteArray bad[] = {"../index.html",
                              "/tmp/index.html",
                              "2024//index.html",
                              "2024/./index.html",
                              "2024/",
                              QByteArray("a\0b.html", 8),
                              ".galerix-pages-lock",
                              "2024/.galerix-tmp-x",
                              ""};
    for (const QByteArray &path : bad) {
        try {
            PageSetFiles files(folder(), "index.html", {"index.html", path}, false);
            ADD_FAILURE() << "taken: " << path.toStdString();
        } catch (const Error &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("'%1").arg(m_dir.path())))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(
                "' cannot be a page of the set: its name leaves the first page's directory or is "
                "one of Galerix's own files")));
        }
    }
    EXPECT_THAT(snapshot(folder()), IsEmpty());
}

TEST_F(PageSetFilesTest, TwoSetsOfOtherFirstNamesShareAFolder)
{
    run(Set, "v1");
    const Paths other = {"indice.html", "indice-2.html", "2024/indice.html"};
    run(other, "v1", false, "indice.html");
    // Each run replaces its own and leaves the other's be.
    EXPECT_THAT(run(Set, "v2"), ElementsAreArray(Set));
    EXPECT_THAT(run(other, "v2", false, "indice.html"), ElementsAreArray(other));
    EXPECT_TRUE(exists(".galerix-pages.indice.html"));
    // A page of the other set is not this one's to replace.
    EXPECT_EQ(refusal({"index.html", "indice-2.html"}),
              QString::fromUtf8(Foreign).arg(m_dir.path(), QStringLiteral("indice-2.html")));
}

TEST_F(PageSetFilesTest, ALockKeptTooLongByAnotherRunStopsTheRunBeforeAnythingIsWritten)
{
    run(Set, "v1");
    const Snapshot before = snapshot(folder());
    const UniqueFd held(::open(at(PageSetLockName).constData(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

    PageSetFiles files(folder(), "index.html", Set, false, std::chrono::milliseconds(200));
    try {
        files.prepare();
        ADD_FAILURE() << "prepared under another run's lock";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("the directory '%1' is still in use by another run of Galerix "
                                 "after 0.2 seconds; the set of pages is not written")
                      .arg(m_dir.path()));
    }
    EXPECT_EQ(snapshot(folder()), before);
}

// Two runs over one folder at once, as a window and a command line may:
// they take turns, so every page ends up the last run's and the record
// names exactly the files there.
TEST_F(PageSetFilesTest, TwoWritersAtOnceTakeTurnsAndTheRecordNamesEveryPage)
{
    std::vector<QString> failures(2);
    auto writer = [&](int id) {
        try {
            for (int round = 0; round < 15; ++round)
                run(Set, "writer" + QByteArray::number(id) + "-" + QByteArray::number(round));
        } catch (const Error &error) {
            failures[size_t(id)] = error.message();
        }
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    EXPECT_THAT(failures, ElementsAre(QString(), QString()));

    const QByteArray last = versionAt("index.html");
    EXPECT_TRUE(last.endsWith("-14")) << last.toStdString();
    for (const QByteArray &path : Set)
        EXPECT_EQ(read(path), page(path, last)) << path.toStdString();
    EXPECT_THAT(run(Set, "v-after"), ElementsAreArray(Set));
    EXPECT_FALSE(hasTemporaryFile(snapshot(folder())));
}

// A run killed between two pages: the journal vouches for the pages it put
// in place, so the next run takes them as its own.
TEST_F(PageSetFilesTest, ARunThatDiesPartWayLeavesNoPageOfItsOwnUnknown)
{
    run(Set, "v1");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PageSetFiles files(folder(), "index.html", Set, false);
        files.prepare();
        files.write(0, "first page of a run that dies");
        files.write(3, "fourth page of a run that dies");
        // And its last journal line cut short by the death.
        const int journal = ::open(at(Journal).constData(), O_WRONLY | O_APPEND);
        [[maybe_unused]] const ssize_t cut = ::write(journal, "page index-2.html 12", 20);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(read("index.html"), "first page of a run that dies");

    EXPECT_THAT(run(Set, "v2"), ElementsAreArray(Set));
    EXPECT_EQ(read("2024/viaje/index.html"), page("2024/viaje/index.html", "v2"));
    EXPECT_FALSE(exists(Journal));
}

// The folder on a small tmpfs of its own.
class PageSetFilesOnAFullDisk : public PageSetFilesTest
{
protected:
    void SetUp() override
    {
        PageSetFilesTest::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("disk")));
        m_mount.emplace(m_dir.filePath(QStringLiteral("disk")));
        if (!m_mount->mounted())
            GTEST_SKIP() << m_mount->skipped().toStdString();
    }
    void TearDown() override
    {
        m_mount.reset();
        PageSetFilesTest::TearDown();
    }
    QByteArray folder() const override { return QFile::encodeName(m_dir.filePath(QStringLiteral("disk"))); }

    std::optional<test::TmpfsMount> m_mount;
};

TEST_F(PageSetFilesOnAFullDisk, APageThatDoesNotFitLeavesTheOldOneWholeAndNoTemporaryFile)
{
    run(Set, "v1");
    const QString filled = test::fillFileSystem(QFile::decodeName(at("filler")));
    ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();
    const Snapshot before = snapshot(folder());

    PageSetFiles files(folder(), "index.html", Set, false);
    EXPECT_THAT(files.prepare(), ElementsAreArray(Set));
    try {
        files.write(1, QByteArray(64 * 1024, 'x'));
        ADD_FAILURE() << "written on a full disk";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("cannot write the page '%1': %2")
                      .arg(QFile::decodeName(at("index-2.html")), reason(ENOSPC)));
    }
    EXPECT_EQ(snapshot(folder()), before);
}

TEST_F(PageSetFilesOnAFullDisk, PagesWrittenBeforeTheDiskFilledAreStillOursOnTheNextRun)
{
    // Room for the first two pages of 300 kB and the journal, not the third.
    const QByteArray big(300 * 1024, 'p');
    const QString filled = test::fillFileSystem(QFile::decodeName(at("filler")), 700 * 1024);
    ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();
    {
        PageSetFiles files(folder(), "index.html", Set, false);
        files.prepare();
        files.write(0, big);
        files.write(1, big);
        try {
            files.write(2, big);
            ADD_FAILURE() << "the third page fitted";
        } catch (const Error &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("cannot write the page '%1': %2")
                          .arg(QFile::decodeName(at("2024/index.html")), reason(ENOSPC)));
        }
    }
    EXPECT_EQ(read("index-2.html"), big);
    EXPECT_FALSE(exists("2024/index.html"));
    EXPECT_FALSE(hasTemporaryFile(snapshot(folder())));

    ASSERT_EQ(::unlink(at("filler").constData()), 0);
    EXPECT_THAT(run(Set, "v2"), ElementsAre("index.html", "index-2.html"));
}

TEST_F(PageSetFilesOnAFullDisk, ARecordThatDoesNotFitIsReportedAndTheJournalKeepsThePages)
{
    {
        PageSetFiles files(folder(), "index.html", {"index.html"}, false);
        files.prepare();
        files.write(0, "<p>page</p>");
        const QString filled = test::fillFileSystem(QFile::decodeName(at("filler")));
        ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();
        try {
            files.finish();
            ADD_FAILURE() << "a record written on a full disk";
        } catch (const Error &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("cannot write the record of pages '%1': %2")
                          .arg(QFile::decodeName(at(Record)), reason(ENOSPC)));
        }
    }
    EXPECT_FALSE(hasTemporaryFile(snapshot(folder())));
    ASSERT_EQ(::unlink(at("filler").constData()), 0);
    EXPECT_THAT(run({"index.html"}, "v2"), ElementsAre("index.html"));
}

} // namespace
} // namespace galerix
