/*
 * Each function returns one English message with its places for details still open. The import
 * reader fills them with arg just before it throws, and the line number travels apart in
 * RegistryFileError, so no text here names the line at fault. A place added to or dropped from a
 * text needs the same change where the text is used.
 */
#pragma once

#include <QString>

// Registry files: why one is refused on import or cannot be written on export.
// "%1" is filled in with QString::arg.
namespace galerix::msg {

inline QString regNothingImported()
{
    return QStringLiteral("%1; nothing was imported");
}
inline QString regNoHeader()
{
    return QStringLiteral(
        "not a registry file: the first line must be 'Windows Registry Editor Version 5.00' or 'REGEDIT4'");
}
inline QString regBadUtf8()
{
    return QStringLiteral("the text is not valid UTF-8 (save the file as UTF-8 or UTF-16LE)");
}
inline QString regBadUtf16()
{
    return QStringLiteral("the text is not valid UTF-16LE");
}
inline QString regOddLength()
{
    return QStringLiteral("the file ends inside a UTF-16LE character");
}
inline QString regKeyOutside()
{
    // The path is spelled out here, while keyPath compares with layout::RootKey; if that key
    // changes, this text must follow.
    return QStringLiteral("key %1 is outside HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix");
}
inline QString regKeyUnclosed()
{
    return QStringLiteral("a key line must end with ']'");
}
inline QString regKeyEmptyName()
{
    return QStringLiteral("key %1 has an empty name between backslashes");
}
inline QString regKeyNameTooLong()
{
    // The reader compares with MaxRegistryKeyName, not with this number, so the two must change
    // together.
    return QStringLiteral("key %1 has a name longer than 255 characters");
}
// %1 the number of key names after HKEY_CURRENT_USER.
inline QString regKeyTooDeep()
{
    // The limit tested is MaxRegistryKeyDepth; the 512 here only repeats it.
    return QStringLiteral(
        "a key may lie at most 512 levels below HKEY_CURRENT_USER; this one lies %1 levels below it");
}
inline QString regValueBeforeKey()
{
    return QStringLiteral("a value comes before the first key line");
}
inline QString regValueAfterDeletion()
{
    return QStringLiteral("a value follows the deletion of key %1");
}
inline QString regBadLine()
{
    return QStringLiteral("this line is neither a key nor a value: '%1'");
}
inline QString regUnclosedQuote()
{
    // Also the answer to a lone backslash at the end of the line, since a quoted text cannot go on
    // in the next one.
    return QStringLiteral("a quoted text does not end");
}
inline QString regBadEscape()
{
    return QStringLiteral("'\\%1' in a quoted text: a backslash may only begin \\\\, \\\", \\r, \\n or \\0");
}
inline QString regNoEquals()
{
    return QStringLiteral("'=' expected after the value name");
}
inline QString regTrailingText()
{
    return QStringLiteral("unexpected text after the value: '%1'");
}
inline QString regValueNameTooLong()
{
    return QStringLiteral("value name longer than 16383 characters");
}
inline QString regBadData()
{
    // Used for hex data without its colon too; %1 then begins with the "hex" that the reader had
    // cut off.
    return QStringLiteral("unrecognised value data '%1'");
}
inline QString regBadDword()
{
    return QStringLiteral("a dword value needs 1 to 8 hexadecimal digits, not '%1'");
}
inline QString regBadType()
{
    return QStringLiteral("'%1' is not a value type (a hexadecimal number)");
}
inline QString regBadByte()
{
    // %1 is empty when two commas stand side by side, as in 01,,02.
    return QStringLiteral("'%1' is not a byte of hex data (one or two hexadecimal digits)");
}
inline QString regContinuationAtEnd()
{
    return QStringLiteral("hex data continues past the end of the file");
}
inline QString regOddTextBytes()
{
    return QStringLiteral("a text value of this format needs an even number of bytes");
}
inline QString regBadTextData()
{
    return QStringLiteral("a text value holds bytes that are not valid text");
}
// Export. %1 the key, %2 the value name.
inline QString regExportKeyName()
{
    return QStringLiteral("key %1 cannot be written to a registry file: its name holds a line break");
}
inline QString regExportValueName()
{
    // %2 stands before %1 in the sentence, but arg fills the lowest number first, so the key is
    // still passed first.
    return QStringLiteral(
        "value '%2' of key %1 cannot be written to a registry file: its name holds a line break");
}
inline QString regExportBadText()
{
    return QStringLiteral(
        "value '%2' of key %1 cannot be written to a registry file: its text is not valid UTF-8");
}

} // namespace galerix::msg
