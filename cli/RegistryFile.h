#pragma once

#include "platform/base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace galerix {

class Registry;

// Registry files: the text format of the Windows registry editor, the way
// schemes travel between machines and to and from the registry of a Windows
// installation. Only the program's own key may be read from or written by
// one: HKEY_CURRENT_USER\Software\Vantrel\Galerix and what lies beneath it.

// A fault at one line of a registry file; line 0 concerns the whole file.
class RegistryFileError : public Error
{
public:
    RegistryFileError(int line, QString message)
        : Error(std::move(message))
        , m_line(line)
    {
    }
    int line() const { return m_line; }

private:
    int m_line;
};

// One change a registry file asks for. Keys are paths from the top of the
// hive ("Software\Vantrel\Galerix\Tags"), as the store addresses them.
struct RegistryFileChange
{
    enum class Kind {
        CreateKey, // [key]
        DeleteKey, // [-key]: the key with everything beneath it
        SetValue, // "name"=data, @=data for the key's unnamed value
        DeleteValue, // "name"=-
    };
    Kind kind = Kind::CreateKey;
    QString key;
    QString name;
    quint32 type = 0;
    QByteArray data; // as the store keeps it: text types in UTF-8
    int line = 0;
};

// Reads a whole registry file: "Windows Registry Editor Version 5.00" or
// "REGEDIT4", in UTF-16LE or UTF-8, with or without a byte-order mark. Text
// values (hex(1), hex(2), hex(7)) are UTF-16LE in the first format and 8-bit
// text, taken as UTF-8, in the second; one terminating zero character of a
// hex(1) or hex(2) value is not part of the text. In quoted names and texts
// a backslash begins \\ or \", or \r, \n or \0 for a carriage return, a
// line feed or a zero character, as Wine's registry editor writes line
// breaks; any other is a fault. Raises RegistryFileError at the first
// fault, a key outside the program's key or more than 512 levels below the
// hive included, so that a file is either read whole or not at all.
QList<RegistryFileChange> parseRegistryFile(const QByteArray &bytes);

// Applies the changes in order as one transaction of the store: all of them
// land, or none. Every scheme the store lists stays listed: an entry of the
// scheme list (Folders) naming a scheme the store lists already, under any
// number and in any letter case, is left out, and one whose number holds
// another name takes the lowest free list number instead. Entries the
// changes set themselves never count against each other, so an export
// applied to an empty store gives that store back exactly.
void applyRegistryFile(Registry &registry, const QList<RegistryFileChange> &changes);

// The program's key with everything beneath it as the registry editor writes
// it: "Windows Registry Editor Version 5.00", CR LF line ends, each key as a
// [HKEY_CURRENT_USER\...] line followed by its values in the order they were
// created and a blank line, subkeys after their parent in the store's stable
// order. A REG_SZ text is written in quotes with \ and " escaped, unless it
// holds a line break or a zero character (then hex(1)); REG_EXPAND_SZ is
// hex(2), REG_MULTI_SZ hex(7), a 4-byte REG_DWORD dword:, the rest hex bytes.
// A store without the key gives the header alone. Raises galerix::Error for
// a name that holds a line break or text that is not UTF-8, which no
// registry file can carry.
QString registryFileText(Registry &registry);
// The same as the file holds it: UTF-16LE with a byte-order mark.
QByteArray exportRegistryFile(Registry &registry);

// "HKEY_CURRENT_USER\Software\Vantrel\Galerix": the program's key as the
// files spell it.
QString programRegistryKey();

} // namespace galerix
