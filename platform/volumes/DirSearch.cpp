/*
 * Lists a directory and derives attribute bits from file types, names and access rights. DirSearch
 * pulls raw entries from its reader, resolves links, drops what the options or the encoding rule
 * out, and fills in one FoundEntry per call. fileAttributes works out the same bits for a single
 * path through the same helpers.
 */
#include "platform/volumes/DirSearch.h"

#include "platform/volumes/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace galerix {

namespace {

unsigned char typeOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISLNK(mode))
        return DT_LNK;
    if (S_ISFIFO(mode))
        return DT_FIFO;
    if (S_ISSOCK(mode))
        return DT_SOCK;
    if (S_ISCHR(mode))
        return DT_CHR;
    if (S_ISBLK(mode))
        return DT_BLK;
    return DT_UNKNOWN;
}

// The type of the entry, with a symbolic link replaced by what it points to
// (DT_UNKNOWN for a broken link).
unsigned char resolvedType(int dirFd, const char *name, unsigned char type, bool &symlink)
{
    struct stat st;
    // Some file systems do not report a type with the entry, so it is asked for here without
    // following links; a link must still be seen as one below.
    if (type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return DT_UNKNOWN;
        type = typeOfMode(st.st_mode);
    }
    if (type != DT_LNK)
        return type;
    symlink = true;
    // Flags of 0 make fstatat follow the link. `symlink` stays true even when the target is
    // missing.
    return ::fstatat(dirFd, name, &st, 0) == 0 ? typeOfMode(st.st_mode)
                                               : static_cast<unsigned char>(DT_UNKNOWN);
}

// DT_UNKNOWN counts as System, which is how a broken link gets that bit. A hidden directory gives
// 0x02 | 0x10 = 0x12.
quint32 attributesOf(bool hidden, unsigned char type)
{
    quint32 attributes = hidden ? fa::Hidden : 0;
    if (type == DT_DIR)
        attributes |= fa::Directory;
    else if (type != DT_REG)
        attributes |= fa::System;
    return attributes;
}

} // namespace

// m_reader is declared first and so opened first; errno is read after that, before another system
// call can change it.
DirSearch::DirSearch(const QString &directory, Options options)
    : m_reader(nativePath(directory))
    , m_options(options)
    , m_error(m_reader.isOpen() ? 0 : errno)
{
}

bool DirSearch::next(FoundEntry &found)
{
    DirectoryReader::Entry entry;
    while (m_reader.next(entry)) {
        bool symlink = false;
        const unsigned char type = resolvedType(m_reader.fd(), entry.name, entry.type, symlink);
        // Tested after links are resolved, so a link to a directory is reported too.
        if (m_options.directoriesOnly && type != DT_DIR)
            continue;
        const QByteArrayView bytes(entry.name, entry.length);
        if (!isValidUtf8(bytes))
            continue;
        found.name = QString::fromUtf8(bytes);
        found.attributes = attributesOf(entry.name[0] == '.', type);
        // The check follows links, so a broken link fails it and is marked ReadOnly as well as
        // System.
        if (m_options.readOnly && ::faccessat(m_reader.fd(), entry.name, W_OK, 0) != 0)
            found.attributes |= fa::ReadOnly;
        // With the option off, found.record keeps whatever the caller left in it.
        if (m_options.record) {
            found.record.nativeName = bytes.toByteArray();
            found.record.type = type;
            found.record.symlink = symlink;
        }
        return true;
    }
    return false;
}

std::optional<quint32> fileAttributes(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    // stat follows links, so a broken link gives nullopt here, while DirSearch reports it as
    // System.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return std::nullopt;
    const QString name = StripBackslash(path).section(QLatin1Char('/'), -1);
    quint32 attributes = attributesOf(name.startsWith(QLatin1Char('.')), typeOfMode(st.st_mode));
    if (::access(native.constData(), W_OK) != 0)
        attributes |= fa::ReadOnly;
    return attributes;
}

} // namespace galerix
