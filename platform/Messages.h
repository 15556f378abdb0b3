/*
 * Hands out the user-visible texts as small inline functions that return a QString, with numbered
 * places still open where a detail belongs. Nothing here prints, throws or fills in; the caller
 * does that, so it must know what each number stands for. Texts with two versions go through
 * inLanguage(), which reads the one shared setting behind currentLanguage() at the moment of the
 * call. The language therefore has to be set before a text is fetched, and a text already fetched
 * keeps its language. Short reasons are filled first and then placed inside a longer message.
 */
#pragma once

#include <QString>

// Every text that the program shows as a message or raises as an error,
// kept in one place. "%1" is filled in with QString::arg.
namespace galerix::msg {

// The windows speak Spanish and the command line English. Messages of our own
// that both can raise come in both languages; the command line switches to
// English before it does anything.
enum class Language { Spanish, English };
// Reader and setter in one: the reference lets a caller write currentLanguage() =
// Language::English. Being inline, the function has a single static object for the whole program,
// so an assignment in one source file is seen in the others. Reads and writes take no lock, so
// assign it before other threads ask for texts.
inline Language &currentLanguage()
{
    // Made on the first call, so it is ready even for code that runs before main(). A program that
    // never assigns it gets Spanish.
    static Language language = Language::Spanish;
    return language;
}
// Callers build both texts before the choice is made, which is cheap because QStringLiteral keeps
// its characters in static data. The two must carry the same place numbers with the same meaning,
// since the caller fills in whichever one comes back without knowing the language.
inline QString inLanguage(const QString &spanish, const QString &english)
{
    // Tests for English alone, so a language added to the enum would get the Spanish text until
    // this line learns of it.
    return currentLanguage() == Language::English ? english : spanish;
}

// The settings store (English, as the platform says them).
inline QString failedToCreateKey() { return QStringLiteral("Failed to create key %1"); }
// The quotes belong to the text, so the name is passed bare.
inline QString failedToSetData() { return QStringLiteral("Failed to set data for '%1'"); }
inline QString invalidInteger() { return QStringLiteral("'%1' is not a valid integer value"); }
inline QString invalidDataType() { return QStringLiteral("Invalid data type for '%1'"); }
inline QString textExceedsMemo() { return QStringLiteral("Text exceeds memo capacity"); }
// The settings store's own file: %1 is its path, %2 what went wrong.
inline QString storeCannotOpen()
{
    // Fill both places in one call, arg(path, reason). Chained calls search the result again: with
    // the path "a%2", the first gives "a%2: %2" and the second would put the reason in both
    // places.
    return inLanguage(QStringLiteral("No se puede abrir el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot open the settings store %1: %2"));
}
inline QString storeCannotRead()
{
    return inLanguage(QStringLiteral("No se puede leer el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot read the settings store %1: %2"));
}
inline QString storeCannotWrite()
{
    return inLanguage(QStringLiteral("No se puede escribir en el almacén de configuración %1: %2"),
                      QStringLiteral("Cannot write the settings store %1: %2"));
}
inline QString storeDamaged()
{
    return inLanguage(QStringLiteral("El almacén de configuración %1 está dañado o no es un almacén de configuración: %2"),
                      QStringLiteral("The settings store %1 is damaged or is not a settings store: %2"));
}
// Takes the path alone, unlike the store messages above: the text is complete without a reason,
// and a second argument would find no place to go.
inline QString storeTooNew()
{
    return inLanguage(QStringLiteral("El almacén de configuración %1 fue escrito por una versión más nueva de Galerix"),
                      QStringLiteral("The settings store %1 was written by a newer version of Galerix"));
}
// What went wrong with the store's file (%2 above).
inline QString storeIsFolder() { return inLanguage(QStringLiteral("es una carpeta"), QStringLiteral("it is a folder")); }
// This reason has a place of its own, to be filled with the folder before the text goes into a
// store message as %2. Inside that message, %1 means the store's path.
inline QString storeNoFolder()
{
    return inLanguage(QStringLiteral("no se puede crear la carpeta %1"), QStringLiteral("cannot create the folder %1"));
}
inline QString storeForeign()
{
    return inLanguage(QStringLiteral("tiene los datos de otro programa"), QStringLiteral("it holds the data of another program"));
}
// Starts small and has no full stop because it follows a colon, as in "The settings store /s.db is
// damaged or is not a settings store: it is not a database file".
inline QString storeNotDatabase()
{
    return inLanguage(QStringLiteral("no es un archivo de base de datos"), QStringLiteral("it is not a database file"));
}
inline QString storeNotRegularFile()
{
    return inLanguage(QStringLiteral("no es un archivo normal (es una FIFO, un dispositivo o un socket)"),
                      QStringLiteral("it is not a regular file (it is a FIFO, a device or a socket)"));
}
inline QString storeFolderReadOnly()
{
    return inLanguage(QStringLiteral("la carpeta %1 es de solo lectura"), QStringLiteral("the folder %1 is read-only"));
}
// Needs no place for a path, since the message around it already names the file. The folder reason
// above has one because the folder is named nowhere else.
inline QString storeFileReadOnly()
{
    return inLanguage(QStringLiteral("el archivo es de solo lectura"), QStringLiteral("the file is read-only"));
}
inline QString storeReadOnly()
{
    return inLanguage(QStringLiteral("está abierto solo para lectura"), QStringLiteral("it is open for reading only"));
}

// The windows without their store; %1 is why it could not be opened.
inline QString storeUnavailable()
{
    // The full stop after %1 is part of this text, so the reason must come without one and with
    // its own places already filled. There is no English version here, so a reason from
    // inLanguage() matches only while the language is Spanish.
    return QStringLiteral("%1.\n\nGalerix trabajará con las plantillas predeterminadas y no podrá guardar los esquemas.");
}
// "&Generar" on a store that cannot be written; %1 is why.
inline QString schemeNotStored()
{
    return QStringLiteral("El esquema no se pudo guardar: %1.\n\nLa página se genera igualmente.");
}

// Files.
inline QString cannotCreateFile() { return QStringLiteral("Cannot create file %1"); }

// The directory tree.
inline QString invalidPathName() { return QStringLiteral("Invalid Path Name"); }

// Scheme management.
inline QString schemeExists() { return QStringLiteral("Esquema ya existente."); }
// Names that would reach the store's own keys; %1 is the name typed.
inline QString schemeNameEmpty() { return QStringLiteral("Escriba un nombre para el esquema."); }
inline QString schemeNameReserved() { return QStringLiteral("El nombre «%1» no sirve para un esquema: ninguna de sus partes puede llamarse Folders, Tags, DefText ni Options."); }
// The doubled backslash is one character on the screen. Names such as "\a", "a\" and "a\\b", read
// as typed, are the three cases described.
inline QString schemeNameBackslash() { return QStringLiteral("El nombre «%1» no sirve para un esquema: no puede empezar ni terminar con una barra invertida (\\) ni tener dos seguidas."); }
// Does not quote the name, unlike its neighbours: a line break in it would split the message.
inline QString schemeNameControl() { return QStringLiteral("Ese nombre no sirve para un esquema: no puede tener saltos de línea, tabuladores ni otros caracteres de control."); }
// The limit is for each part, not the whole name: two parts of 200 characters with a backslash
// between them are within it.
inline QString schemeNamePartTooLong() { return QStringLiteral("El nombre «%1» no sirve para un esquema: cada parte entre barras invertidas puede tener a lo sumo 255 caracteres."); }

// The main window; %1 is the caption of the tree concerned.
inline QString chooseDirectory() { return QStringLiteral("Elija un directorio en el árbol «%1» y vuelva a pulsar Generar."); }


// The command line (English; printed after "galerix: ", with "FILE:LINE: "
// before them where a line of a file is concerned).
inline QString cliUsage()
{
    // The compiler joins these pieces into one literal, so each line needs its own \n. The text
    // ends with one too, unlike the one-line messages.
    return QStringLiteral(
        "Usage: galerix                    start the program's windows\n"
        "       galerix --generate [--scheme NAME] [--base DIR] [--examine DIR] [--output FILE]\n"
        "       galerix --list-schemes\n"
        "       galerix --export FILE\n"
        "       galerix --import FILE\n"
        "       galerix --help | --version\n");
}
inline QString cliHelp()
{
    // Options are also named in cliUsage(), cliNoCommand() and cliGenerateOnly(), so a change to
    // one has to be carried through all of them. The four indented options are those that belong
    // to --generate.
    return QStringLiteral(
        "Writes the HTML of an index page for a directory of pictures.\n"
        "\n"
        "  --generate        write the page of a stored scheme; the store is only read\n"
        "    --scheme NAME   the named scheme to use (default: the scheme of the last\n"
        "                    generation)\n"
        "    --base DIR      the directory where the page will live, instead of the\n"
        "                    scheme's own\n"
        "    --examine DIR   the directory whose pictures are listed, instead of the\n"
        "                    scheme's own\n"
        "    --output FILE   write the page to FILE, replacing it whole (default and\n"
        "                    \"-\": standard output)\n"
        "  --list-schemes    print the names of the named schemes, one a line\n"
        "  --export FILE     write every stored scheme and setting as a registry file\n"
        "                    (Windows Registry Editor Version 5.00, UTF-16LE); \"-\" is\n"
        "                    standard output\n"
        "  --import FILE     apply a registry file (UTF-16LE or UTF-8) to the store, all\n"
        "                    of it or nothing; only keys beneath\n"
        "                    HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix are accepted;\n"
        "                    \"-\" is standard input\n"
        "  -h, --help        print this help\n"
        "  --version         print the program's version\n"
        "\n"
        "The store is $XDG_CONFIG_HOME/galerix/registry.db (~/.config/galerix/registry.db\n"
        "when XDG_CONFIG_HOME is not set).\n"
        "Exit status: 0 on success, 1 on failure, 2 on wrong usage.\n");
}
inline QString cliTryHelp() { return QStringLiteral("Try 'galerix --help' for more information."); }
inline QString cliUnknownOption() { return QStringLiteral("unknown option '%1'"); }
inline QString cliUnexpectedArgument() { return QStringLiteral("unexpected argument '%1'"); }
inline QString cliMissingValue() { return QStringLiteral("option '%1' needs a value"); }
inline QString cliNoValueTaken() { return QStringLiteral("option '%1' takes no value"); }
inline QString cliOptionTwice() { return QStringLiteral("option '%1' is given twice"); }
inline QString cliCommandsTogether() { return QStringLiteral("'%1' and '%2' cannot be used together"); }
inline QString cliNoCommand() { return QStringLiteral("nothing to do: give --generate, --list-schemes, --export or --import"); }
inline QString cliGenerateOnly() { return QStringLiteral("'%1' can only be used with --generate"); }
// Differs from cliMissingValue(): here a value was given but is empty, as in --scheme "".
inline QString cliEmptyValue() { return QStringLiteral("option '%1' needs a value that is not empty"); }

// %1 the scheme name.
inline QString cliSchemeMissing() { return QStringLiteral("scheme '%1' does not exist"); }
inline QString cliSchemeUnreadable() { return QStringLiteral("scheme '%1' cannot be read: %2"); }
// Here %1 is the reason, whereas in cliSchemeUnreadable() it is the scheme's name and the reason
// is %2.
inline QString cliDefaultSchemeUnreadable() { return QStringLiteral("the default scheme cannot be read: %1"); }
// %1 "base" or "examined", %2 the option that replaces it.
inline QString cliNoStoredDirectory() { return QStringLiteral("the scheme has no %1 directory: give %2 DIR"); }
// %1 "base" or "examined", %2 the stored path, %3 the option.
inline QString cliStoredDirectoryForeign() { return QStringLiteral("the scheme's %1 directory '%2' is not a path of this system: give %3 DIR"); }
inline QString cliNotADirectory() { return QStringLiteral("'%1' is not a directory"); }
inline QString cliCannotReadDirectory() { return QStringLiteral("cannot read the directory '%1': %2"); }
// %1 a file, %2 why.
inline QString cliCannotWrite() { return QStringLiteral("cannot write '%1': %2"); }
inline QString cliCannotRead() { return QStringLiteral("cannot read '%1': %2"); }
inline QString cliStandardOutput() { return QStringLiteral("standard output"); }
inline QString cliStandardInput() { return QStringLiteral("standard input"); }
inline QString cliListEntryUnreadable() { return QStringLiteral("the scheme list holds an entry that is not text: %1"); }

// Registry files. %1 of importRefused is the key as written in the file.
inline QString regNothingImported() { return QStringLiteral("%1; nothing was imported"); }
inline QString regNoHeader() { return QStringLiteral("not a registry file: the first line must be 'Windows Registry Editor Version 5.00' or 'REGEDIT4'"); }
inline QString regBadUtf8() { return QStringLiteral("the text is not valid UTF-8 (save the file as UTF-8 or UTF-16LE)"); }
inline QString regBadUtf16() { return QStringLiteral("the text is not valid UTF-16LE"); }
inline QString regOddLength() { return QStringLiteral("the file ends inside a UTF-16LE character"); }
// The root key is spelled out here and again in cliHelp(); the two must agree.
inline QString regKeyOutside() { return QStringLiteral("key %1 is outside HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix"); }
inline QString regKeyUnclosed() { return QStringLiteral("a key line must end with ']'"); }
inline QString regKeyEmptyName() { return QStringLiteral("key %1 has an empty name between backslashes"); }
inline QString regKeyNameTooLong() { return QStringLiteral("key %1 has a name longer than 255 characters"); }
// %1 the number of key names after HKEY_CURRENT_USER.
inline QString regKeyTooDeep() { return QStringLiteral("a key may lie at most 512 levels below HKEY_CURRENT_USER; this one lies %1 levels below it"); }
inline QString regValueBeforeKey() { return QStringLiteral("a value comes before the first key line"); }
// A line such as [-KEY] deletes the key, so a value after it has no key to go into.
inline QString regValueAfterDeletion() { return QStringLiteral("a value follows the deletion of key %1"); }
inline QString regBadLine() { return QStringLiteral("this line is neither a key nor a value: '%1'"); }
inline QString regUnclosedQuote() { return QStringLiteral("a quoted text does not end"); }
// %1 is only the character after the backslash: for \t, pass "t" and the message begins '\t'. The
// rest, once unescaped, lists \\, \", \r, \n and \0.
inline QString regBadEscape() { return QStringLiteral("'\\%1' in a quoted text: a backslash may only begin \\\\, \\\", \\r, \\n or \\0"); }
inline QString regNoEquals() { return QStringLiteral("'=' expected after the value name"); }
inline QString regTrailingText() { return QStringLiteral("unexpected text after the value: '%1'"); }
inline QString regValueNameTooLong() { return QStringLiteral("value name longer than 16383 characters"); }
inline QString regBadData() { return QStringLiteral("unrecognised value data '%1'"); }
// Eight hexadecimal digits fill 32 bits, so a ninth would not fit. Fewer are fine: 1f is 31.
inline QString regBadDword() { return QStringLiteral("a dword value needs 1 to 8 hexadecimal digits, not '%1'"); }
// The type is the number in brackets after hex, itself hexadecimal: hex(b) means type 11.
inline QString regBadType() { return QStringLiteral("'%1' is not a value type (a hexadecimal number)"); }
// A single digit counts as a byte, so "a" and "0a" are equal, while "100" is too long.
inline QString regBadByte() { return QStringLiteral("'%1' is not a byte of hex data (one or two hexadecimal digits)"); }
// A backslash at the end of a hex line carries the data on to the next line; this is for a last
// line that ends so.
inline QString regContinuationAtEnd() { return QStringLiteral("hex data continues past the end of the file"); }
// UTF-16 text takes two bytes a unit, so three bytes would end in half of one.
inline QString regOddTextBytes() { return QStringLiteral("a text value of this format needs an even number of bytes"); }
inline QString regBadTextData() { return QStringLiteral("a text value holds bytes that are not valid text"); }
// Export. %1 the key, %2 the value name.
inline QString regExportKeyName() { return QStringLiteral("key %1 cannot be written to a registry file: its name holds a line break"); }
// The numbers follow the arguments, not the order in the sentence: arg(key, name) with K and N
// gives "value 'N' of key K". The format goes line by line, so a break inside a name would cut the
// entry in two.
inline QString regExportValueName() { return QStringLiteral("value '%2' of key %1 cannot be written to a registry file: its name holds a line break"); }
// Same argument order as above, key first, but here the value's text is at issue and not its name.
inline QString regExportBadText() { return QStringLiteral("value '%2' of key %1 cannot be written to a registry file: its text is not valid UTF-8"); }

} // namespace galerix::msg
