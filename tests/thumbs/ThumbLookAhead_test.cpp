// Thumbnail folders looked at before their runs reach them: what was seen
// is what a fresh look finds, and whatever changed since is read afresh.
#include "ThumbFixture.h"
#include "thumbs/ThumbRecord.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace galerix;
using namespace galerix::test;

namespace {

std::vector<QByteArray> pictures(const ThumbRun &dir, const QByteArray &folder, int count)
{
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("p" + QByteArray::number(i) + ".jpg");
        dir.put(folder + names.back(), jpeg(40, 30));
    }
    return names;
}

TEST(ThumbLookAheadTest, AGlanceIsTheRecordAndTheThumbnailsAsAFreshLookFindsThem)
{
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, {}, 3);
    dir.run(names);
    const std::shared_ptr<thumbs::LookAhead> look = ThumbRun::lookedAt({dir.request()});

    const std::shared_ptr<thumbs::FolderGlance> glance = look->take(dir.at("miniaturas"));
    ASSERT_TRUE(glance);
    const std::optional<thumbs::ThumbRecord> record
        = thumbs::parseRecord(readBytes(dir.at("miniaturas/.galerix-thumbs")));
    ASSERT_TRUE(record && glance->read.record);
    EXPECT_EQ(glance->read.record->entries, record->entries);
    ASSERT_EQ(glance->thumbs.size(), names.size());
    const UniqueFd folder(::open(dir.at("miniaturas").constData(), O_RDONLY | O_DIRECTORY));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(glance->thumbs[i], record->entries[i].thumb);
        EXPECT_EQ(glance->thumbs[i], thumbs::identityAt(folder.get(), names[i] + ".jpg"));
    }
    struct stat st;
    ASSERT_EQ(::fstat(folder.get(), &st), 0);
    EXPECT_EQ(glance->device, st.st_dev);
    EXPECT_EQ(glance->inode, st.st_ino);
    EXPECT_FALSE(look->take(dir.at("miniaturas"))) << "a glance is taken once";
}

// A rerun given the glance finds what a rerun without it finds, writes
// nothing, and leaves nothing behind in the look-ahead.
TEST(ThumbLookAheadTest, ARerunTakesTheGlanceAndWritesNothing)
{
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, {}, 3);
    dir.run(names);
    const Snapshot before = snapshot(dir.at("miniaturas"));
    const PictureWorkResult plain = dir.run(names);

    const PictureWorkRequest ahead = dir.lookedAtRequest();
    const PictureWorkResult result = ThumbRun::run(ahead, names);
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.facts.size(), plain.facts.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(result.facts[i].hasThumb);
        EXPECT_EQ(result.facts[i].thumbLink, plain.facts[i].thumbLink);
        EXPECT_EQ(result.facts[i].thumbWidth, plain.facts[i].thumbWidth);
        EXPECT_EQ(result.facts[i].width, plain.facts[i].width);
    }
    EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
    EXPECT_FALSE(ahead.lookAhead->take(dir.at("miniaturas")));
}

// The folder put back as a copy holding the very record (a hard link to
// it): the glance of the folder that was there must not vouch for the
// copies, which are nobody's thumbnails.
TEST(ThumbLookAheadTest, AFolderPutInPlaceSinceIsLookedAtItself)
{
    ThumbRun dir;
    const std::vector<QByteArray> names = pictures(dir, {}, 2);
    dir.run(names);
    const PictureWorkRequest ahead = dir.lookedAtRequest();

    ASSERT_EQ(::rename(dir.at("miniaturas").constData(), dir.at("antes").constData()), 0);
    dir.subdirectory("miniaturas");
    ASSERT_EQ(
        ::link(dir.at("antes/.galerix-thumbs").constData(), dir.at("miniaturas/.galerix-thumbs").constData()),
        0);
    for (const QByteArray &name : names)
        dir.put("miniaturas/" + name + ".jpg", readBytes(dir.at("antes/" + name + ".jpg")));
    const Snapshot copies = snapshot(dir.at("miniaturas"));

    const PictureWorkResult result = ThumbRun::run(ahead, names);
    EXPECT_EQ(result.problems.size(), names.size()); // each copy is found foreign, and left alone
    for (const PictureFacts &facts : result.facts)
        EXPECT_FALSE(facts.hasThumb);
    const Snapshot after = snapshot(dir.at("miniaturas"));
    for (const QByteArray &name : names)
        EXPECT_EQ(after[name + ".jpg"], copies[name + ".jpg"]);
}

// Another run rewrote the record since the look (a picture added): the
// record read then no longer serves, and the rerun still writes nothing.
TEST(ThumbLookAheadTest, ARecordRewrittenSinceIsReadAfresh)
{
    ThumbRun dir;
    std::vector<QByteArray> names = pictures(dir, {}, 2);
    dir.run(names);
    const PictureWorkRequest ahead = dir.lookedAtRequest();

    dir.put("nueva.jpg", jpeg(40, 30));
    names.push_back("nueva.jpg");
    dir.run(names);
    const Snapshot before = snapshot(dir.at("miniaturas"));

    const PictureWorkResult result = ThumbRun::run(ahead, names);
    EXPECT_TRUE(result.problems.empty());
    for (const PictureFacts &facts : result.facts)
        EXPECT_TRUE(facts.hasThumb);
    EXPECT_EQ(snapshot(dir.at("miniaturas")), before);
}

TEST(ThumbLookAheadTest, WhatCannotBeLookedAtIsPassedOverAndLeftAsItIs)
{
    ThumbRun dir;
    for (const char *folder : {"con", "sin", "enlace", "vacia"})
        dir.subdirectory(folder);
    pictures(dir, "con/", 1);
    ThumbRun::run(dir.request(dir.at("con")), {"p0.jpg"});
    dir.subdirectory("miniaturas/vacia"); // a thumbnail folder without a record
    // "enlace"'s thumbnail folder is a link planted where it belongs.
    QTemporaryDir elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.path());
    ASSERT_EQ(::symlink(target.constData(), dir.at("miniaturas/enlace").constData()), 0);
    const Snapshot before = snapshot(dir.base());
    const std::shared_ptr<thumbs::LookAhead> look
        = ThumbRun::lookedAt({dir.request(dir.at("sin")), dir.request(dir.at("enlace")),
                              dir.request(dir.at("vacia")), dir.request(dir.at("con"))});
    EXPECT_FALSE(look->take(dir.at("miniaturas/sin")));
    EXPECT_FALSE(look->take(dir.at("miniaturas/enlace")));
    EXPECT_FALSE(look->take(dir.at("miniaturas/vacia")));
    EXPECT_TRUE(look->take(dir.at("miniaturas/con")));
    EXPECT_EQ(snapshot(dir.base()), before);
    EXPECT_TRUE(snapshot(target).isEmpty());
}

// Past its budget of lines the look-ahead looks at no more folders: a tree
// of any size keeps no more than that in memory, or one folder's lines.
TEST(ThumbLookAheadTest, NoMoreIsLookedAtOnceTheBudgetIsSpent)
{
    ThumbRun dir;
    std::vector<PictureWorkRequest> requests;
    for (const QByteArray folder : {"a", "b", "c"}) {
        dir.subdirectory(folder);
        requests.push_back(dir.request(dir.at(folder)));
        ThumbRun::run(requests.back(), pictures(dir, folder + '/', 2));
    }
    const std::shared_ptr<thumbs::LookAhead> look = ThumbRun::lookedAt(requests, 3);
    EXPECT_TRUE(look->take(dir.at("miniaturas/a")));
    EXPECT_TRUE(look->take(dir.at("miniaturas/b"))); // begun with one line to spare
    EXPECT_FALSE(look->take(dir.at("miniaturas/c")));
}

} // namespace
