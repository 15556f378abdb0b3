#include "ThumbFixture.h"

#include <QTemporaryDir>

using namespace galerix;
using namespace galerix::test;

namespace {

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
    EXPECT_EQ(readBytes(target), "precious");
    struct stat st;
    ASSERT_EQ(::lstat(dir.at("miniaturas/b.jpg.jpg").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(snapshot(dir.at("miniaturas")).size(), 3); // the record, the file and the link
}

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
    EXPECT_FALSE(readBytes(dir.at("miniaturas/.galerix-thumbs")).contains("a.jpg"));
}

TEST(ThumbFolderSafetyTest, APlantedLinkAnywhereOnTheWayIsRefused)
{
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
            EXPECT_EQ(error.message(), QStringLiteral("'%1' is a symbolic link: the thumbnail folder may not pass "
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
    for (const QByteArray &text : {QByteArray("galerix-thumbs 2\nsource %2F\n"), QByteArray("notes of mine\n"),
                                   QByteArray("galerix-thumbs 1\nsource %2F\nthumb a.jpg.jpg a.jpg 1 2\n")}) {
        other.put("miniaturas/.galerix-thumbs", text);
        EXPECT_THROW(other.run({"a.jpg"}), Error);
        EXPECT_EQ(readBytes(other.at("miniaturas/.galerix-thumbs")), text);
    }

    ThumbRun withJournal;
    withJournal.put("a.jpg", jpeg(20, 20));
    withJournal.subdirectory("miniaturas");
    withJournal.subdirectory("miniaturas/.galerix-thumbs.journal");
    EXPECT_THROW(withJournal.run({"a.jpg"}), Error);
    EXPECT_EQ(snapshot(withJournal.at("miniaturas")).size(), 0); // nothing made, the folder left as it is
}

TEST(ThumbFolderSafetyTest, ABadFolderNameIsRefusedBeforeAnythingIsMade)
{
    ThumbRun dir;
    dir.put("a.jpg", jpeg(20, 20));
    PictureWorkRequest request = dir.request();
    request.thumbFolder = QStringLiteral("../fuera");
    EXPECT_THROW(ThumbRun::run(request, {"a.jpg"}), Error);
    EXPECT_EQ(snapshot(dir.base()).keys(), QList<QByteArray>({"a.jpg"}));
}

} // namespace
