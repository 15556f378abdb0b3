#pragma once

#include "platform/volumes/DirectoryReader.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Directory search with the attributes a directory listing shows: directory,
// hidden (the name begins with "."), system (neither a regular file nor a
// directory: socket, FIFO, device, broken link), read-only (the user may not
// write it). Symbolic links count as what they point to.
namespace galerix {

namespace fa {
inline constexpr quint32 ReadOnly = 0x01;
inline constexpr quint32 Hidden = 0x02;
inline constexpr quint32 System = 0x04;
inline constexpr quint32 Directory = 0x10;
inline constexpr quint32 Archive = 0x20; // never set on Linux
} // namespace fa

// What the platform tells about one found entry.
struct FindRecord
{
    QByteArray nativeName; // the name's bytes as stored
    unsigned char type = 0; // DT_DIR, DT_REG, ... of the entry or of what its link points to
    bool symlink = false;
};

struct FoundEntry
{
    QString name;
    quint32 attributes = 0;
    FindRecord record;
};

class DirSearch
{
public:
    struct Options
    {
        bool directoriesOnly = false; // report directories only (saves work on big folders)
        bool readOnly = false; // work out the read-only bit (one more call per entry)
        bool record = true; // fill FoundEntry::record
    };

    explicit DirSearch(const QString &directory, Options options);
    explicit DirSearch(const QString &directory)
        : DirSearch(directory, Options{})
    {
    }

    bool isOpen() const { return m_reader.isOpen(); }
    // The errno of a failed open; 0 once open.
    int error() const { return m_error; }
    // The next entry; false at the end. Names that are not valid UTF-8 are
    // passed over: they could not be handed back to the file system as text.
    bool next(FoundEntry &entry);

private:
    DirectoryReader m_reader;
    Options m_options;
    int m_error = 0;
};

// The attribute bits of one path, nothing when it does not exist.
std::optional<quint32> fileAttributes(const QString &path);

} // namespace galerix
