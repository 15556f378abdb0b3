/*
 * Exercises the settings store, a tree of keys with typed values kept in an SQLite file, through
 * its public calls. The first half covers the rules of the tree: spelling, types, order, deletion,
 * limits and transactions. The second half opens paths that hold no usable store, or one that
 * can't be written, and checks both the message and that the file is left as it was. Tests often
 * open a Registry in an inner block, so that it is closed before the file is reopened, read as
 * bytes or altered.
 */
#include "platform/store/Registry.h"

#include "platform/base/Error.h"
#include "platform/store/StoreMessages.h"
#include "tests/shared/ReadOnlyFolder.h"
#include "tests/shared/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>

using namespace galerix;

// Lets GoogleTest show a QString as quoted text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// These tests read the store's messages in English, as the command line shows them.
const bool EnglishMessages = [] {
    // Runs while the program's globals are set up, before any test; the value returned only serves
    // to initialize the constant.
    msg::currentLanguage() = msg::Language::English;
    return true;
}();

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and no store.
class RegistryTest : public ::testing::Test
{
protected:
    // Neither cfg nor cfg/galerix exists at first; a store opened for writing has to create both.
    QString dbPath() const { return m_dir.filePath(QStringLiteral("cfg/galerix/registry.db")); }

    QTemporaryDir m_dir;
};

// Takes the bytes as numbers, so zeros in the middle or at the end are kept, which a plain string
// literal would lose.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray data;
    for (unsigned char c : list)
        data.append(static_cast<char>(c));
    return data;
}

// Keeps the order in which the store gave the values, since that order is itself tested.
std::vector<QString> names(const QList<RegistryValue> &values)
{
    std::vector<QString> result;
    for (const auto &value : values)
        result.push_back(value.name);
    return result;
}

// The message of the error the action raises, empty when it raises none.
std::string errorOf(const std::function<void()> &action)
{
    // Only the store's own Error is turned into text; any other exception goes on and fails the
    // test.
    try {
        action();
    } catch (const Error &error) {
        return error.message().toStdString();
    }
    return std::string();
}

} // namespace

TEST_F(RegistryTest, CreatesTheFileAndItsFolderOnFirstUse)
{
    {
        Registry registry(dbPath());
        registry.createKey(u"Software\\Vantrel\\Galerix\\Tags");
    }
    ASSERT_TRUE(QFile::exists(dbPath()));
    Registry reopened(dbPath());
    // One backslash at the start and one at the end are ignored, and creating Tags has created the
    // keys above it.
    EXPECT_TRUE(reopened.keyExists(u"\\Software\\Vantrel\\Galerix\\"));
    EXPECT_TRUE(reopened.keyExists(u"Software\\Vantrel\\Galerix\\Tags"));
    EXPECT_FALSE(reopened.keyExists(u"Software\\Vantrel\\Galerix\\Options"));
}

TEST_F(RegistryTest, DefaultPathFollowsXdgConfigHome)
{
    const galerix::test::ScopedEnv config("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    EXPECT_EQ(Registry::defaultDatabasePath(), m_dir.path() + "/galerix/registry.db");
}

TEST_F(RegistryTest, ValuesKeepTypeBytesAndCreationOrder)
{
    Registry registry(dbPath());
    const QString key = QStringLiteral("Software\\Test");
    registry.setValue(key, u"b", RegType::Dword, bytes({0x2a, 0, 0, 0}));
    registry.writeString(key, u"a", QStringLiteral("uno"));
    registry.setValue(key, u"c", RegType::Binary, bytes({0, 0xff, 0}));
    // Replacing keeps the first spelling and the place.
    registry.writeString(key, u"B", QStringLiteral("dos"));

    const auto values = registry.values(key);
    EXPECT_THAT(names(values), ElementsAre("b", "a", "c"));
    // Writing "B" found the value "b" and replaced its type along with its data: it was a Dword
    // and is now text.
    EXPECT_EQ(values[0].type, RegType::Sz);
    EXPECT_EQ(values[0].data, QByteArray("dos"));
    EXPECT_EQ(values[1].data, QByteArray("uno")); // no terminating zero
    EXPECT_EQ(values[2].type, RegType::Binary);
    EXPECT_EQ(values[2].data, bytes({0, 0xff, 0}));

    // A null QByteArray must still be stored as a value that exists and has no data, which is not
    // the same as no value.
    const auto empty = QByteArray();
    registry.setValue(key, u"", RegType::Binary, empty); // the key's unnamed value
    ASSERT_TRUE(registry.value(key, u"").has_value());
    EXPECT_TRUE(registry.value(key, u"")->data.isEmpty());
}

TEST_F(RegistryTest, NamesIgnoreLetterCaseAcrossUnicodeAndKeepTheirSpelling)
{
    Registry registry(dbPath());
    // The last key begins with U+10428, which takes two UTF-16 units (D801 DC28). Its capital
    // U+10400 is D801 DC00, so letter case has to be matched by whole characters, not by single
    // units.
    registry.createKey(u"Software\\árbol\\Ωμέγα\\\U00010428x");
    registry.writeString(u"Software\\árbol", u"Grüße", QStringLiteral("hola"));

    struct Case
    {
        const char16_t *path;
        bool exists;
    };
    const Case cases[] = {
        {u"SOFTWARE\\ÁRBOL", true},
        {u"software\\Árbol\\ΩΜΈΓΑ", true},
        {u"software\\árbol\\ωμέγα\\\U00010400X", true}, // outside the 16-bit range
        {u"software\\arbol", false}, // accents are letters, not case
    };
    for (const Case &c : cases)
        EXPECT_EQ(registry.keyExists(c.path), c.exists) << QString::fromUtf16(c.path).toStdString();

    // Whatever the spelling of the question, the answer has the spelling each key was created
    // with.
    EXPECT_THAT(registry.subkeys(u"SOFTWARE"), ElementsAre("árbol"));
    EXPECT_EQ(registry.spelledPath(u"SOFTWARE\\ÁRBOL\\ΩΜΈΓΑ"), QStringLiteral("Software\\árbol\\Ωμέγα"));
    EXPECT_EQ(registry.readString(u"software\\ÁRBOL", u"GRÜSSE", QStringLiteral("-")), "-")
        << "no locale rules: ß has no simple upper-case letter";
    // Ü matches ü and ß matches itself, so this name is found where the one with SS was not.
    EXPECT_EQ(registry.readString(u"software\\ÁRBOL", u"GRÜßE", QString()), "hola");

    // Creating a key again under another spelling keeps the first one.
    registry.createKey(u"SOFTWARE\\ÁRBOL\\Hoja");
    // Hoja was created through a path in capitals, but the keys above it already existed and keep
    // their own spelling; only the new part is taken as typed.
    EXPECT_EQ(registry.spelledPath(u"software\\árbol\\hoja"), QStringLiteral("Software\\árbol\\Hoja"));
}

TEST_F(RegistryTest, ReadStringAcceptsOnlyTextTypes)
{
    Registry registry(dbPath());
    const QString key = QStringLiteral("K");
    // The length is given because the literal has a zero inside: 5 + 1 + 5 = 11 bytes. Reading
    // stops at that zero and returns "texto".
    registry.setValue(key, u"zero", RegType::Sz, QByteArray("texto\0resto", 11));
    registry.setValue(key, u"expand", RegType::ExpandSz, QByteArray("%HOME%\\x"));
    registry.setValue(key, u"empty", RegType::Sz, QByteArray());
    registry.setValue(key, u"dword", RegType::Dword, bytes({12, 0, 0, 0}));
    registry.setValue(key, u"binary", RegType::Binary, QByteArray("12"));
    registry.setValue(key, u"multi", RegType::MultiSz, QByteArray("a\0b\0\0", 5));

    EXPECT_EQ(registry.readString(key, u"zero", "-"), "texto");
    EXPECT_EQ(registry.readString(key, u"expand", "-"), "%HOME%\\x");
    // A stored empty text is returned as such; the default stands in only for a value or key that
    // does not exist.
    EXPECT_EQ(registry.readString(key, u"empty", "-"), "");
    EXPECT_EQ(registry.readString(key, u"missing", "-"), "-");
    EXPECT_EQ(registry.readString(u"K\\NoSection", u"zero", "-"), "-");
    // A value that is there but is not text raises an error instead of giving the default, even
    // for the binary one whose bytes would read as "12".
    for (const char16_t *name : {u"dword", u"binary", u"multi"}) {
        EXPECT_EQ(errorOf([&] { registry.readString(key, name, "-"); }),
                  QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
    }
    EXPECT_TRUE(registry.valueExists(key, u"DWORD"));
}

TEST_F(RegistryTest, DeleteKeyRemovesEverythingBeneathIt)
{
    Registry registry(dbPath());
    registry.writeString(u"R\\a", u"v", "1");
    registry.writeString(u"R\\a\\b\\c", u"v", "2");
    // Its path begins with the same letters as R\a, but it is a sibling. A deletion that matched
    // the bare prefix, without the backslash, would take it too.
    registry.writeString(u"R\\ab", u"v", "3");
    registry.writeString(u"R", u"v", "4");

    EXPECT_TRUE(registry.deleteKey(u"r\\A"));
    EXPECT_FALSE(registry.keyExists(u"R\\a"));
    EXPECT_FALSE(registry.keyExists(u"R\\a\\b\\c"));
    EXPECT_THAT(registry.subkeys(u"R"), ElementsAre("ab"));
    EXPECT_EQ(registry.readString(u"R\\ab", u"v", "-"), "3");
    EXPECT_EQ(registry.readString(u"R", u"v", "-"), "4");
    // The key went with the first call, so there is nothing left to delete and the result is
    // false.
    EXPECT_FALSE(registry.deleteKey(u"R\\a"));
    // Re-created, the key starts empty.
    registry.createKey(u"R\\a");
    // Leftovers of the deleted tree, the key b or the value v, would show up here again.
    EXPECT_TRUE(registry.subkeys(u"R\\a").isEmpty());
    EXPECT_TRUE(registry.values(u"R\\a").isEmpty());

    // Both spellings stand for the root, which can't be deleted: the call returns false and R
    // stays.
    EXPECT_FALSE(registry.deleteKey(u""));
    EXPECT_FALSE(registry.deleteKey(u"\\"));
    EXPECT_TRUE(registry.keyExists(u"R"));
}

TEST_F(RegistryTest, DeleteValueLeavesTheOthers)
{
    Registry registry(dbPath());
    registry.writeString(u"K", u"1", "a");
    registry.writeString(u"K", u"2", "b");
    EXPECT_TRUE(registry.deleteValue(u"K", u"1"));
    EXPECT_FALSE(registry.deleteValue(u"K", u"1"));
    // A key that does not exist is answered like a missing value, with false and no error.
    EXPECT_FALSE(registry.deleteValue(u"Missing", u"1"));
    EXPECT_THAT(names(registry.values(u"K")), ElementsAre("2"));
}

TEST_F(RegistryTest, RefusesKeyPathsAndValueNamesTheRegistryCannotHold)
{
    Registry registry(dbPath());
    // Names and depths exactly at the limit are accepted first, so that the refusals below show
    // the limit is not one too low.
    const QString longest(MaxRegistryKeyName, u'k');
    registry.createKey(QStringLiteral("A\\") + longest);
    EXPECT_TRUE(registry.keyExists(QStringLiteral("a\\") + longest));

    // Joins MaxRegistryKeyDepth keys called k into one path, the deepest that is allowed.
    const QString deepest = QStringList(MaxRegistryKeyDepth, QStringLiteral("k")).join(u'\\');
    registry.createKey(deepest);
    EXPECT_TRUE(registry.keyExists(deepest));

    const QString tooLong = longest + u'k';
    const QString tooDeep = deepest + QStringLiteral("\\k");
    // In order: an empty name in the middle, two leading backslashes where one is allowed, a name
    // one character too long, and a path one level too deep.
    for (const QString &path :
         {QStringLiteral("A\\\\B"), QStringLiteral("\\\\A"), QStringLiteral("A\\") + tooLong, tooDeep}) {
        EXPECT_EQ(errorOf([&] { registry.createKey(path); }),
                  QStringLiteral("Failed to create key %1").arg(path).toStdString());
        // Writing a value creates its key first, so a bad path fails with the message about the
        // key, not the one about the value.
        EXPECT_EQ(errorOf([&] { registry.writeString(path, u"v", "x"); }),
                  QStringLiteral("Failed to create key %1").arg(path).toStdString());
        EXPECT_FALSE(registry.keyExists(path));
    }
    // The refused deeper path must not leave anything behind under the deepest key.
    EXPECT_TRUE(registry.subkeys(deepest).isEmpty());
    const QString longName(MaxRegistryValueName + 1, u'v');
    EXPECT_EQ(errorOf([&] { registry.writeString(u"A", longName, "x"); }),
              QStringLiteral("Failed to set data for '%1'").arg(longName).toStdString());
    EXPECT_TRUE(registry.values(u"A").isEmpty());
}

TEST_F(RegistryTest, TransactionLandsWholeOrNotAtAll)
{
    Registry registry(dbPath());
    registry.writeString(u"K", u"old", "1");
    {
        // Leaving the block without commit undoes all that was written in it, including the key
        // Sub that the second write had created.
        Registry::Transaction transaction(registry);
        registry.writeString(u"K", u"old", "2");
        registry.writeString(u"K\\Sub", u"new", "x");
        // not committed
    }
    EXPECT_EQ(registry.readString(u"K", u"old", "-"), "1");
    EXPECT_FALSE(registry.keyExists(u"K\\Sub"));

    {
        Registry::Transaction outer(registry);
        registry.writeString(u"K", u"a", "1");
        try {
            // A transaction inside another can fail alone: the exception destroys inner before its
            // commit, which undoes b, while outer stays open and can still commit a.
            Registry::Transaction inner(registry);
            registry.writeString(u"K", u"b", "2");
            throw Error("stop");
        } catch (const Error &) {
        }
        outer.commit();
    }
    EXPECT_TRUE(registry.valueExists(u"K", u"a"));
    EXPECT_FALSE(registry.valueExists(u"K", u"b"));

    // A committed change is seen by another connection to the same file.
    Registry other(dbPath());
    EXPECT_EQ(other.readString(u"K", u"a", "-"), "1");
}

TEST_F(RegistryTest, ReadOnlyAccessNeverWrites)
{
    {
        // With read-only access a missing file is no error: the store reads as empty, and no file
        // is created for it.
        Registry missing(dbPath(), Registry::Access::ReadOnly);
        EXPECT_FALSE(missing.keyExists(u"Software"));
        EXPECT_EQ(missing.readString(u"Software", u"x", "def"), "def");
        EXPECT_THAT(errorOf([&] { missing.createKey(u"Software"); }),
                    HasSubstr("Cannot write the settings store"));
    }
    EXPECT_FALSE(QFile::exists(dbPath()));

    {
        Registry writer(dbPath());
        writer.writeString(u"Software", u"x", "1");
    }
    Registry reader(dbPath(), Registry::Access::ReadOnly);
    EXPECT_EQ(reader.readString(u"Software", u"x", "def"), "1");
    // The refusal has to name the file, so that the user knows which store could not be written.
    EXPECT_THAT(errorOf([&] { reader.writeString(u"Software", u"x", "2"); }),
                HasSubstr(dbPath().toStdString()));
    EXPECT_THAT(errorOf([&] { reader.deleteKey(u"Software"); }),
                HasSubstr("Cannot write the settings store"));
    EXPECT_EQ(reader.readString(u"Software", u"x", "def"), "1");
}

// --- Files that are not a store --------------------------------------------

namespace {

// The ASSERT leaves this function only, not the test that called it. The file is flushed and
// closed when it goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Goes straight to SQLite, past the Registry class, to make databases that Registry itself would
// not write.
void makeForeignDatabase(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

TEST_F(RegistryTest, FilesThatAreNotAStoreAreReportedAndLeftAlone)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *message;
    };
    const Case cases[] = {
        {"text", [](const QString &p) { writeFile(p, QByteArray(5000, 'x')); },
         "is damaged or is not a settings store"},
        {"short", [](const QString &p) { writeFile(p, "x"); }, "is damaged or is not a settings store"},
        {"foreign", [](const QString &p) { makeForeignDatabase(p, "CREATE TABLE notes(t TEXT)"); },
         "is damaged or is not a settings store"},
        {"newer",
         [](const QString &p) {
             // The unnamed object creates a store and is destroyed at the end of the statement, so
             // the file is closed before its version is raised.
             Registry{p};
             makeForeignDatabase(p, "PRAGMA user_version = 99");
         },
         "was written by a newer version"},
        {"truncated",
         [](const QString &p) {
             {
                 Registry registry(p);
                 // At 200 characters each, the values take at least 40,000 bytes, so the file
                 // spans many database pages.
                 for (int i = 0; i < 200; ++i)
                     registry.writeString(u"K", QString::number(i), QString(200, 'v'));
             }
             // The first half, with the file header, stays as it was and the rest is overwritten
             // at about the same size, so the file still looks like a database from its start.
             QByteArray data = readFile(p);
             writeFile(p, data.left(data.size() / 2) + QByteArray(data.size() / 2, '\xee'));
         },
         "is damaged or is not a settings store"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QString::fromLatin1(c.name) + ".db");
        c.make(path);
        // Taken before the store is opened, to show afterwards that neither opening, reading nor
        // the refused write changed a byte.
        const QByteArray before = readFile(path);
        // The action opens, reads and writes, because the kinds of file may fail at different
        // steps; the first error ends it and is the one examined.
        const std::string message = errorOf([&] {
            Registry registry(path);
            // Damage deep inside the file shows only when it is read.
            for (int i = 0; i < 200; ++i)
                registry.readString(u"K", QString::number(i), QString());
            registry.writeString(u"K", u"x", "y");
        });
        EXPECT_THAT(message, HasSubstr(c.message));
        EXPECT_THAT(message, HasSubstr(path.toStdString()));
        EXPECT_EQ(readFile(path), before);
    }
}

TEST_F(RegistryTest, AnEmptyFileBecomesAStore)
{
    // The replacement puts the file directly in the temporary folder, at the path opened next;
    // writeFile creates no folders, so the usual path would fail.
    writeFile(dbPath().replace("cfg/galerix/registry.db", "empty.db"), QByteArray());
    Registry registry(m_dir.filePath("empty.db"));
    registry.writeString(u"K", u"v", "1");
    EXPECT_EQ(registry.readString(u"K", u"v", "-"), "1");
}

TEST_F(RegistryTest, TheWindowsReportStoreFailuresInSpanish)
{
    const QString folder = m_dir.filePath("folder.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    msg::currentLanguage() = msg::Language::Spanish;
    const std::string message = errorOf([&] { Registry registry(folder); });
    // The language is shared by the whole process, so it is put back before the check; other tests
    // compare English texts.
    msg::currentLanguage() = msg::Language::English;
    EXPECT_EQ(message,
              QStringLiteral("No se puede abrir el almacén de configuración %1: es una carpeta")
                  .arg(folder)
                  .toStdString());
}

TEST_F(RegistryTest, PlacesThatCannotHoldTheFileAreReportedByName)
{
    writeFile(m_dir.filePath("plain"), "not a folder");
    // The path needs folders below "plain", which is a regular file, so they can't be created.
    const QString underFile = m_dir.filePath("plain/galerix/registry.db");
    EXPECT_THAT(errorOf([&] { Registry registry(underFile); }),
                HasSubstr(QStringLiteral("Cannot open the settings store %1").arg(underFile).toStdString()));

    const QString folder = m_dir.filePath("folder.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THAT(errorOf([&] { Registry registry(folder); }),
                HasSubstr(QStringLiteral("Cannot open the settings store %1").arg(folder).toStdString()));
}

TEST_F(RegistryTest, AnythingButARegularFileIsRefusedAtOnce)
{
    // A FIFO would block the first read for ever; a device would be written over.
    const QString fifo = m_dir.filePath("fifo.db");
    // Nobody ever writes to this FIFO, so the test can only end if the store looks at the kind of
    // file before reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // In spite of its name, the link leads to /dev/null, a character device. The store has to
    // judge the target, not the link.
    const QString socketLink = m_dir.filePath("null.db");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), socketLink));
    for (const QString &path : {fifo, socketLink}) {
        // Read-only access is tried too, since reading alone is enough to hang on a FIFO.
        for (const Registry::Access access : {Registry::Access::ReadWrite, Registry::Access::ReadOnly}) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(errorOf([&] { Registry registry(path, access); }),
                      QStringLiteral("Cannot open the settings store %1: it is not a regular file "
                                     "(it is a FIFO, a device or a socket)")
                          .arg(path)
                          .toStdString());
        }
    }
    // The link itself must survive, not be replaced by a new store file.
    EXPECT_TRUE(QFileInfo(socketLink).isSymLink());
}

TEST_F(RegistryTest, AStoreInAReadOnlyFolderIsReadAndEveryWriteSaysWhy)
{
    {
        Registry registry(dbPath());
        // The store has to be filled and closed while its folder can still be written.
        registry.writeString(u"Software\\K", u"v", QStringLiteral("guardado"));
    }
    const QString folder = QFileInfo(dbPath()).absolutePath();
    // Read before the folder is made read-only, for the comparison after both kinds of access.
    const QByteArray before = readFile(dbPath());
    test::ReadOnlyFolder readOnly(folder);
    // Where the folder could not be made read-only, the writes below might succeed, so the test is
    // skipped with the reason given.
    if (!readOnly.ready())
        GTEST_SKIP() << readOnly.skipped().toStdString();

    for (const Registry::Access access : {Registry::Access::ReadWrite, Registry::Access::ReadOnly}) {
        Registry registry(dbPath(), access);
        EXPECT_FALSE(registry.isWritable());
        EXPECT_EQ(registry.readString(u"Software\\K", u"v", QString()), QStringLiteral("guardado"));
        EXPECT_THAT(registry.subkeys(u"Software"), ElementsAre(QStringLiteral("K")));
        // The reason for the refusal is compared for read-write access, where the caller expected
        // to write and the folder is what prevents it.
        if (access == Registry::Access::ReadWrite) {
            EXPECT_EQ(errorOf([&] { registry.writeString(u"Software\\K", u"v", QStringLiteral("x")); }),
                      QStringLiteral("Cannot write the settings store %1: the folder %2 is read-only")
                          .arg(dbPath(), folder)
                          .toStdString());
        }
    }
    EXPECT_EQ(readFile(dbPath()), before);
    // SQLite's write-ahead log would be a new file beside the store; reading must not have left
    // one.
    EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral("-wal")));

    // No store yet in a read-only folder: an empty hive, and writes refused.
    const QString missing = folder + QStringLiteral("/other.db");
    // Opening for read-write does not throw here although the file can't be created; the failure
    // waits for the first write.
    Registry empty(missing);
    EXPECT_FALSE(empty.keyExists(u"Software"));
    EXPECT_THAT(errorOf([&] { empty.createKey(u"Software"); }), HasSubstr("is read-only"));
}

TEST_F(RegistryTest, AStandInForAStoreThatCouldNotOpenReadsEmptyAndRefusesWrites)
{
    // Takes the path and the reason of a failure that has already happened, so callers can go on
    // with an object that reads as empty.
    const auto registry = Registry::unavailable(dbPath(), QStringLiteral("the store is damaged"));
    EXPECT_FALSE(registry->isWritable());
    EXPECT_FALSE(registry->keyExists(u"Software"));
    EXPECT_EQ(registry->readString(u"Software", u"v", QStringLiteral("-")), QStringLiteral("-"));
    // Writes repeat the given reason word for word, with no text of their own around it.
    EXPECT_EQ(errorOf([&] { registry->writeString(u"Software", u"v", QStringLiteral("x")); }),
              "the store is damaged");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dbPath()).absolutePath()));
}
