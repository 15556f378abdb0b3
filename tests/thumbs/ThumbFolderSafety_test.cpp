/*
 * Runs the thumbnail work on folders that hold something unexpected, such as a user's own file, a
 * symbolic link or a damaged record, and checks that it stays as it was. Scenes are built through
 * ThumbRun; then the facts, the problems or the thrown Error are compared, together with what is
 * left on disk. A refusal has two strengths: an Error ends the run, while a problem lets it finish
 * with pictures lacking a thumbnail. The message language is shared by the whole process, so tests
 * that compare English text set it back to Spanish afterwards.
 */
#include "ThumbFixture.h"
#include "tests/shared/OtherUser.h"
#include "thumbs/ThumbRecord.h"

#include <QTemporaryDir>

using namespace galerix;
using namespace galerix::test;

namespace {

// The thumbnail of a.jpg finds a plain file in its place and that of b.jpg a link leading out of
// the base. Each obstacle yields one problem and costs only its own picture the thumbnail.
TEST(ThumbFolderSafetyTest, AFileNotOursAtAThumbnailsPlaceIsNeverReplaced)
{
    ThumbRun dir;
    QTemporaryDir elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.path()) + "/target.jpg";
    writeBytes(target, "precious");
    dir.put("a.jpg", jpeg(20, 20));
    dir.put("b.jpg", jpeg(20, 20));
    dir.subdirectory("miniaturas");
    dir.put("miniaturas/a.jpg.jpg", "the user's own file");
    ::symlink(target.constData(), dir.at("miniaturas/b.jpg.jpg").constData());

    msg::currentLanguage() = msg::Language::English;
    const PictureWorkResult result = dir.run({"a.jpg", "b.jpg"});
    msg::currentLanguage() = msg::Language::Spanish;
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].message,
              "'miniaturas/a.jpg.jpg' was not written by Galerix; it is left as it is and the page uses the "
              "picture itself");
    EXPECT_FALSE(result.facts[0].hasThumb);
    EXPECT_FALSE(result.facts[1].hasThumb);
    EXPECT_TRUE(result.facts[0].readable);
    EXPECT_EQ(readBytes(dir.at("miniaturas/a.jpg.jpg")), "the user's own file");
    // A write that followed the link would have changed this file.
    EXPECT_EQ(readBytes(target), "precious");
    // lstat describes the link itself; stat would follow it to the target, and S_ISLNK could not
    // be true.
    struct stat st;
    ASSERT_EQ(::lstat(dir.at("miniaturas/b.jpg.jpg").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(snapshot(dir.at("miniaturas")).size(), 4); // the record, the lock, the file and the link
}

// The first run records a thumbnail it really made, and another file then takes its name. Being
// named in the record is therefore not enough: the file found must also be the one that was
// recorded.
TEST(ThumbFolderSafetyTest, AThumbnailSwappedAfterItWasMadeIsNoLongerOurs)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(20, 20));
    dir.run({"a.jpg"});
    ::unlink(dir.at("miniaturas/a.jpg.jpg").constData());
    dir.put("miniaturas/a.jpg.jpg", "the user's own file");
    dir.put("a.jpg", jpeg(30, 30)); // changed: it would be rebuilt
    const PictureWorkResult result = dir.run({"a.jpg"});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(readBytes(dir.at("miniaturas/a.jpg.jpg")), "the user's own file");
    // The entry has to go, or the record would go on claiming the user's file as a thumbnail. The
    // search text is also part of "a.jpg.jpg", so neither name may remain.
    EXPECT_FALSE(readBytes(dir.at("miniaturas/.galerix-thumbs")).contains("a.jpg"));
}

TEST(ThumbFolderSafetyTest, APlantedLinkAnywhereOnTheWayIsRefused)
{
    // The rows move the link along the way: the thumbnail folder itself, the parent of a nested
    // one, its last part, the subfolder that matches the examined directory, and the three files
    // kept inside.
    const struct
    {
        const char *folder;
        const char *link; // made a link to a folder elsewhere
        const char *examined; // below the base
    } cases[] = {
        {"miniaturas", "miniaturas", ""},
        {"img/mini", "img", ""},
        {"img/mini", "img/mini", ""},
        {"miniaturas", "miniaturas/sub", "sub"},
        {"miniaturas", "miniaturas/.galerix-thumbs", ""},
        {"miniaturas", "miniaturas/.galerix-thumbs.journal", ""},
        {"miniaturas", "miniaturas/.galerix-thumbs.lock", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        ThumbRun dir;
        QTemporaryDir elsewhere;
        const QByteArray examined = c.examined[0] ? dir.base() + '/' + c.examined : dir.base();
        if (c.examined[0])
            dir.subdirectory(c.examined);
        writeBytes(examined + "/a.jpg", jpeg(20, 20));
        const QByteArray link(c.link);
        // Makes real directories for the parts above the link, one for each slash. For
        // "miniaturas/sub" that is "miniaturas" alone; a link without a slash needs none.
        for (qsizetype slash = link.indexOf('/'); slash >= 0; slash = link.indexOf('/', slash + 1))
            dir.subdirectory(link.first(slash));
        ::symlink(QFile::encodeName(elsewhere.path()).constData(), dir.at(link).constData());
        PictureWorkRequest request = dir.request(examined);
        request.thumbFolder = QString::fromLatin1(c.folder);
        msg::currentLanguage() = msg::Language::English;
        try {
            ThumbRun::run(request, {"a.jpg"});
            ADD_FAILURE();
        } catch (const Error &error) {
            // The path named is that of the link, not of the folder asked for: with "img/mini" and
            // a link at "img", the message ends its path at "img".
            EXPECT_EQ(error.message(),
                      QStringLiteral("'%1' is a symbolic link: the thumbnail folder may not pass "
                                     "through links")
                          .arg(QFile::decodeName(dir.at(link))));
        }
        msg::currentLanguage() = msg::Language::Spanish;
        EXPECT_TRUE(snapshot(QFile::encodeName(elsewhere.path())).isEmpty());
    }
}

TEST(ThumbFolderSafetyTest, AFileWhereTheFolderShouldBeOrADamagedRecordIsRefused)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(20, 20));
    dir.put("miniaturas", "a file");
    EXPECT_THROW(dir.run({"a.jpg"}), Error);
    EXPECT_EQ(readBytes(dir.at("miniaturas")), "a file");

    ThumbRun other;
    other.put("a.jpg", jpeg(20, 20));
    other.subdirectory("miniaturas");
    // The texts have a 2 in the first line, no such first line at all, and a thumb line with two
    // fields after the names where recordLine writes thirteen. The run must stop without rewriting
    // them, since they may be somebody's notes.
    for (const QByteArray &text :
         {QByteArray("galerix-thumbs 2\nsource %2F\n"), QByteArray("notes of mine\n"),
          QByteArray("galerix-thumbs 1\nsource %2F\nthumb a.jpg.jpg a.jpg 1 2\n")}) {
        other.put("miniaturas/.galerix-thumbs", text);
        EXPECT_THROW(other.run({"a.jpg"}), Error);
        EXPECT_EQ(readBytes(other.at("miniaturas/.galerix-thumbs")), text);
    }

    for (const QByteArray file : {".galerix-thumbs.journal", ".galerix-thumbs.lock"}) {
        SCOPED_TRACE(file.toStdString());
        ThumbRun withFolder;
        withFolder.put("a.jpg", jpeg(20, 20));
        withFolder.subdirectory("miniaturas");
        // A directory takes the name where the run expects a file.
        withFolder.subdirectory("miniaturas/" + file);
        EXPECT_THROW(withFolder.run({"a.jpg"}), Error);
        // Zero even with the planted directory there, because snapshot does not count directories.
        EXPECT_EQ(snapshot(withFolder.at("miniaturas")).size(), 0); // nothing made, the folder left as it is
    }
}

TEST(ThumbFolderSafetyTest, ABadFolderNameIsRefusedBeforeAnythingIsMade)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(20, 20));
    PictureWorkRequest request = dir.request();
    // This would lead to a folder beside the base, outside the directory the run is given.
    request.thumbFolder = QStringLiteral("../fuera");
    EXPECT_THROW(ThumbRun::run(request, {"a.jpg"}), Error);
    EXPECT_EQ(snapshot(dir.base()).keys(), QList<QByteArray>({"a.jpg"}));
}

// A record line with the given thumbnail and picture fields, as written.
QByteArray recordLine(const QByteArray &thumb, const QByteArray &picture)
{
    // Both names go in as given, so the caller does any percent-encoding. The other fields are
    // fixed and readable, which leaves the names alone to decide whether the line is kept.
    return "thumb " + thumb + ' ' + picture + " 10 20 30 200 1 2 3 4 20 20 20 20 -";
}

TEST(ThumbFolderSafetyTest, ALineNamingNoSingleNameIsLeftOutAndCounted)
{
    // 252 + 4 = 256 bytes, one more than a file name may usually have on Linux.
    const QByteArray tooLong = QByteArray(252, 'n') + ".jpg";
    // Names are judged once decoded: "%2F" counts as a slash, so "..%2F" is no better than "../",
    // and "%00" would cut the name short in a system call. Line breaks and escape characters are
    // legal in file names, so the second row is kept.
    const struct
    {
        QByteArray thumb, picture;
        bool kept;
    } cases[] = {
        {"a.jpg.jpg", "a.jpg", true},
        {"evil%0A%1B%5B2J.jpg.jpg", "evil%0A%1B%5B2J.jpg", true}, // a picture may be named so
        {"..%2F..%2F..%2Fvictim.txt", "gone.jpg", false},
        {"../../../victim.txt", "gone.jpg", false},
        {"lnk%2Fvictim.txt", "gone.jpg", false},
        {"..", "gone.jpg", false},
        {".", "gone.jpg", false},
        {"victim%00.jpg", "gone.jpg", false},
        {tooLong + ".jpg", tooLong, false},
        {"b.jpg.jpg", "..%2Fb.jpg", false},
        {"b.jpg.jpg", "%2Fetc%2Fpasswd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thumb.toStdString() + " " + c.picture.toStdString());
        const QByteArray line = recordLine(c.thumb, c.picture);
        // No count can be -1, so the check below also fails if parseRecord leaves this unset.
        qsizetype ignored = -1;
        const std::optional<thumbs::ThumbRecord> record
            = thumbs::parseRecord("galerix-thumbs 1\nsource %2Ffotos\n" + line + '\n', &ignored);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->entries.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(ignored, c.kept ? 0 : 1);

        // A journal line is complete in itself: first line, directory and entry stand together,
        // where the record spreads them over three lines.
        qsizetype journalIgnored = 0;
        const std::vector<thumbs::RecordEntry> journal
            = thumbs::parseJournal("galerix-thumbs 1 /fotos " + line + '\n', "/fotos", &journalIgnored);
        EXPECT_EQ(journal.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(journalIgnored, c.kept ? 0 : 1);
    }
    // A line that cannot be read at all still makes the record damaged, not ignored.
    EXPECT_FALSE(thumbs::parseRecord("galerix-thumbs 1\nsource %2F\nthumb ../x gone.jpg 1 2\n").has_value());
}

// Another user who shares the folder may leave a record, journal or lock under
// our names, naming a file of ours with its exact identity as the thumbnail
// of a picture that is gone. None of them is trusted: nothing in the folder is
// removed or written, every picture is linked as it is, and the run says why once.
TEST(ThumbFolderSafetyTest, ARecordJournalOrLockOfAnotherUserIsNeverTrusted)
{
    for (const QByteArray &planted :
         {QByteArray(thumbs::RecordName), QByteArray(thumbs::JournalName), QByteArray(thumbs::LockName)}) {
        SCOPED_TRACE(planted.toStdString());
        ThumbRun dir;
        dir.put("a.jpg", jpeg(20, 20));
        dir.put("gone.jpg", jpeg(20, 20));
        // A real run writes the record, so the identities in it are exact. Once gone.jpg is
        // removed, its thumbnail is one that a run relying on that record would have reason to
        // clear away.
        dir.run({"a.jpg", "gone.jpg"});
        ASSERT_EQ(::unlink(dir.at("gone.jpg").constData()), 0);
        const QByteArray record = dir.at(QByteArray("miniaturas/") + thumbs::RecordName);
        if (planted == thumbs::JournalName) {
            // The record's lines, as a journal of a run that died would hold them.
            const QList<QByteArray> lines = readBytes(record).split('\n');
            // The loop starts after the first line and the source line and stops before the empty
            // piece that follows the last line break. With two thumb lines there are five pieces,
            // so i takes 2 and 3. sliced(7) drops "source " and leaves the directory as the record
            // encodes it.
            QByteArray journal;
            for (qsizetype i = 2; i + 1 < lines.size(); ++i)
                journal += lines[0] + ' ' + lines[1].sliced(7) + ' ' + lines[i] + '\n';
            // With the record gone, only the journal speaks for the thumbnails.
            ASSERT_EQ(::unlink(record.constData()), 0);
            dir.put("miniaturas/" + planted, journal);
        }
        // An empty text means the owner was changed; otherwise it gives the reason, and the whole
        // test is skipped, remaining names included.
        if (const QString skipped = giveToAnotherUser(dir.at("miniaturas/" + planted)); !skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        // Taken after the change of owner, so that a difference can only come from the run below.
        const Snapshot before = snapshot(dir.at("miniaturas"));

        msg::currentLanguage() = msg::Language::English;
        const PictureWorkResult result = dir.run({"a.jpg"});
        msg::currentLanguage() = msg::Language::Spanish;

        EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
        ASSERT_EQ(result.facts.size(), 1u);
        EXPECT_FALSE(result.facts[0].hasThumb);
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(
            result.problems[0].message,
            QStringLiteral("'%1' belongs to another user: it is neither used nor touched, and nothing is "
                           "written in its directory; the pictures without a thumbnail are linked as they "
                           "are")
                .arg(QString::fromUtf8(dir.at("miniaturas/" + planted))));
    }
}

TEST(ThumbFolderSafetyTest, NamesInMessagesNeverCarryControlCharacters)
{
    ThumbRun dir;
    const QByteArray name = "bad\x1b[2J\r.jpg";
    dir.put(name, jpeg(20, 20));
    dir.subdirectory("miniaturas");
    dir.put("miniaturas/" + name + ".jpg", "the user's own file");
    dir.put("empty\x07.jpg", "");

    msg::currentLanguage() = msg::Language::English;
    const PictureWorkResult result = dir.run({name, "empty\x07.jpg"});
    ASSERT_EQ(result.problems.size(), 2u);
    // Each control character becomes one U+FFFD, while the printable "[2J" after the escape stays.
    EXPECT_EQ(result.problems[0].message,
              QStringLiteral("'miniaturas/bad\uFFFD[2J\uFFFD.jpg.jpg' was not written by "
                             "Galerix; it is left as it is and the page uses the picture "
                             "itself"));
    // The file has no bytes at all, which makes it unreadable as a picture and brings out this
    // second message.
    EXPECT_EQ(result.problems[1].message,
              QStringLiteral(
                  "cannot read the picture 'empty\uFFFD.jpg': it is not a picture of a known kind, or it "
                  "is damaged"));

    // A record naming another directory with a control character in its name.
    dir.put("miniaturas/.galerix-thumbs", "galerix-thumbs 1\nsource %2Fother%1B%5D0%3Btitle%07\n");
    // The source decodes to a directory other than this base, so the run throws instead of
    // reporting a problem.
    try {
        dir.run({name});
        ADD_FAILURE();
    } catch (const Error &error) {
        EXPECT_TRUE(
            error.message().endsWith(QStringLiteral("('/other\uFFFD]0;title\uFFFD'); it is left alone")))
            << error.message().toStdString();
    }
    msg::currentLanguage() = msg::Language::Spanish;
}

} // namespace
