/*
 * Runs a SchemeManager through start-up, creating, switching, saving and deleting schemes, and
 * compares what ends up in the registry, the combo box and the message list. The fixture's manager
 * works on a real registry file in a temporary directory, while its controls and dialogs are
 * in-memory fakes that the test body shares with it. A test usually plants store values or fills
 * the fakes, calls LoadTags as start-up, triggers the handlers and then checks the results. Stored
 * state has to be planted before LoadTags, because that call fills the combo box from the list.
 */
#include "schemes/SchemeManager.h"

#include "SchemeFakes.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace galerix;
using namespace galerix::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Handed to the manager as the directory to fall back on; it shows up as StartPath when nothing is
// stored.
const QString Home = QStringLiteral("/home/ana/Fotos/");

class SchemeManagerTest : public ::testing::Test
{
protected:
    // A fresh run of the program on the same store: new controls, start-up done.
    void restart()
    {
        // The fakes are overwritten in place, so the manager goes on using the same objects and
        // sees them empty. The manager itself is not rebuilt.
        fields = FakeFields();
        combo = FakeCombo();
        dialogs = FakeDialogs();
        manager.LoadTags();
    }

    void newScheme(const QString &name)
    {
        // The answer must be queued before the click, because the fake dialog takes it from the
        // front of the queue and fails the test when the queue is empty.
        dialogs.answers.push_back(name);
        manager.Button3Click();
    }

    void deleteScheme(const QString &name)
    {
        // The lookup is exact, including letter case, and takes the first match, so a name listed
        // twice selects its first item.
        combo.select(name);
        // A failed assertion leaves only this helper: the button is not pressed, and the calling
        // test goes on.
        ASSERT_GE(combo.current, 0) << name.toStdString();
        manager.Button4Click();
    }

    // List values as "number=name", in creation order.
    QStringList list()
    {
        QStringList lines;
        for (const RegistryValue &value : registry.values(layout::listKey()))
            lines.append(value.name + u'=' + registryText(value));
        return lines;
    }

    // Writes list entries and scheme keys straight into the store, bypassing the manager and its
    // name checks. This allows gaps, duplicates and names that the dialog would refuse. The
    // entries are created in the order given, which is also the order list() reports.
    void plantList(std::initializer_list<std::pair<const char *, const char *>> entries)
    {
        for (const auto &[number, name] : entries) {
            registry.writeString(layout::listKey(), QString::fromUtf8(number), QString::fromUtf8(name));
            registry.createKey(layout::schemeKey(QString::fromUtf8(name)));
        }
    }

    // Without a name this is the root key, whose own Tags, DefText and Options sections hold the
    // default scheme.
    QString key(const QString &name = QString()) const { return layout::schemeKey(name); }

    // The order of these members matters: the directory must exist before the registry file is
    // opened in it, and the manager comes last because it is built on all the others. Destruction
    // runs the other way round, so the manager goes first and the directory last.
    QTemporaryDir m_dir;
    Registry registry{m_dir.filePath("registry.db")};
    FakeFields fields;
    FakeCombo combo;
    FakeDialogs dialogs;
    SchemeManager manager{registry, fields, combo, dialogs, Home};
};

} // namespace

TEST_F(SchemeManagerTest, FirstStartLeavesTheRootAndAnEmptyList)
{
    manager.LoadTags();
    EXPECT_THAT(combo.items, IsEmpty());
    EXPECT_EQ(combo.current, -1);
    EXPECT_EQ(fields.value(u"Group"), "1");
    EXPECT_EQ(fields.value(u"StartPath"), Home);
    // Loading shows default values in the fields but writes none of them: only the empty list key
    // is created.
    EXPECT_THAT(dump(registry), ElementsAre("Folders"));
    // With no entries the first free list number is 1.
    EXPECT_EQ(manager.MinorTag(), 1);
}

TEST_F(SchemeManagerTest, GenerateWithoutASelectedSchemeSavesOnlyTheDefault)
{
    manager.LoadTags();
    fields.fill("g");
    manager.saveBeforeGenerate();

    const QStringList values = savedValues(QString(), "g");
    QStringList expected;
    // The dump lists keys by name but values in creation order. The saved lines are therefore cut
    // into sections and put in key order, with the empty list key between DefText and Options.
    expected << "DefText" << sectionOf(values, u"DefText") << "Folders"
             << "Options" << sectionOf(values, u"Options") << "Tags" << sectionOf(values, u"Tags");
    EXPECT_THAT(dump(registry), ElementsAreArray(expected));
}

TEST_F(SchemeManagerTest, GenerateWithASelectedSchemeSavesBothAlike)
{
    manager.LoadTags();
    newScheme("Fotos");
    // Selecting in the fake moves the index without raising a change event, so nothing is loaded
    // over the fields filled next.
    combo.select("Fotos");
    fields.fill("g");
    manager.saveBeforeGenerate();

    const QStringList root = savedValues(QString(), "g");
    const QStringList fotos = savedValues("Fotos", "g");
    QStringList expected;
    // "Folders" sorts before "Fotos", so the list entry comes ahead of the scheme's own subtree,
    // and the root's Options and Tags follow it.
    expected << "DefText" << sectionOf(root, u"DefText") << "Folders"
             << "Folders|1=Fotos"
             << "Fotos"
             << "Fotos\\DefText" << sectionOf(fotos, u"DefText") << "Fotos\\Options"
             << sectionOf(fotos, u"Options") << "Fotos\\Tags" << sectionOf(fotos, u"Tags") << "Options"
             << sectionOf(root, u"Options") << "Tags" << sectionOf(root, u"Tags");
    EXPECT_THAT(dump(registry), ElementsAreArray(expected));
}

TEST_F(SchemeManagerTest, NewSchemeIsCreatedEmptyListedAndNotSelected)
{
    manager.LoadTags();
    // Gives the editors recognisable contents, so that anything copied from them into the new
    // scheme would show in the dump.
    fields.fill("editado");
    newScheme("Fotos");

    EXPECT_THAT(dump(registry), ElementsAre("Folders", "Folders|1=Fotos", "Fotos"));
    EXPECT_THAT(combo.items, ElementsAre("Fotos"));
    EXPECT_EQ(combo.current, -1);
    EXPECT_THAT(dialogs.messages, IsEmpty());

    // Choosing it loads the defaults: nothing of the editors went into it.
    combo.select("Fotos");
    manager.ComboBox1Change();
    EXPECT_EQ(fields.value(u"StartBody"), "");
    EXPECT_EQ(fields.value(u"Group"), "1");
}

TEST_F(SchemeManagerTest, AnExistingNameInAnyLetterCaseIsRefusedAndNotAppended)
{
    manager.LoadTags();
    newScheme("Fotos");
    const QStringList before = dump(registry);
    for (const char *name : {"Fotos", "FOTOS", "fotos"}) {
        // Each refused attempt must leave exactly one message, which is why the messages are
        // cleared after every round.
        newScheme(name);
        EXPECT_THAT(dialogs.messages, ElementsAre("Esquema ya existente.")) << name;
        dialogs.messages.clear();
    }
    EXPECT_THAT(combo.items, ElementsAre("Fotos"));
    EXPECT_EQ(dump(registry), before);
}

TEST_F(SchemeManagerTest, CancellingTheDialogChangesNothing)
{
    manager.LoadTags();
    const QStringList before = dump(registry);
    // Queued directly because newScheme() can only supply an accepted name.
    dialogs.answers.push_back(std::nullopt);
    manager.Button3Click();
    EXPECT_THAT(combo.items, IsEmpty());
    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_EQ(dump(registry), before);
}

TEST_F(SchemeManagerTest, NamesThatReachTheStoresOwnKeysAreRefused)
{
    manager.LoadTags();
    fields.fill("default");
    // Saving the default first creates the Tags, DefText and Options keys, so that a refused name
    // which still touched one of them would change the dump.
    manager.saveBeforeGenerate();
    const QStringList before = dump(registry);

    // One character over the limit for a single part; 255 characters are accepted further down.
    // The limit applies to each part between backslashes, so the short "a" in front does not help.
    const QString longPart(256, u'n');
    // A reserved word is refused in any letter case and as any part of the path, first as in
    // "Options\x" or last as in "Fotos\Tags". A backslash is allowed only between two non-empty
    // parts.
    const struct
    {
        QString name;
        QString message;
    } refused[] = {
        {"", msg::schemeNameEmpty()},
        {"Tags", msg::schemeNameReserved().arg("Tags")},
        {"folders", msg::schemeNameReserved().arg("folders")},
        {"DEFTEXT", msg::schemeNameReserved().arg("DEFTEXT")},
        {"oPtIoNs", msg::schemeNameReserved().arg("oPtIoNs")},
        {"Fotos\\Tags", msg::schemeNameReserved().arg("Fotos\\Tags")},
        {"Options\\x", msg::schemeNameReserved().arg("Options\\x")},
        {"\\Fotos", msg::schemeNameBackslash().arg("\\Fotos")},
        {"Fotos\\", msg::schemeNameBackslash().arg("Fotos\\")},
        {"a\\\\b", msg::schemeNameBackslash().arg("a\\\\b")},
        {"\\", msg::schemeNameBackslash().arg("\\")},
        {"a\\" + longPart, msg::schemeNamePartTooLong().arg("a\\" + longPart)},
        // Pasted into the one-line edit, they would break the list and registry files.
        {"Fotos\nViejas", msg::schemeNameControl()},
        {"Fotos\r\n", msg::schemeNameControl()},
        {"a\tb", msg::schemeNameControl()},
        {QStringLiteral("a") + QChar(0x7F), msg::schemeNameControl()},
        {QStringLiteral("a") + QChar(0x85), msg::schemeNameControl()},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), msg::schemeNameControl()},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        newScheme(c.name);
        EXPECT_THAT(dialogs.messages, ElementsAre(c.message));
        dialogs.messages.clear();
    }
    EXPECT_THAT(combo.items, IsEmpty());
    EXPECT_EQ(dump(registry), before);

    // The near misses: a reserved word inside a longer name, a part of exactly 255 characters and
    // a single space are all valid.
    for (const QString &accepted :
         {QStringLiteral("Tagsx"), QStringLiteral("Mis Tags"), QString(255, u'n'), QStringLiteral(" ")})
        EXPECT_FALSE(schemeNameProblem(accepted).has_value()) << accepted.toStdString();
}

TEST_F(SchemeManagerTest, ANestedNameMakesNestedKeys)
{
    manager.LoadTags();
    newScheme("a\\b");
    // The parent key "a" comes into being along with "a\b" but gets no list entry. Keys sort
    // without regard to case here, so "a" stands before "Folders".
    EXPECT_THAT(dump(registry), ElementsAre("a", "a\\b", "Folders", "Folders|1=a\\b"));
    EXPECT_THAT(combo.items, ElementsAre("a\\b"));

    // Refused although no such scheme is listed: the key "a" exists, and the store matches names
    // in any case.
    newScheme("A");
    EXPECT_THAT(dialogs.messages, ElementsAre("Esquema ya existente."));

    deleteScheme("a\\b");
    // Deleting removes only the last key of the path; the parent stays.
    EXPECT_THAT(dump(registry), ElementsAre("a", "Folders"));
    EXPECT_THAT(combo.items, IsEmpty());
}

TEST_F(SchemeManagerTest, EveryListedSchemeIsOfferedInNumberOrderAlsoAboveAGap)
{
    // Planted out of order and with gaps. Sorting must be numeric, since as text "10" would come
    // before "2".
    plantList({{"10", "Diez"}, {"2", "Dos"}, {"1", "Uno"}, {"4", "Cuatro"}});
    // Neither "01" nor "x" counts as a list number, so these two values are not offered.
    registry.writeString(layout::listKey(), u"01", "cero uno");
    registry.writeString(layout::listKey(), u"x", "equis");
    manager.LoadTags();
    EXPECT_THAT(combo.items, ElementsAre("Uno", "Dos", "Cuatro", "Diez"));
    EXPECT_EQ(combo.current, -1);

    newScheme("Tres");
    // The lowest free number is 3. The new item still goes to the end of the combo box, and only
    // the next start puts it between 2 and 4.
    EXPECT_EQ(registry.readString(layout::listKey(), u"3", "-"), "Tres");
    EXPECT_THAT(combo.items, ElementsAre("Uno", "Dos", "Cuatro", "Diez", "Tres"));
    restart();
    EXPECT_THAT(combo.items, ElementsAre("Uno", "Dos", "Tres", "Cuatro", "Diez"));
}

TEST_F(SchemeManagerTest, DeletingRemovesTheListValueThatHoldsTheName)
{
    plantList({{"1", "A"}, {"2", "B"}, {"3", "C"}});
    manager.LoadTags();

    deleteScheme("A");
    EXPECT_THAT(list(), ElementsAre("2=B", "3=C"));
    EXPECT_THAT(combo.items, ElementsAre("B", "C"));
    EXPECT_EQ(combo.current, -1);
    EXPECT_FALSE(registry.keyExists(key("A")));

    // C now stands second in the combo box but keeps its number 3.
    deleteScheme("C");
    EXPECT_THAT(list(), ElementsAre("2=B"));
    EXPECT_THAT(combo.items, ElementsAre("B"));
    EXPECT_TRUE(registry.keyExists(key("B")));
    EXPECT_FALSE(registry.keyExists(key("C")));

    // A new name fills the lowest gap and goes to the end of the combo box.
    newScheme("D");
    // The list shows creation order, so number 1, written last, comes second. After the restart
    // the order by number puts D first.
    EXPECT_THAT(list(), ElementsAre("2=B", "1=D"));
    restart();
    EXPECT_THAT(combo.items, ElementsAre("D", "B"));
}

TEST_F(SchemeManagerTest, DeletingTheFirstOfThreeHidesNoOther)
{
    plantList({{"1", "A"}, {"2", "B"}, {"3", "C"}});
    manager.LoadTags();
    deleteScheme("A");
    restart();
    EXPECT_THAT(combo.items, ElementsAre("B", "C"));
}

TEST_F(SchemeManagerTest, DeletingANameListedTwiceRemovesAllItsEntries)
{
    plantList({{"1", "Fotos"}, {"2", "Otro"}, {"3", "Fotos"}});
    manager.LoadTags();
    // The index is set by hand because select() would stop at the first "Fotos", and here the
    // second one has to be chosen.
    combo.current = 2;
    manager.Button4Click();
    EXPECT_THAT(list(), ElementsAre("2=Otro"));
    EXPECT_THAT(combo.items, ElementsAre("Otro"));
}

TEST_F(SchemeManagerTest, DeletingMatchesEntriesAsTheStoreMatchesNames)
{
    // One scheme key, listed under two spellings: no entry may outlive it.
    plantList({{"1", "Fotos"}, {"2", "Otro"}, {"3", "FOTOS"}, {"4", "Ñandú"}, {"5", "ñANDÚ"}});
    manager.LoadTags();
    // The first deletion goes by the second spelling listed. The next one goes by the first
    // spelling and has letters outside ASCII, which must match without regard to case too.
    deleteScheme("FOTOS");
    deleteScheme("Ñandú");
    EXPECT_THAT(list(), ElementsAre("2=Otro"));
    EXPECT_THAT(combo.items, ElementsAre("Otro"));
    EXPECT_FALSE(registry.keyExists(key("Fotos")));
    EXPECT_FALSE(registry.keyExists(key("Ñandú")));
    restart();
    EXPECT_THAT(combo.items, ElementsAre("Otro"));
}

TEST_F(SchemeManagerTest, ASchemeNamedWithAControlCharacterEarlierCanStillBeDeleted)
{
    // The dialog refuses a tab in a new name, so the entry is planted. Deletion must not apply
    // that rule, or the scheme could not be removed.
    plantList({{"1", "dos\tpartes"}, {"2", "Otro"}});
    manager.LoadTags();
    deleteScheme("dos\tpartes");
    EXPECT_THAT(list(), ElementsAre("2=Otro"));
    EXPECT_FALSE(registry.keyExists(key("dos\tpartes")));
}

TEST_F(SchemeManagerTest, WithoutAWritableStoreGenerateSavesNothingAndSaysSoOnce)
{
    // Stands for a store that could not be opened; the text given is the reason that later appears
    // in the message.
    const std::unique_ptr<Registry> unavailable
        = Registry::unavailable(m_dir.filePath("registry.db"), QStringLiteral("el almacén está dañado"));
    SchemeManager readOnly{*unavailable, fields, combo, dialogs, Home};

    readOnly.LoadTags(); // nothing to create, nothing to raise
    EXPECT_EQ(fields.values["DefTextPairs"], layout::DefaultDefinition.toString());
    EXPECT_EQ(fields.values["StartPath"], Home);

    fields.fill("editado");
    readOnly.saveBeforeGenerate();
    // The second save must stay silent, so one message is expected for two calls.
    readOnly.saveBeforeGenerate();
    EXPECT_THAT(dialogs.messages,
                ElementsAre(msg::schemeNotStored().arg(QStringLiteral("el almacén está dañado"))));
    // Creating a scheme raises an error instead of silently doing nothing.
    EXPECT_THROW(readOnly.CreateTagFolder(QStringLiteral("Nuevo")), Error);
}

TEST_F(SchemeManagerTest, DeletingWithoutANameDeletesNothing)
{
    // The second entry has an empty name, which maps to the root key. Deleting that key would take
    // the default scheme, the list and every named scheme with it.
    plantList({{"1", "A"}, {"2", ""}});
    manager.LoadTags();
    fields.fill("default");
    manager.saveBeforeGenerate();
    const QStringList before = dump(registry);

    combo.current = -1;
    manager.Button4Click();
    combo.select("");
    // Makes sure the nameless item really is selected, so that the second click differs from the
    // first, made with no selection.
    ASSERT_EQ(combo.current, 1);
    manager.Button4Click();

    EXPECT_EQ(dump(registry), before);
    EXPECT_THAT(combo.items, ElementsAre("A", ""));
}

TEST_F(SchemeManagerTest, DeletingAListedReservedNameKeepsTheDefaultScheme)
{
    // An entry an older version could list: its key is the default's Tags section.
    registry.writeString(layout::listKey(), u"1", "Tags");
    manager.LoadTags();
    fields.fill("default");
    manager.store().SaveTags();

    deleteScheme("Tags");
    EXPECT_THAT(list(), IsEmpty());
    EXPECT_THAT(combo.items, IsEmpty());
    // The list entry goes, but the Tags section must keep the full number of values a save writes.
    EXPECT_EQ(registry.values(key() + "\\Tags").size(), savedTagsCount());
}

TEST_F(SchemeManagerTest, SwitchingLoadsTheChosenSchemeWithoutSaving)
{
    manager.LoadTags();
    newScheme("Fotos");
    combo.select("Fotos");
    fields.fill("fotos");
    // With Fotos selected this writes both Fotos and the default scheme, so the default loaded
    // below carries the tag "fotos" as well.
    manager.saveBeforeGenerate();

    fields.fill("editado, sin guardar");
    combo.addItem("");
    combo.select("");
    manager.ComboBox1Change(); // the empty item: the default scheme
    EXPECT_EQ(fields.value(u"StartBody"), "fotos:0");
    // The unsaved edits are dropped by the switch and must not have reached the scheme that was
    // selected before.
    EXPECT_EQ(registry.readString(key("Fotos") + "\\Tags", u"StartBody", "-"), "fotos:0");

    // A listed scheme whose key is gone loads the defaults and gets its key back.
    combo.addItem("Perdido");
    combo.select("Perdido");
    manager.ComboBox1Change();
    EXPECT_EQ(fields.value(u"Group"), "1");
    EXPECT_TRUE(registry.keyExists(key("Perdido")));
}

TEST_F(SchemeManagerTest, AFailingDefaultSchemeStillListsTheNamedOnes)
{
    plantList({{"1", "A"}, {"2", "B"}});
    // A number where text is expected. The length 4 is given explicitly because the data contains
    // zero bytes, which would otherwise end the string early.
    registry.setValue(key() + "\\Tags", u"Group", RegType::Dword, QByteArray("\x05\0\0\0", 4));
    try {
        manager.LoadTags();
        ADD_FAILURE() << "the load error must be reported";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), "Invalid data type for 'Group'");
    }
    // The error must leave LoadTags only after the list has been filled, or one bad default value
    // would hide all named schemes.
    EXPECT_THAT(combo.items, ElementsAre("A", "B"));
    EXPECT_EQ(combo.current, -1);
}

TEST_F(SchemeManagerTest, AListEntryThatIsNotTextIsReportedAndTheOthersListed)
{
    plantList({{"1", "A"}, {"3", "C"}});
    registry.setValue(layout::listKey(), u"2", RegType::Binary, "B");
    EXPECT_THROW(manager.LoadTags(), Error);
    EXPECT_THAT(combo.items, ElementsAre("A", "C"));
    // Number 2 stays taken although its value cannot be read, so a new scheme gets 4 and does not
    // overwrite it.
    EXPECT_EQ(manager.MinorTag(), 4);
}
