/*
 * Saves schemes through SchemeStore, loads them back and compares the results, using a registry
 * file in a temporary folder and a fake set of fields in place of the window. Saving takes values
 * from the fields into the registry, and loading brings them back. readScheme takes the same
 * stored values into a struct for the page run, so several tests check that both readings agree.
 * Texts are often written straight into the registry to reach forms that a save would not produce.
 * Each fixture test gets its own folder, registry and fields, so none depends on another having
 * run first.
 */
#include "schemes/SchemeStore.h"

#include "SchemeFakes.h"
#include "platform/base/Language.h"
#include "tests/shared/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace galerix;
using namespace galerix::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

const QString Home = QStringLiteral("/home/ana/Fotos/");
// Loading must give this text for both picture definitions when none is stored; a later check pins
// its length at 49 characters, so that a changed copy here does not pass unnoticed.
const QString DefaultDefinition = QStringLiteral("<a href=\"$FILE\" alt=\"$FILE $SIZE bytes\">$FILE</a>");

// A value as stored (nullptr: none) and as loading gives it.
struct StoredValueCase
{
    const char *name;
    const char *stored;
    const char *loaded;
};

// Members are built in the order they are declared: the folder must exist before registry opens a
// file in it, and registry and fields before store is given them. They are destroyed in reverse,
// so the folder goes last, after the registry that has its file there.
class SchemeStoreTest : public ::testing::Test
{
protected:
    QString dbPath() const { return m_dir.filePath("registry.db"); }
    // An empty name stands for the default scheme, whose sections hang directly below the root
    // key; a named scheme has a key of its own with the same sections.
    QString key(const QString &name = QString()) const { return layout::schemeKey(name); }

    // Turns the outcome of a load into text that can be compared. Only Error is caught, so an
    // exception of another type still fails the test, and a load that passes gives "no error",
    // which no expected message matches.
    std::string loadError(const QString &name = QString())
    {
        try {
            store.LoadTagsFromFolder(name);
        } catch (const Error &error) {
            return error.message().toStdString();
        }
        return "no error";
    }

    // The value alone in the default scheme loads into its field, and reads
    // for the page run, as the case says.
    void expectLoaded(const StoredValueCase &c)
    {
        SCOPED_TRACE(std::string(c.name) + " = " + (c.stored ? c.stored : "(none)"));
        const SchemeField *field = findSchemeField(QString::fromLatin1(c.name));
        ASSERT_NE(field, nullptr);
        // Clears what the case before left, so that a case with no stored value really finds none.
        // The load further down must cope with the key being gone.
        registry.deleteKey(key());
        // A null pointer writes nothing, while "" writes an empty value. The two can load
        // differently: LinkPrev gives its default link when missing, but stays empty when stored
        // empty.
        if (c.stored)
            registry.writeString(key() + u'\\' + field->section.toString(), field->name, c.stored);
        store.LoadTagsFromFolder(QString());
        EXPECT_EQ(fields.value(field->name), c.loaded);
        // Second way in: the page run's reading must agree with what the fields were just given,
        // or the window would show one thing and the page use another.
        const auto scheme = readScheme(registry, QString(), Home);
        ASSERT_TRUE(scheme.has_value());
        // The row's member pointer picks the member of templates to compare. A number is held
        // there as an int, so the expected text is converted first: "32" is compared as 32.
        if (field->number)
            EXPECT_EQ(scheme->templates.*field->number, QString::fromUtf8(c.loaded).toInt());
        else
            EXPECT_EQ(scheme->templates.*field->text, c.loaded);
    }

    QTemporaryDir m_dir;
    Registry registry{dbPath()};
    FakeFields fields;
    SchemeStore store{registry, fields, Home};
};

// The order matters: the tests compare it with the log of the fields, which lists them in the
// order a load sets them.
const QStringList SevenTags
    = {"StartBody", "EndBody", "StartGroup1", "StartGroup2", "EndGroup1", "EndGroup2", "MiddleThumbnail"};

} // namespace

TEST_F(SchemeStoreTest, AnEmptyStoreLoadsTheDefaultsAndKeepsOnlyTheRootKey)
{
    // Old contents in every field show that a load replaces them with defaults instead of leaving
    // alone the fields that have nothing stored.
    fields.fill("old");
    store.LoadTagsFromFolder(QString());

    for (const QString &name : SevenTags)
        EXPECT_EQ(fields.value(name), "");
    EXPECT_EQ(fields.value(u"Group"), "1");
    EXPECT_EQ(fields.value(u"DefTextPairs"), DefaultDefinition);
    EXPECT_EQ(fields.value(u"DefTextNones"), DefaultDefinition);
    EXPECT_EQ(DefaultDefinition.size(), 49);
    EXPECT_EQ(fields.value(u"StartPath"), Home);
    EXPECT_EQ(fields.value(u"StartPath2"), Home);
    EXPECT_EQ(fields.value(u"ThumbSize"), "200");
    EXPECT_EQ(fields.value(u"ThumbFolder"), "miniaturas");
    EXPECT_EQ(fields.value(u"PictureTypes"), "gif jpg");

    EXPECT_TRUE(registry.keyExists(key()));
    // The dump lists the keys below the root and their values. It is empty, so the defaults
    // reached the fields without being written to the registry.
    EXPECT_THAT(dump(registry), ElementsAre());
}

TEST_F(SchemeStoreTest, SaveWritesEveryValueInOrderAsText)
{
    // The second argument is the number given to Group, here 12; the text fields get "a" with
    // their position, as in "a:0" for StartBody.
    fields.fill("a", 12);
    store.SaveTags();

    QStringList expected;
    const QStringList values = savedValues(QString(), "a", 12);
    // The sections are expected in the order of their names, not in the order in which a load goes
    // through them, which starts with the tags.
    expected << "DefText" << sectionOf(values, u"DefText") << "Options" << sectionOf(values, u"Options")
             << "Tags" << sectionOf(values, u"Tags");
    EXPECT_THAT(dump(registry), ElementsAreArray(expected));
    // Numbers too are stored as plain strings, and without a terminating zero in the data. Loading
    // accepts a value with or without that zero.
    for (const RegistryValue &value : registry.values(key() + "\\Tags")) {
        EXPECT_EQ(value.type, RegType::Sz);
        EXPECT_FALSE(value.data.endsWith('\0'));
    }
}

TEST_F(SchemeStoreTest, SaveAndLoadGiveBackEveryField)
{
    fields.fill("fotos", 7);
    // The breaks here are CR LF already, because loading would turn a lone LF into CR LF and the
    // comparison with the saved fields would fail.
    fields.values["StartBody"] = "<html>\r\n<body>"; // no final break
    fields.values["DefTextNones"] = "línea uno\r\nlínea dos\r\n";
    store.SaveTagsInFolder("Fotos");
    const FakeFields saved = fields;

    // Overwrites every field, so that values equal to the saved ones can only have come from the
    // registry.
    fields.fill("otro", 3);
    // Scheme names are found without regard to case: "FOTOS" opens the scheme saved as "Fotos".
    store.LoadTagsFromFolder("FOTOS");
    EXPECT_EQ(fields.values, saved.values);
    EXPECT_EQ(fields.value(u"Group"), "7");
    // Pins the whole order of a load: tags, then options, then definitions, and the two
    // directories last. The tests of failed loads rely on it, since whatever comes after the
    // failing value must keep its old contents.
    EXPECT_THAT(fields.log,
                ElementsAreArray(SevenTags
                                 + QStringList{"Group", "ThumbSize", "ThumbFolder", "PictureTypes",
                                               "CaptionSources", "Order", "Reverse", "AlbumDepth", "PageSize",
                                               "LinkUp", "LinkPrev", "LinkNext", "DefTextPairs",
                                               "DefTextNones", "DefTextAlbum", "StartPath", "StartPath2"}));
}

TEST_F(SchemeStoreTest, LineBreaksOfTagsBecomeCrLfAndDefinitionsStayAsStored)
{
    // Holds each kind of break once: LF, CR, CR LF and LF CR each become one CR LF, and the two LF
    // before "f" become two.
    registry.writeString(key() + "\\Tags", u"StartBody", "a\nb\rc\r\nd\n\re\n\nf");
    registry.writeString(key() + "\\DefText", u"DefTextPairs", "a\nb");
    store.LoadTagsFromFolder(QString());
    EXPECT_EQ(fields.value(u"StartBody"), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
    EXPECT_EQ(fields.value(u"DefTextPairs"), "a\nb");
}

TEST(AdjustLineBreaks, EachBreakBecomesOneCrLf)
{
    // Two different break characters side by side count as one break, two equal ones as two. Pairs
    // are taken from the left: "\r\n\r\n" is two breaks and comes out unchanged, where pairing its
    // middle "\n\r" would make three.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},
        {"sin salto", "sin salto"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"\n\r\n", "\r\n\r\n"}, // LF CR, then LF
        {"\r\r", "\r\n\r\n"},
        {"fin\n", "fin\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adjustLineBreaks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(SchemeStoreTest, GroupTextsConvertAndStayWithinTheSpinBox)
{
    // A whole number outside 0 to 100 is moved to the nearer end instead of being refused: 250
    // gives 100 and -3 gives 0. The very long ones fit no 64-bit integer, yet must still end at
    // the side their sign points to.
    const struct
    {
        const char *stored;
        int group;
    } cases[] = {
        {"12", 12},
        {"0", 0},
        {" 7 ", 7},
        {"+5", 5},
        {"100", 100},
        {"-3", 0},
        {"250", 100},
        {"99999999999999999999999", 100},
        {"-99999999999999999999", 0},
    };
    for (const auto &c : cases) {
        registry.writeString(key() + "\\Tags", u"Group", c.stored);
        store.LoadTagsFromFolder(QString());
        EXPECT_EQ(fields.value(u"Group"), QString::number(c.group)) << c.stored;
    }
}

TEST_F(SchemeStoreTest, AGroupThatIsNoNumberStopsTheLoadAfterTheTags)
{
    // None of these is a whole decimal number, the empty text included. Group is strict here,
    // unlike ThumbSize, AlbumDepth and PageSize, which fall back to a default for such texts.
    for (const char *stored : {"", "abc", "1.5", "0x10", "- 3"}) {
        // Starts each round with an empty log; otherwise the tags set in the round before would
        // still be in it and the comparison at the end would fail.
        fields = FakeFields();
        fields.fill("before");
        registry.writeString(key() + "\\Tags", u"Group", stored);
        registry.writeString(key() + "\\Tags", u"StartBody", "nuevo");
        EXPECT_EQ(loadError(), QStringLiteral("'%1' is not a valid integer value").arg(stored).toStdString());
        EXPECT_EQ(fields.value(u"StartBody"), "nuevo");
        // This and the next check show fields that come after Group in the load, so they still
        // hold what fill gave them.
        EXPECT_EQ(fields.value(u"DefTextPairs"), "before:10");
        EXPECT_EQ(fields.value(u"StartPath"), "/base/before/");
        // Group itself is not in the log: its text is converted before the field is touched, so a
        // bad one never reaches the field.
        EXPECT_THAT(fields.log, ElementsAreArray(SevenTags));
    }
}

TEST_F(SchemeStoreTest, AValueOfAnotherTypeStopsTheLoadWhereItStands)
{
    fields.fill("before");
    // The length is given because the data contains zeros, and a plain C string would end at the
    // first. The number would be within range for Group, so it is the type alone that stops the
    // load.
    registry.setValue(key() + "\\Tags", u"Group", RegType::Dword, QByteArray("\x0c\0\0\0", 4));
    EXPECT_EQ(loadError(), "Invalid data type for 'Group'");
    EXPECT_THAT(fields.log, ElementsAreArray(SevenTags));
    EXPECT_EQ(fields.value(u"DefTextNones"), "before:11");

    // A string written by another tool with its terminating zero reads without it.
    registry.setValue(key() + "\\Tags", u"Group", RegType::Sz, QByteArray("4\0", 2));
    // An expandable string is accepted just as a plain one is; only types that are not text are
    // refused.
    registry.setValue(key() + "\\Options", u"StartPath", RegType::ExpandSz, QByteArray("/x/"));
    store.LoadTagsFromFolder(QString());
    EXPECT_EQ(fields.value(u"Group"), "4");
    EXPECT_EQ(fields.value(u"StartPath"), "/x/");
}

TEST_F(SchemeStoreTest, AnEmptyStoredPathIsRefusedByTheTree)
{
    fields.fill("before");
    // An empty path is not the same as a missing one: a missing StartPath loads as the home
    // folder, while an empty one is handed on and refused.
    registry.writeString(key() + "\\Options", u"StartPath", "");
    EXPECT_EQ(loadError(), "Invalid Path Name");
    // StartPath2 is loaded after StartPath, so the failure leaves it as it was.
    EXPECT_EQ(fields.value(u"StartPath2"), "/fotos/before/");
}

TEST_F(SchemeStoreTest, NoSelectedDirectoryIsStoredAsAQuestionMark)
{
    fields.fill("a");
    // Taking the entry out of the fake's values is how it shows a tree with nothing selected.
    fields.values.remove("StartPath2");
    store.SaveTags();
    // The "-" is what readString gives when the value is missing, so getting "?" proves that it
    // was really written.
    EXPECT_EQ(registry.readString(key() + "\\Options", u"StartPath2", "-"), "?");

    fields.values["StartPath2"] = "/sigue/";
    store.LoadTagsFromFolder(QString());
    // Loading the question mark leaves the directory field alone: it neither clears it nor puts
    // the default path there.
    EXPECT_EQ(fields.value(u"StartPath2"), "/sigue/");
}

TEST_F(SchemeStoreTest, LoadingAMissingSchemeCreatesItsEmptyKey)
{
    fields.fill("a");
    store.LoadTagsFromFolder("Nuevo");
    EXPECT_TRUE(registry.keyExists(key("nuevo")));
    // The key keeps the case it was asked for with, and no values follow it: the defaults went to
    // the fields only. A later look for "nuevo" still finds it.
    EXPECT_THAT(dump(registry), ElementsAre("Nuevo"));
    EXPECT_EQ(fields.value(u"Group"), "1");
    EXPECT_EQ(fields.value(u"StartBody"), "");
}

TEST_F(SchemeStoreTest, ASaveThatFailsPartWayLeavesTheSchemeAsItWas)
{
    // The last field of a save cannot be taken: the eleven before it must not land.
    struct FailingFields : FakeFields
    {
        using FakeFields::value;
        // Replaces the fake's reading of one field. StartPath2 serves because it comes last, when
        // a save that wrote values as it read them would already have written the others.
        QString value(const SchemeField &field) const override
        {
            if (field.name == u"StartPath2" && failing)
                throw Error("no disponible");
            return FakeFields::value(field);
        }
        // Off for the first save, which has to succeed so that there is a stored scheme to compare
        // with.
        bool failing = false;
    } failingFields;
    SchemeStore failingStore(registry, failingFields, Home);

    failingFields.fill("old");
    failingStore.SaveTagsInFolder("Fotos");
    const QStringList before = dump(registry);

    failingFields.fill("new");
    failingFields.failing = true;
    // Every field now holds "new" in place of "old", so even a single value written before the
    // failure would show in the dump.
    EXPECT_THROW(failingStore.SaveTagsInFolder("Fotos"), Error);
    // A scheme that did not exist must not appear either: a key "Otro" left behind, even an empty
    // one, would make the dumps differ.
    EXPECT_THROW(failingStore.SaveTagsInFolder("Otro"), Error);
    EXPECT_EQ(dump(registry), before);
}

// A row whose pointers do not fit its kind would be read or stored through
// the wrong member. (Function addresses are not constants under the
// sanitizers, so this is checked here rather than at compile time.)
TEST(SchemeFieldTableTest, EveryRowFitsItsKind)
{
    for (const SchemeField &field : SchemeFieldTable) {
        SCOPED_TRACE(field.name.toString().toStdString());
        // A number row needs both the int member it is stored in and the function that turns its
        // text into that int.
        EXPECT_EQ(field.kind == FieldKind::Number, field.number != nullptr && field.parse != nullptr);
        // Directories and numbers have no text member; rows of the other kinds must have one,
        // because reading a scheme stores through that pointer.
        EXPECT_EQ(field.kind == FieldKind::Directory || field.kind == FieldKind::Number,
                  field.text == nullptr);
        // A row with a check needs a turn above zero, and a row without one must not have it.
        EXPECT_EQ(field.check != nullptr, field.checkTurn > 0);
    }
}

TEST_F(SchemeStoreTest, DefaultStartPathIsThePicturesFolderOrHome)
{
    QTemporaryDir fakeHome;
    // HOME and the configuration folder both point into an empty folder, so neither the real home
    // of whoever runs the test nor their own setting for the pictures folder can decide the
    // result.
    const test::ScopedEnv home("HOME", fakeHome.path().toUtf8());
    const test::ScopedEnv config("XDG_CONFIG_HOME", (fakeHome.path() + "/.config").toUtf8());

    // Without a Pictures folder on disk the answer is the home itself; once the folder is made,
    // the next call finds it, so nothing is remembered between calls. Both answers end in a slash.
    EXPECT_EQ(SchemeStore::defaultStartPath(), fakeHome.path() + "/");
    ASSERT_TRUE(QDir(fakeHome.path()).mkpath("Pictures"));
    EXPECT_EQ(SchemeStore::defaultStartPath(), fakeHome.path() + "/Pictures/");
}

// --- Reading without writing -------------------------------------------------

TEST_F(SchemeStoreTest, ReadSchemeWritesNothing)
{
    const QString path = m_dir.filePath("other.db");
    {
        // Opening a file that does not exist for reading only is no error. The default scheme then
        // reads as its defaults, while a named scheme that is not there gives no value. The inner
        // block closes the registry before the test looks for the file.
        Registry readOnly(path, Registry::Access::ReadOnly);
        const auto scheme = readScheme(readOnly, QString(), Home);
        ASSERT_TRUE(scheme.has_value());
        EXPECT_EQ(scheme->templates.Group, 1);
        EXPECT_EQ(scheme->templates.DefTextPairs, DefaultDefinition);
        EXPECT_EQ(scheme->startPath, Home);
        EXPECT_FALSE(readScheme(readOnly, "Fotos", Home).has_value());
    }
    EXPECT_FALSE(QFile::exists(path));

    // The same holds for a registry that can be written: asking for a missing scheme creates no
    // key, whereas loading one does.
    EXPECT_FALSE(readScheme(registry, "Fotos", Home).has_value());
    EXPECT_FALSE(registry.keyExists(key("Fotos")));
}

TEST_F(SchemeStoreTest, ReadSchemeGivesWhatLoadingGives)
{
    fields.fill("f", 30);
    store.SaveTagsInFolder("Fotos");
    // Written past the store after the save, to have a bare LF in the registry and see that
    // readScheme adjusts breaks as loading does.
    registry.writeString(key("Fotos") + "\\Tags", u"EndBody", "a\nb");

    const auto scheme = readScheme(registry, "fotos", Home);
    ASSERT_TRUE(scheme.has_value());
    EXPECT_EQ(scheme->templates.StartBody, "f:0");
    EXPECT_EQ(scheme->templates.EndBody, "a\r\nb");
    EXPECT_EQ(scheme->templates.MiddleThumbnail, "f:6");
    EXPECT_EQ(scheme->templates.Group, 30);
    EXPECT_EQ(scheme->templates.DefTextPairs, "f:10");
    EXPECT_EQ(scheme->templates.DefTextNones, "f:11");
    EXPECT_EQ(scheme->startPath, "/base/f/");
    EXPECT_EQ(scheme->startPath2, "/fotos/f/");

    // A scheme that exists but has a bad number throws; the empty result is kept for a scheme that
    // is not there, so a caller can tell the two apart.
    registry.writeString(key("Fotos") + "\\Tags", u"Group", "muchos");
    EXPECT_THROW(readScheme(registry, "Fotos", Home), Error);
}

TEST_F(SchemeStoreTest, ThumbnailSettingsReadWithTheirDefaultsAndRange)
{
    // An old store has none of them.
    auto scheme = readScheme(registry, QString(), Home);
    ASSERT_TRUE(scheme.has_value());
    EXPECT_EQ(scheme->templates.ThumbSize, 200);
    EXPECT_EQ(scheme->templates.ThumbFolder, "miniaturas");
    EXPECT_EQ(scheme->templates.PictureTypes, "gif jpg");

    // Set once and read again in every round below, which shows that an odd ThumbSize does not
    // disturb the values beside it.
    registry.writeString(key() + "\\Tags", u"ThumbFolder", "fotos/mini");
    registry.writeString(key() + "\\Tags", u"PictureTypes", "png jpg");
    // Sizes are kept within 16 to 2000, so 8 gives 16 and 50000 gives 2000. A text that is no
    // number gives the default, 200, and not the lower end of the range.
    const struct
    {
        const char *stored;
        int size;
    } cases[] = {
        {"320", 320}, {" 64 ", 64}, {"8", 16}, {"-5", 16}, {"50000", 2000}, {"", 200}, {"grande", 200},
    };
    for (const auto &c : cases) {
        registry.writeString(key() + "\\Tags", u"ThumbSize", c.stored);
        scheme = readScheme(registry, QString(), Home);
        ASSERT_TRUE(scheme.has_value());
        EXPECT_EQ(scheme->templates.ThumbSize, c.size) << c.stored;
        EXPECT_EQ(scheme->templates.ThumbFolder, "fotos/mini");
        EXPECT_EQ(scheme->templates.PictureTypes, "png jpg");
    }
}

// --- The gallery's settings ---------------------------------------------------

// A store without them, or with them written by hand, loads them as the
// words the page run knows; a word it does not know loads as stored, for
// "&Generar" and the page run to refuse with their own words, and never
// turns silently into a default that the next save would store.
TEST_F(SchemeStoreTest, GallerySettingsLoadAsTheirWords)
{
    // Known words of Order and Reverse are trimmed and put in lower case, and an empty text
    // becomes the default. CaptionSources is a list and keeps its own spelling: "EXIF, txt" comes
    // back as written.
    const StoredValueCase cases[] = {
        {"Order", nullptr, "types"},
        {"Order", " Taken ", "taken"},
        {"Order", "CHANGED", "changed"},
        {"Order", "", "types"},
        {"Order", "fecha", "fecha"},
        {"Reverse", nullptr, "0"},
        {"Reverse", " 1", "1"},
        {"Reverse", "", "0"},
        {"Reverse", "yes", "yes"},
        {"CaptionSources", nullptr, "txt xmp iptc exif"},
        {"CaptionSources", "EXIF, txt", "EXIF, txt"},
        {"CaptionSources", "foto", "foto"},
    };
    // A failed ASSERT inside the helper only leaves the helper, so the remaining cases still run,
    // and its trace names the case that failed.
    for (const StoredValueCase &c : cases)
        expectLoaded(c);
}

// "&Generar" refuses what the page run refuses, with the page run's words in
// the windows' language and the command line's.
TEST(GallerySettingsCheck, ARefusedValueIsToldInBothLanguages)
{
    const struct
    {
        const char *name;
        const char *value;
        const char *spanish;
        const char *english;
    } cases[] = {
        {"Order", "fecha", "«fecha» no es un orden que Galerix conozca",
         "'fecha' is not a page order Galerix knows"},
        {"Reverse", "yes", "«yes» no vale como orden inverso", "'yes' is not a Reverse value"},
        {"CaptionSources", "txt foto", "«foto» no es una fuente de pies de foto",
         "'foto' is not a caption source Galerix knows"},
        {"CaptionSources", "none exif", "«none» (sin pies de foto) no puede ir junto a otras fuentes",
         "'none' (no captions) cannot stand beside other sources"},
    };
    // currentLanguage() gives a reference to a setting shared by the whole program, so the old
    // value is kept here to be put back at the end for the tests that follow.
    const msg::Language before = msg::currentLanguage();
    for (const auto &c : cases) {
        const SchemeField *field = findSchemeField(QString::fromLatin1(c.name));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->check, nullptr);
        for (const auto &[language, text] :
             {std::pair{msg::Language::Spanish, c.spanish}, std::pair{msg::Language::English, c.english}}) {
            // Must come before the check, because the text of the error depends on the language in
            // force.
            msg::currentLanguage() = language;
            try {
                field->check(QString::fromUtf8(c.value));
                // Reached only when the check lets the value through without throwing.
                ADD_FAILURE() << c.name << " accepted " << c.value;
            } catch (const Error &error) {
                // Looks for the text within the message, so a message may say more around it.
                EXPECT_THAT(error.message().toStdString(), ::testing::HasSubstr(text));
            }
        }
        // What they load as, the defaults among it, passes.
        for (QStringView word : field->words)
            EXPECT_NO_THROW(field->check(word.toString())) << c.name;
        // The default may be a whole list, as the four sources of CaptionSources are, so it is
        // checked as well as the single words.
        EXPECT_NO_THROW(field->check(field->fallback.toString())) << c.name;
    }
    msg::currentLanguage() = before;
}

// --- Albums and pages -----------------------------------------------------------

// A scheme saved before albums and pages existed loads as it was, and with
// the settings that make the one page of old; its next save adds them.
TEST_F(SchemeStoreTest, ASchemeWithoutAlbumSettingsLoadsAsBefore)
{
    for (const QString &line : savedValues(QString(), "old", 4)) {
        // Each line has the form section|name=value: "Tags|Group=4" is split into "Tags", "Group"
        // and "4".
        const QString name = line.section(u'|', 1).section(u'=', 0, 0);
        if (QStringList{"AlbumDepth", "PageSize", "LinkUp", "LinkPrev", "LinkNext", "DefTextAlbum"}.contains(
                name))
            continue;
        // The value is everything after the first equals sign, so a value with further equals
        // signs of its own, as HTML attributes have, is not cut short.
        registry.writeString(key() + u'\\' + line.section(u'|', 0, 0), name, line.section(u'=', 1));
    }
    const auto scheme = readScheme(registry, QString(), Home);
    ASSERT_TRUE(scheme.has_value());
    // The expected texts come from a freshly made TemplateSet, so the defaults in the table of
    // fields and those of the struct have to agree.
    const TemplateSet defaults;
    EXPECT_EQ(scheme->templates.AlbumDepth, 0);
    EXPECT_EQ(scheme->templates.PageSize, 0);
    EXPECT_EQ(scheme->templates.DefTextAlbum, defaults.DefTextAlbum);
    EXPECT_EQ(scheme->templates.LinkUp, defaults.LinkUp);
    EXPECT_EQ(scheme->templates.LinkPrev, defaults.LinkPrev);
    EXPECT_EQ(scheme->templates.LinkNext, defaults.LinkNext);
    EXPECT_EQ(scheme->templates.StartBody, "old:0");
    EXPECT_EQ(scheme->templates.Group, 4);
    EXPECT_EQ(scheme->templates.DefTextNones, "old:11");

    store.LoadTagsFromFolder(QString());
    EXPECT_EQ(fields.value(u"AlbumDepth"), "0");
    EXPECT_EQ(fields.value(u"PageSize"), "0");
    EXPECT_EQ(fields.value(u"DefTextAlbum"), DefaultAlbumDefinition.toString());
    EXPECT_EQ(fields.value(u"LinkNext"), DefaultLinkNext.toString());
    store.SaveTags();
    // Reads back with "-" as the fallback: the default link can only come out if the save wrote
    // it, and from then on the scheme has its own copy.
    EXPECT_EQ(registry.readString(key() + "\\Tags", u"LinkUp", "-"), DefaultLinkUp.toString());
    EXPECT_EQ(registry.readString(key() + "\\DefText", u"DefTextAlbum", "-"),
              DefaultAlbumDefinition.toString());
}

// The numbers always load, within the spin boxes' ranges: a text that is no
// whole number loads as 0, the page of old, never as an error that would
// leave the scheme half loaded. The templates load as the header's do, the
// album's definition as the other definitions.
TEST_F(SchemeStoreTest, AlbumSettingsLoadWithinTheirRanges)
{
    // AlbumDepth is kept within 0 to 32 and PageSize within 0 to 100000, so 33 gives 32 and -60
    // gives 0. The links get CR LF breaks as the tags do, while DefTextAlbum keeps its bare LF. An
    // empty LinkPrev stays empty, so a link can be switched off without the default coming back.
    const StoredValueCase cases[] = {
        {"AlbumDepth", nullptr, "0"},
        {"AlbumDepth", "2", "2"},
        {"AlbumDepth", " +7 ", "7"},
        {"AlbumDepth", "32", "32"},
        {"AlbumDepth", "33", "32"},
        {"AlbumDepth", "99999999999999999999", "32"},
        {"AlbumDepth", "-1", "0"},
        {"AlbumDepth", "-99999999999999999999", "0"},
        {"AlbumDepth", "", "0"},
        {"AlbumDepth", "dos", "0"},
        {"AlbumDepth", "1.5", "0"},
        {"AlbumDepth", "0x10", "0"},
        {"PageSize", nullptr, "0"},
        {"PageSize", "60", "60"},
        {"PageSize", "100000", "100000"},
        {"PageSize", "100001", "100000"},
        {"PageSize", "-60", "0"},
        {"PageSize", "sesenta", "0"},
        {"LinkUp", nullptr, "<a href=\"$FILE\" rel=\"up\">$TITLE</a>"},
        {"LinkUp", "<a href=\"$FILE\">\nsubir</a>", "<a href=\"$FILE\">\r\nsubir</a>"},
        {"LinkPrev", nullptr, "<a href=\"$FILE\" rel=\"prev\">Anterior</a>"},
        {"LinkPrev", "", ""},
        {"LinkNext", nullptr, "<a href=\"$FILE\" rel=\"next\">Siguiente</a>"},
        {"LinkNext", "a\rb", "a\r\nb"},
        {"DefTextAlbum", nullptr,
         "<a href=\"$FILE\"><img src=\"$THUMB\" alt=\"$ALT\"><br>$TITLE</a> ($COUNT)"},
        {"DefTextAlbum", "$TITLE\n$COUNT", "$TITLE\n$COUNT"},
    };
    for (const StoredValueCase &c : cases)
        expectLoaded(c);
}
