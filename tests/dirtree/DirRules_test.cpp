/*
 * Puts tables of names, paths, attribute bits and drive kinds through the dirrules predicates and
 * compares each answer with the one written beside it. The tests share no state. A failed row
 * prints its input and the rows after it still run, so one run shows all the rows that disagree.
 */
#include "dirtree/DirRules.h"

#include <gtest/gtest.h>

namespace galerix {
namespace {

using namespace dirrules;

// A plain name can stand as a single path component: not empty, no slash, no zero character, and
// neither of the two names for the folder itself and its parent. Three dots are an ordinary name.
TEST(DirRulesTest, PlainNamesNameOneEntry)
{
    struct Case
    {
        QString name;
        bool plain;
    };
    const Case cases[] = {
        {QStringLiteral("Fotos"), true},
        {QStringLiteral(".config"), true},
        {QStringLiteral("..."), true},
        {QStringLiteral("sp ace"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"), false},
    };
    // qPrintable gives a C string, so a failure of the last row prints only the part before the
    // zero character.
    for (const Case &c : cases)
        EXPECT_EQ(isPlainName(c.name), c.plain) << qPrintable(c.name);
}

// The two families differ in case: recycled matches in any case, .Trash only as spelled. A suffix
// after .Trash- must be digits alone, at least one. A bare Trash is refused here because it counts
// only by its place in a path, which the next test covers.
TEST(DirRulesTest, RecycleFolderNames)
{
    struct Case
    {
        QString name;
        bool recycle;
    };
    const Case cases[] = {
        {QStringLiteral("recycled"), true},    {QStringLiteral("ReCyClEd"), true},
        {QStringLiteral(".Trash"), true},      {QStringLiteral(".Trash-0"), true},
        {QStringLiteral(".Trash-1000"), true}, {QStringLiteral(".Trash-"), false},
        {QStringLiteral(".Trash-1a"), false},  {QStringLiteral(".trash"), false},
        {QStringLiteral("Trash"), false},      {QStringLiteral("RECYCLER"), false},
        {QStringLiteral("recycled2"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRecycleFolderName(c.name), c.recycle) << qPrintable(c.name);
}

// Only the components before the last one count. In /m/.Trash-1000/files/deep/ the second
// component is a recycle folder with more below it, so the answer is true; /RECYCLED/ ends at the
// folder itself and gives false. Trash needs both .local and share directly before it, so leaving
// out either gives false.
TEST(DirRulesTest, BelowARecycleFolderButNotTheFolderItself)
{
    struct Case
    {
        QString path;
        bool below;
    };
    const Case cases[] = {
        {QStringLiteral("/RECYCLED/"), false},
        {QStringLiteral("/RECYCLED/a/"), true},
        {QStringLiteral("/RECYCLED/a"), true}, // with or without the final slash
        {QStringLiteral("/m/.Trash-1000/files/deep/"), true},
        {QStringLiteral("/home/ana/.local/share/Trash/"), false},
        {QStringLiteral("/home/ana/.local/share/Trash/files/"), true},
        {QStringLiteral("/.local/share/Trash/x/"), true},
        {QStringLiteral("/home/ana/.local/Trash/files/"), false},
        {QStringLiteral("/home/ana/share/Trash/files/"), false},
        {QStringLiteral("/"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isBelowRecycleFolder(c.path), c.below) << qPrintable(c.path);
}

TEST(DirRulesTest, DirTypesAgainstAttributes)
{
    // Directory is set in all of these, as in a real folder's attributes, and must not count as a
    // mark itself: otherwise dtNormal would match nothing.
    const quint32 plain = fa::Directory;
    const quint32 hidden = fa::Directory | fa::Hidden;
    const quint32 system = fa::Directory | fa::System;
    const quint32 archive = fa::Directory | fa::Archive;
    const quint32 readOnly = fa::Directory | fa::ReadOnly;
    const quint32 hiddenSystem = fa::Directory | fa::Hidden | fa::System;
    struct Case
    {
        TDirTypes types;
        quint32 attributes;
        bool shown;
    };
    // Hidden, System and Archive are the marks. With dtHidden alone a hidden system folder stays
    // out, since its System mark has no matching type; adding dtSystem lets it in. Adding dtNormal
    // instead does not help. An empty set shows nothing, not even a plain folder.
    const Case cases[] = {
        // dtAll lets everything through, whatever comes with it.
        {{dtAll}, hiddenSystem, true},
        {{dtAll}, plain, true},
        // dtNormal: what has none of the three marks; read-only is not a mark.
        {{dtNormal}, plain, true},
        {{dtNormal}, readOnly, true},
        {{dtNormal}, hidden, false},
        // Each mark needs its own type, every mark the entry has.
        {{dtHidden}, hidden, true},
        {{dtHidden}, plain, false},
        {{dtHidden}, hiddenSystem, false},
        {{dtHidden, dtSystem}, hiddenSystem, true},
        {{dtNormal, dtHidden}, hiddenSystem, false},
        {{dtArchive}, archive, true},
        {{dtSystem}, system, true},
        // dtReadOnly selects nothing by itself.
        {{dtReadOnly}, readOnly, false},
        {{dtReadOnly, dtNormal}, readOnly, true},
        {{}, plain, false},
        {{}, hidden, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchDirTypes(c.types, c.attributes), c.shown)
            << "types " << int(c.types.toBits()) << " attributes " << c.attributes;
}

TEST(DirRulesTest, EachDriveTypeShowsTheKindOfTheSamePlace)
{
    // Paired with types by position: an entry added to one array needs its partner at the same
    // index in the other, and both loop bounds raised from 6.
    const DriveKind kinds[] = {DriveKind::Unknown, DriveKind::Removable, DriveKind::Fixed,
                               DriveKind::Remote,  DriveKind::Optical,   DriveKind::Ram};
    const TDriveType types[] = {drtUnknown, drtRemovable, drtFixed, drtRemote, drtCDRom, drtRamDisk};
    for (int t = 0; t < 6; ++t) {
        // All 36 pairs are tried, and only the 6 with equal positions may match.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(showsDriveKind({types[t]}, kinds[k]), t == k) << "type " << t << " kind " << k;
        EXPECT_TRUE(showsDriveKind(AllDriveTypes, kinds[t]));
        EXPECT_FALSE(showsDriveKind({}, kinds[t]));
    }
}

} // namespace
} // namespace galerix
