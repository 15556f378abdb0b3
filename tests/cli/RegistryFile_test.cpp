/*
 * Checks that a registry store survives being turned into registry file text or bytes, parsed into
 * a list of changes and applied to another store, and that faulty input is refused at the right
 * line. The export tests compare exact text; the round trips go store, bytes, changes, second
 * store, and then compare both ends. Parser tests need no store and look at the change list or at
 * the line and message of the error thrown. The last part covers the scheme list, whose numbered
 * entries may get a new number on import so that existing entries of the store are not
 * overwritten.
 */
#include "cli/RegistryFile.h"

#include "CliSupport.h"
#include "schemes/SchemeListing.h"
#include "schemes/SchemeStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace galerix;
using namespace galerix::test;
using ::testing::HasSubstr;
using Kind = RegistryFileChange::Kind;

namespace {

// Stores opened in a test body are locals, so they are destroyed before the fixture and its
// directory: each database is let go before its file is removed.
class RegistryFileTest : public ::testing::Test
{
protected:
    // The name picks the file inside the fixture's directory, so two stores in one test need two
    // names to be independent of each other.
    std::unique_ptr<Registry> openStore(const QString &name)
    {
        return std::make_unique<Registry>(m_dir.path() + u'/' + name + QStringLiteral(".db"));
    }

    // Made anew for each test and deleted with its contents afterwards, so no store leaks from one
    // test into the next.
    QTemporaryDir m_dir;
};

// Ends every entry with CRLF, the last one too: {"a", ""} gives "a\r\n\r\n". An empty entry is
// therefore a blank line, and an entry count is a line count unless an entry carries a line break
// of its own. The pointers are read only during the call, which lets callers pass constData() of a
// temporary.
QString lines(std::initializer_list<const char *> list)
{
    QString text;
    for (const char *line : list)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

// Hands the reader UTF-8 without a byte order mark, whichever header the text has. Tests about
// other encodings must call parseRegistryFile with their own bytes.
QList<RegistryFileChange> parseText(const QString &text)
{
    return parseRegistryFile(text.toUtf8());
}

TEST_F(RegistryFileTest, ExportIsWrittenAsTheRegistryEditorWritesIt)
{
    auto store = openStore(QStringLiteral("a"));
    const QString root = rootKey();
    store->writeString(root, QStringLiteral("Name"), QStringLiteral("say \"hi\" C:\\dir\\"));
    // The empty name is the key's unnamed value, which the file writes as @ without quotes.
    store->writeString(root, QString(), QStringLiteral("unnamed"));
    // The length has to be given: without it the array would end at the first zero byte and hold
    // one byte instead of four. The bytes are little-endian, so 2a 00 00 00 reads as 0000002a.
    store->setValue(root, QStringLiteral("Count"), RegType::Dword, QByteArray("\x2a\x00\x00\x00", 4));
    // A line break cannot stand inside a quoted value here, so this text must fall back to hex(1):
    // UTF-16LE plus a closing null, where ñ becomes f1,00.
    store->writeString(root + QStringLiteral("\\Tags"), QStringLiteral("Two lines"),
                       QStringLiteral("a\r\nñ"));
    store->setValue(root + QStringLiteral("\\Tags"), QStringLiteral("Bytes"), RegType::Binary,
                    QByteArray("\x01\xab", 2));
    // The store holds three bytes without a terminator; the export widens each to two and adds the
    // null, giving eight bytes of hex(2).
    store->setValue(root + QStringLiteral("\\Tags"), QStringLiteral("Path"), RegType::ExpandSz,
                    QByteArray("%A%"));
    store->setValue(root + QStringLiteral("\\Tags"), QStringLiteral("Big"), RegType::Qword,
                    QByteArray("\1\0\0\0\0\0\0\0", 8));
    // Lies outside the program's key, so it must not show up in the expected text.
    store->writeString(QStringLiteral("Software\\Other"), QStringLiteral("x"), QStringLiteral("not ours"));

    // Values are expected in the order they were written, not sorted by name, and each key's block
    // closes with a blank line, which is why the list ends in an empty entry.
    const QString expected = lines({
        "Windows Registry Editor Version 5.00",
        "",
        "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]",
        "\"Name\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"",
        "@=\"unnamed\"",
        "\"Count\"=dword:0000002a",
        "",
        "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]",
        "\"Two lines\"=hex(1):61,00,0d,00,0a,00,f1,00,00,00",
        "\"Bytes\"=hex:01,ab",
        "\"Path\"=hex(2):25,00,41,00,25,00,00,00",
        "\"Big\"=hex(b):01,00,00,00,00,00,00,00",
        "",
    });
    EXPECT_EQ(registryFileText(*store), expected);
    EXPECT_EQ(exportRegistryFile(*store), utf16le(expected));
}

TEST_F(RegistryFileTest, StoreWithoutTheProgramsKeyExportsTheHeaderAlone)
{
    auto store = openStore(QStringLiteral("a"));
    // An absent key is not an error on export, and the result is still a file the reader accepts:
    // it has the header, so it parses to no changes instead of being refused.
    EXPECT_EQ(registryFileText(*store), QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"));
    EXPECT_TRUE(parseRegistryFile(exportRegistryFile(*store)).isEmpty());
}

TEST_F(RegistryFileTest, RoundTripKeepsEveryKeyValueTypeAndByte)
{
    auto original = openStore(QStringLiteral("original"));
    fillRichStore(*original);
    const QByteArray file = exportRegistryFile(*original);

    auto copy = openStore(QStringLiteral("copy"));
    applyRegistryFile(*copy, parseRegistryFile(file));

    EXPECT_EQ(snapshot(*copy), snapshot(*original));
    // Comparing the second export byte for byte also covers order and layout, which a comparison
    // of contents alone might let through.
    EXPECT_EQ(exportRegistryFile(*copy), file);
}

TEST_F(RegistryFileTest, LongDataIsWrappedWithinEightyColumns)
{
    auto store = openStore(QStringLiteral("a"));
    // 300 bytes take 899 characters as comma-separated pairs, far beyond one line, so the export
    // has to wrap.
    store->setValue(rootKey(), QStringLiteral("Blob"), RegType::Binary, QByteArray(300, '\x5a'));
    const QStringList fileLines = registryFileText(*store).split(QStringLiteral("\r\n"));
    int continued = 0;
    for (const QString &line : fileLines) {
        EXPECT_LE(line.size(), 80) << line.toStdString();
        // The limit of 80 counts the trailing backslash. The break must come after a comma, so
        // that no byte is split across lines.
        if (line.endsWith(u'\\')) {
            ++continued;
            EXPECT_TRUE(line.endsWith(QStringLiteral(",\\")));
        }
    }
    EXPECT_GT(continued, 3);
    const auto changes = parseRegistryFile(exportRegistryFile(*store));
    // A key line is a change of its own, so the single value is the second entry. The size is
    // asserted first because the next line indexes into the list.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].data, QByteArray(300, '\x5a'));
}

// A chain of keys down to the deepest level the registry allows, with a
// sibling after it: each key once, in order, and back again unchanged.
TEST_F(RegistryFileTest, KeysAsDeepAsTheRegistryAllowsTravelWhole)
{
    auto store = openStore(QStringLiteral("original"));
    QStringList chain = rootKey().split(u'\\');
    // The path starts at 3 levels and grows to 512. Only the last key gets a value; the ones
    // between exist just as its parents, and the export must still write a block for each: 510
    // keys for levels 3 to 512, plus Tags, makes 511.
    while (chain.size() < MaxRegistryKeyDepth)
        chain.append(QStringLiteral("Nivel"));
    const QString deepest = chain.join(u'\\');
    store->writeString(deepest, QStringLiteral("Fondo"), QStringLiteral("último"));
    store->writeString(rootKey(QStringLiteral("Tags")), QStringLiteral("Group"), QStringLiteral("0"));

    const QString text = registryFileText(*store);
    // From the program's key, 3 levels down, to level 512; then Tags.
    EXPECT_EQ(text.count(QStringLiteral("\r\n[HKEY_CURRENT_USER\\")), MaxRegistryKeyDepth - 2 + 1);
    // After the deepest block the export must come straight back up to the sibling, without
    // repeating a parent on the way.
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\%1]\r\n\"Fondo\"=\"último\"\r\n\r\n"
                                             "[HKEY_CURRENT_USER\\%2]\r\n")
                                  .arg(deepest, rootKey(QStringLiteral("Tags")))));

    const QByteArray file = exportRegistryFile(*store);
    auto copy = openStore(QStringLiteral("copy"));
    applyRegistryFile(*copy, parseRegistryFile(file));
    // The fallback is an empty string, so a value lost on the way cannot pass for the expected
    // one.
    EXPECT_EQ(copy->readString(deepest, QStringLiteral("Fondo"), QString()), QStringLiteral("último"));
    EXPECT_EQ(exportRegistryFile(*copy), file);
}

TEST_F(RegistryFileTest, ExportRefusesWhatNoRegistryFileCanCarry)
{
    auto store = openStore(QStringLiteral("a"));
    // Data with a line break can be written as hex, but a value name has no such form, so the
    // export has to throw.
    store->writeString(rootKey(), QStringLiteral("two\nlines"), QStringLiteral("x"));
    EXPECT_THROW(registryFileText(*store), Error);

    auto other = openStore(QStringLiteral("b"));
    // In UTF-8, e9 opens a three-byte sequence, and here nothing follows it. Text values are
    // converted to UTF-16 on export, so these bytes have no correct output.
    other->setValue(rootKey(), QStringLiteral("Latin1"), RegType::Sz, QByteArray("caf\xe9"));
    // Written out instead of EXPECT_THROW because the message matters too: it has to name the
    // offending value.
    try {
        registryFileText(*other);
        ADD_FAILURE() << "exported text that is not UTF-8";
    } catch (const Error &error) {
        EXPECT_THAT(error.message().toStdString(), HasSubstr("'Latin1'"));
    }
}

// The same file in every encoding the reader takes gives the same changes.
TEST(RegistryFileEncoding, EveryAcceptedEncodingReadsAlike)
{
    // The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16, so it exercises the long
    // forms of both encodings.
    const QString text = lines({
        "Windows Registry Editor Version 5.00",
        "",
        "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Año]",
        "\"Título\"=\"Días de campo 😀\"",
        "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00",
    });
    // UTF-16LE with a mark serves as the reference. It is checked against literal values first,
    // since comparing the variants with it would prove little if it were wrong itself.
    const auto expected = parseRegistryFile(utf16le(text));
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(expected[0].key, QString::fromUtf8("Software\\Vantrel\\Galerix\\Año"));
    EXPECT_EQ(expected[1].name, QString::fromUtf8("Título"));
    EXPECT_EQ(expected[1].data, QByteArray("Días de campo 😀"));
    EXPECT_EQ(expected[2].type, RegType::Sz);
    // 61,00,0a,00,62,00,00,00 is decoded from UTF-16LE, loses its closing null and is held as the
    // three UTF-8 bytes of "a\nb".
    EXPECT_EQ(expected[2].data, QByteArray("a\nb"));

    QString lfOnly = text;
    // Touches line ends only: the line break within the data is spelled as hex and stays, so the
    // expected changes are the same.
    lfOnly.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } variants[] = {
        {"UTF-16LE without mark", utf16le(text, false)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with LF line ends", lfOnly.toUtf8()},
        {"UTF-16LE with LF line ends", utf16le(lfOnly)},
    };
    for (const auto &variant : variants) {
        const auto changes = parseRegistryFile(variant.bytes);
        ASSERT_EQ(changes.size(), expected.size()) << variant.name;
        for (qsizetype i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].key, expected[i].key) << variant.name;
            EXPECT_EQ(changes[i].name, expected[i].name) << variant.name;
            EXPECT_EQ(changes[i].type, expected[i].type) << variant.name;
            EXPECT_EQ(changes[i].data, expected[i].data) << variant.name;
        }
    }
}

// The older format keeps text values as 8-bit text rather than UTF-16.
TEST(RegistryFileEncoding, Regedit4TextValuesAreBytes)
{
    const QString text = lines({
        "REGEDIT4",
        "",
        "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]",
        "\"StartBody\"=\"<h1>Años</h1>\"",
        "\"EndBody\"=hex(1):61,0d,0a,c3,b1,00",
        "\"Path\"=hex(2):25,48,25,00",
        "\"Group\"=dword:00000004",
    });
    const auto changes = parseText(text);
    ASSERT_EQ(changes.size(), 5);
    EXPECT_EQ(changes[1].data, QByteArray("<h1>Años</h1>"));
    // Under this header c3,b1 is already the UTF-8 form of ñ and is taken byte for byte, with only
    // the single closing 00 dropped. Under the 5.00 header the same hex(1) data would be read as
    // UTF-16LE pairs.
    EXPECT_EQ(changes[2].data, QByteArray("a\r\nñ"));
    EXPECT_EQ(changes[3].type, RegType::ExpandSz);
    EXPECT_EQ(changes[3].data, QByteArray("%H%"));
    // A dword does not depend on the format: 00000004 becomes four little-endian bytes under
    // either header.
    EXPECT_EQ(changes[4].data, QByteArray("\4\0\0\0", 4));
}

TEST(RegistryFileSyntax, ContinuationLinesCommentsAndSpacing)
{
    const QString text = lines({
        "Windows Registry Editor Version 5.00",
        "; exported for the laptop",
        "[hkey_current_user\\software\\vantrel\\galerix]",
        "\"Blob\" = hex:01,02,\\",
        "   03,04,\\",
        "",
        "\"Typed\"=hex(0):",
        "\"Upper\"=DWORD:FFFFFFFF",
        "\"One\"=dword:1",
    });
    const auto changes = parseText(text);
    ASSERT_EQ(changes.size(), 5);
    // The root is matched in any letter case and removed, while the rest of the path keeps the
    // case the file uses.
    EXPECT_EQ(changes[0].key, QStringLiteral("software\\vantrel\\galerix"));
    EXPECT_EQ(changes[1].data, QByteArray("\1\2\3\4"));
    EXPECT_EQ(changes[1].line, 4);
    EXPECT_EQ(changes[2].type, RegType::None);
    EXPECT_TRUE(changes[2].data.isEmpty());
    EXPECT_EQ(changes[3].data, QByteArray("\xff\xff\xff\xff"));
    // Fewer than eight digits are allowed and filled up with zeros, so dword:1 still gives four
    // bytes.
    EXPECT_EQ(changes[4].data, QByteArray("\1\0\0\0", 4));
    EXPECT_EQ(changes[4].line, 9);
}

TEST_F(RegistryFileTest, DeletionsRemoveKeysAndValues)
{
    auto store = openStore(QStringLiteral("a"));
    const QString root = rootKey();
    store->writeString(root + QStringLiteral("\\Fotos\\Tags"), QStringLiteral("StartBody"),
                       QStringLiteral("x"));
    store->writeString(root + QStringLiteral("\\Folders"), QStringLiteral("1"), QStringLiteral("Fotos"));
    store->writeString(root + QStringLiteral("\\Folders"), QStringLiteral("2"), QStringLiteral("Viajes"));

    // The key is deleted although its case differs, and its subkey goes with it. Deleting a key or
    // value that does not exist is silently accepted. Values the file does not mention, such as 2,
    // stay as they are.
    applyRegistryFile(*store,
                      parseText(lines({
                          "Windows Registry Editor Version 5.00",
                          "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\fotos]",
                          "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Missing]",
                          "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]",
                          "\"1\"=-",
                          "\"9\"=-",
                          "\"3\"=\"Nuevo\"",
                      })));

    EXPECT_FALSE(store->keyExists(root + QStringLiteral("\\Fotos")));
    EXPECT_FALSE(store->valueExists(root + QStringLiteral("\\Folders"), QStringLiteral("1")));
    EXPECT_EQ(store->readString(root + QStringLiteral("\\Folders"), QStringLiteral("2"), {}),
              QStringLiteral("Viajes"));
    EXPECT_EQ(store->readString(root + QStringLiteral("\\Folders"), QStringLiteral("3"), {}),
              QStringLiteral("Nuevo"));
}

TEST_F(RegistryFileTest, DeletingTheProgramsKeyKeepsWhatLiesOutsideIt)
{
    auto store = openStore(QStringLiteral("a"));
    fillRichStore(*store);
    // A neighbour under the same parent, to show that the deletion stops at the program's key and
    // does not climb.
    store->writeString(QStringLiteral("Software\\Vantrel\\Other"), QStringLiteral("x"), QStringLiteral("y"));
    applyRegistryFile(*store,
                      parseText(lines({"REGEDIT4", "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]"})));
    EXPECT_FALSE(store->keyExists(rootKey()));
    EXPECT_EQ(store->readString(QStringLiteral("Software\\Vantrel\\Other"), QStringLiteral("x"), {}),
              QStringLiteral("y"));
}

TEST(RegistryFileRefusal, KeysOutsideTheProgramsKeyAreNamedWithTheirLine)
{
    // Covers another root, parents of the program's key, names that merely begin with its name, a
    // short form of the root, and doubled or leading backslashes. The names that share a beginning
    // show that whole path components must match, not a text prefix. Deletions are held to the
    // same limit as additions.
    const char *const keys[] = {
        "HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Galerix",
        "HKEY_CURRENT_USER\\Software\\Vantrel",
        "HKEY_CURRENT_USER\\Software\\Vantrel\\GalerixOld",
        "HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix2\\Tags",
        "HKCU\\Software\\Vantrel\\Galerix",
        "HKEY_CURRENT_USER",
        "",
        "-HKEY_CURRENT_USER\\Software",
        "-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        "HKEY_CURRENT_USER\\\\Software\\Vantrel\\Galerix",
        "\\HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix",
    };
    for (const char *key : keys) {
        const QString text = lines({
                                 "Windows Registry Editor Version 5.00",
                                 "",
                                 "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]",
                                 "\"StartBody\"=\"fine\"",
                                 "",
                             })
            + u'[' + QString::fromUtf8(key) + QStringLiteral("]\r\n\"x\"=\"y\"\r\n");
        try {
            parseText(text);
            ADD_FAILURE() << "accepted " << key;
        } catch (const RegistryFileError &error) {
            EXPECT_EQ(error.line(), 6) << key;
            // The message gives the key as written in the file, except for the minus sign that
            // marks a deletion.
            QString written = QString::fromUtf8(key);
            if (written.startsWith(u'-'))
                written.remove(0, 1);
            EXPECT_EQ(error.message(),
                      QStringLiteral("key %1 is outside HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix")
                          .arg(written));
        }
    }
}

// One faulty line of each kind, each after a good key, in both formats where
// it matters: the reader stops there and gives its line.
TEST(RegistryFileRefusal, MalformedLinesAreReportedAtTheirLine)
{
    struct Case
    {
        const char *line;
        // Three good lines precede the case, so a fault in its first line is at 4.
        int atLine;
        const char *message;
    };
    const Case cases[] = {
        {"[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags", 4, "a key line must end with ']'"},
        {"[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\\\Tags]", 4,
         "has an empty name between backslashes"},
        {"StartBody=\"x\"", 4, "this line is neither a key nor a value: 'StartBody=\"x\"'"},
        {"\"StartBody", 4, "a quoted text does not end"},
        {"\"Start\\Body\"=\"x\"", 4, "'\\B' in a quoted text"},
        {"\"StartBody\" \"x\"", 4, "'=' expected after the value name"},
        {"\"StartBody\"=\"C:\\web\"", 4, "'\\w' in a quoted text"},
        {"\"StartBody\"=\"a\\tb\"", 4,
         "'\\t' in a quoted text: a backslash may only begin \\\\, \\\", \\r, \\n or \\0"},
        {"\"StartBody\"=\"x\" y", 4, "unexpected text after the value: ' y'"},
        {"\"StartBody\"=x", 4, "unrecognised value data 'x'"},
        {"\"StartBody\"=dword:123456789", 4, "a dword value needs 1 to 8 hexadecimal digits"},
        {"\"StartBody\"=dword:-1", 4, "a dword value needs 1 to 8 hexadecimal digits"},
        {"\"StartBody\"=hex:01,0g", 4, "'0g' is not a byte of hex data"},
        {"\"StartBody\"=hex:01,,02", 4, "'' is not a byte of hex data"},
        {"\"StartBody\"=hex:100", 4, "'100' is not a byte of hex data"},
        {"\"StartBody\"=hex(z):01", 4, "'z' is not a value type"},
        {"\"StartBody\"=hex(1:01", 4, "'1:01' is not a value type"},
        {"\"StartBody\"=hex;01", 4, "unrecognised value data 'hex;01'"},
        {"\"StartBody\"=hex(1):41,00,42", 4, "needs an even number of bytes"},
        {"\"StartBody\"=hex(1):00,d8,41,00", 4, "holds bytes that are not valid text"},
        {"\"StartBody\"=hex:01,\\\r\n  02,zz", 5, "'zz' is not a byte of hex data"},
    };
    for (const Case &c : cases) {
        const QString text = lines({"Windows Registry Editor Version 5.00", "",
                                    "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Tags]", c.line});
        try {
            parseText(text);
            ADD_FAILURE() << "accepted " << c.line;
        } catch (const RegistryFileError &error) {
            EXPECT_EQ(error.line(), c.atLine) << c.line;
            EXPECT_THAT(error.message().toStdString(), HasSubstr(c.message)) << c.line;
        }
    }
}

TEST(RegistryFileRefusal, MisplacedValuesAndHeaders)
{
    struct Case
    {
        // Holds the whole file, unlike the table above, because these faults depend on where a
        // line stands, beginning with the header.
        QString text;
        int atLine;
        const char *message;
    };
    // The header must be the very first line, so even a blank line before it is refused. The
    // length cases go one past the limit: 256 for a key name, 16384 for a value name. The
    // unfinished hex data has no line after it at all, in contrast to a blank line, which ends
    // such data quietly. The depth case adds 510 names to the 3 of the program's key, giving 513,
    // and shows that deletions are checked for depth as well.
    const Case cases[] = {
        {lines({"\"x\"=\"y\""}), 1, "not a registry file"},
        {lines({"", "Windows Registry Editor Version 5.00"}), 1, "not a registry file"},
        {lines({"Windows Registry Editor Version 4.00"}), 1, "not a registry file"},
        {QString(), 1, "not a registry file"},
        {lines({"REGEDIT4", "", "\"x\"=\"y\""}), 3, "a value comes before the first key line"},
        {lines({"REGEDIT4", "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\A]", "\"x\"=\"y\""}), 3,
         "a value follows the deletion of key HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\A"},
        {lines({"REGEDIT4",
                QStringLiteral("[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\%1]")
                    .arg(QString(256, u'k'))
                    .toUtf8()
                    .constData()}),
         2, "has a name longer than 255 characters"},
        {lines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]",
                (u'"' + QString(16384, u'n') + QStringLiteral("\"=\"x\"")).toUtf8().constData()}),
         3, "value name longer than 16383 characters"},
        {lines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]"})
             + QStringLiteral("\"x\"=hex:01,\\"),
         3, "hex data continues past the end of the file"},
        {lines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]", "",
                (QStringLiteral("[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix")
                 + QString(QStringLiteral("\\k")).repeated(MaxRegistryKeyDepth - 2) + u']')
                    .toUtf8()
                    .constData()}),
         4, "a key may lie at most 512 levels below HKEY_CURRENT_USER; this one lies 513 levels below it"},
    };
    for (const Case &c : cases) {
        try {
            parseText(c.text);
            ADD_FAILURE() << "accepted " << c.text.left(80).toStdString();
        } catch (const RegistryFileError &error) {
            // Some of these texts run to thousands of characters, so a failure prints only the
            // beginning.
            EXPECT_EQ(error.line(), c.atLine) << c.text.left(80).toStdString();
            EXPECT_THAT(error.message().toStdString(), HasSubstr(c.message));
        }
    }
}

TEST(RegistryFileRefusal, BadEncodingIsReportedAtItsLine)
{
    const QByteArray good = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix]\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int atLine;
        const char *message;
    };
    const Case cases[] = {
        {"Latin-1 in UTF-8", good + "\"x\"=\"caf\xe9\"\r\n", 4, "not valid UTF-8"},
        {"lone surrogate", utf16le(QString::fromUtf8(good)) + QByteArray("\"\0\x00\xdc\"\0", 6), 4,
         "not valid UTF-16LE"},
        {"odd length", utf16le(QString::fromUtf8(good)) + QByteArray("\"", 1), 4,
         "ends inside a UTF-16LE character"},
        {"big-endian", QByteArray("\xFE\xFF\0W", 4), 1, "not valid UTF-8"},
    };
    for (const Case &c : cases) {
        try {
            parseRegistryFile(c.bytes);
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const RegistryFileError &error) {
            EXPECT_EQ(error.line(), c.atLine) << c.name;
            EXPECT_THAT(error.message().toStdString(), HasSubstr(c.message)) << c.name;
        }
    }
}

// --- Scheme lists --------------------------------------------------------------

using List = QList<std::pair<const char *, const char *>>; // number, name

// Writes straight to the store, bypassing the import and its renumbering, so a test can set up
// exactly the list it wants.
void writeList(Registry &registry, const List &list)
{
    for (const auto &[number, name] : list)
        registry.writeString(layout::listKey(), QString::fromUtf8(number), QString::fromUtf8(name));
}

// Flattens the list to text such as "1=Fotos 2=Viajes", so that one comparison covers numbers,
// names and order.
QString listOf(Registry &registry)
{
    QStringList entries;
    for (const SchemeListing::Entry &entry : readSchemeListing(registry).entries)
        entries.append(entry.number + u'=' + entry.name);
    return entries.join(u' ');
}

// A shared scheme comes with its list number, which the user's store may
// give to a scheme of its own: every scheme of the store stays listed, and
// none is listed twice.
TEST_F(RegistryFileTest, ImportKeepsEverySchemeListed)
{
    // An entry keeps its number if that is free, otherwise it takes the lowest free one. With 2=B
    // in the store and 1=X, 2=Y in the file, X stays at 1 and Y moves to 3. A scheme the store
    // already lists, in any letter case, gets no second entry and keeps the store's number and
    // spelling. Gaps and repeated names within the file itself are left as they are.
    const struct
    {
        const char *name;
        List store;
        List file;
        const char *after;
    } cases[] = {
        {"free number", {}, {{"1", "Galería"}}, "1=Galería"},
        {"number taken", {{"1", "Fotos"}}, {{"1", "Galería"}}, "1=Fotos 2=Galería"},
        {"lowest free number",
         {{"1", "Fotos"}, {"3", "Viajes"}},
         {{"1", "Galería"}},
         "1=Fotos 2=Galería 3=Viajes"},
        {"listed under its number",
         {{"1", "Galería"}, {"2", "Fotos"}},
         {{"1", "Galería"}},
         "1=Galería 2=Fotos"},
        {"listed under another number in another case",
         {{"1", "Fotos"}, {"4", "GALERÍA"}},
         {{"1", "Galería"}},
         "1=Fotos 4=GALERÍA"},
        {"several taken", {{"1", "A"}, {"2", "B"}}, {{"1", "X"}, {"2", "Y"}}, "1=A 2=B 3=X 4=Y"},
        {"one taken, one free", {{"2", "B"}}, {{"1", "X"}, {"2", "Y"}}, "1=X 2=B 3=Y"},
        {"the file's own gap", {}, {{"1", "X"}, {"5", "Y"}}, "1=X 5=Y"},
        {"the file names one scheme twice", {}, {{"1", "X"}, {"2", "X"}}, "1=X 2=X"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also the file name of the store, so names must differ for each case to
        // start from an empty list.
        auto store = openStore(QString::fromUtf8(c.name));
        writeList(*store, c.store);
        QString text
            = QStringLiteral("REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]\r\n");
        for (const auto &[number, name] : c.file)
            text += QStringLiteral("\"%1\"=\"%2\"\r\n")
                        .arg(QString::fromUtf8(number), QString::fromUtf8(name));
        applyRegistryFile(*store, parseText(text));
        EXPECT_EQ(listOf(*store), QString::fromUtf8(c.after));
    }
}

// Only the list's entries move; the rest of the file lands as written, a
// list emptied by the file itself included.
TEST_F(RegistryFileTest, ImportMovesOnlyListEntries)
{
    auto store = openStore(QStringLiteral("a"));
    writeList(*store, {{"1", "Fotos"}, {"2", "Viajes"}});
    store->writeString(rootKey(QStringLiteral("Fotos\\Tags")), QStringLiteral("Group"), QStringLiteral("4"));
    // Number 1 is taken, so Galería moves to 3. The value 1 under the Tags key stays put, because
    // only the list's own key is subject to renumbering.
    applyRegistryFile(*store,
                      parseText(lines({
                          "Windows Registry Editor Version 5.00",
                          "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Galería\\Tags]",
                          "\"1\"=\"not a list entry\"",
                          "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]",
                          "\"1\"=\"Galería\"",
                          "\"01\"=\"not a list number\"",
                          "\"2\"=dword:00000001",
                      })));
    EXPECT_EQ(listOf(*store), QStringLiteral("1=Fotos 2=Viajes 3=Galería"));
    EXPECT_EQ(store->readString(rootKey(QStringLiteral("Galería\\Tags")), QStringLiteral("1"), {}),
              QStringLiteral("not a list entry"));
    // A name with a leading zero does not count as a list number, so it is stored under exactly
    // that name and does not appear in the listing.
    EXPECT_EQ(store->value(layout::listKey(), QStringLiteral("01"))->data, QByteArray("not a list number"));
    // This value is named 2, which is taken, so it moves as well: 3 has just gone to Galería,
    // leaving 4. It is moved by its name, whatever its type, yet as a dword it is not listed as a
    // scheme.
    EXPECT_EQ(store->value(layout::listKey(), QStringLiteral("4"))->type, RegType::Dword);

    // The deletion comes first and frees all numbers, so Viajes lands at 1 as written although the
    // store had it at 2. The second key line differs in case but means the same key.
    applyRegistryFile(*store,
                      parseText(lines({
                          "REGEDIT4",
                          "[-HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]",
                          "[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\folders]",
                          "\"1\"=\"Viajes\"",
                      })));
    EXPECT_EQ(listOf(*store), QStringLiteral("1=Viajes"));
}

// The gallery's settings, albums and pages among them, travel with their
// scheme, and read back as saved: line breaks, quotes and non-ASCII letters
// of the templates included.
TEST_F(RegistryFileTest, GallerySettingsTravelWithTheirScheme)
{
    // Numbers are stored as text too. The values with line breaks, one CRLF and one bare LF, are
    // there to show that neither kind is changed into the other on the way.
    const struct
    {
        const char *section;
        const char *name;
        const char *value;
    } settings[] = {
        {"Tags", "Order", "taken"},
        {"Tags", "Reverse", "1"},
        {"Tags", "CaptionSources", "xmp txt"},
        {"Tags", "AlbumDepth", "2"},
        {"Tags", "PageSize", "60"},
        {"Tags", "LinkUp", "<a href=\"$FILE\" rel=\"up\">\r\n↑ $TITLE</a>"},
        {"Tags", "LinkPrev", "<a href=\"$FILE\" rel=\"prev\">« Anterior</a>"},
        {"Tags", "LinkNext", "<a href=\"$FILE\" rel=\"next\">Siguiente »</a>"},
        {"DefText", "DefTextAlbum",
         "<li data-kind=\"$KIND\">\n<a href=\"$FILE\">$TITLE</a> ($COUNT fotos)</li>"},
    };
    auto original = openStore(QStringLiteral("original"));
    for (const auto &setting : settings)
        original->writeString(rootKey(QStringLiteral("Galería\\") + QLatin1StringView(setting.section)),
                              QString::fromLatin1(setting.name), QString::fromUtf8(setting.value));
    writeList(*original, {{"1", "Galería"}});

    auto copy = openStore(QStringLiteral("copy"));
    applyRegistryFile(*copy, parseRegistryFile(exportRegistryFile(*original)));
    // Equal contents show that nothing was lost in transit; reading the scheme afterwards shows
    // that the values also end up in the right fields.
    EXPECT_EQ(snapshot(*copy), snapshot(*original));
    const auto scheme = readScheme(*copy, QStringLiteral("Galería"), QStringLiteral("/home/ana/"));
    ASSERT_TRUE(scheme.has_value());
    for (const auto &setting : settings) {
        SCOPED_TRACE(setting.name);
        // Looks up the field by its value name. The result holds pointers to members of the
        // templates, which the checks below apply to the scheme just read; a missing field ends
        // the test before it is dereferenced.
        const SchemeField *field = findSchemeField(QString::fromLatin1(setting.name));
        ASSERT_NE(field, nullptr);
        // A set number pointer marks a numeric field, so "60" is compared as 60; otherwise the
        // text must match exactly.
        if (field->number)
            EXPECT_EQ(scheme->templates.*field->number, QString::fromUtf8(setting.value).toInt());
        else
            EXPECT_EQ(scheme->templates.*field->text, QString::fromUtf8(setting.value));
    }
}

} // namespace
