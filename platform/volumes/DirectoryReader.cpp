/*
 * Wraps a directory stream that may be null when opening failed; next() and fd() both check for
 * that, so a directory that cannot be opened lists like an empty one.
 */
#include "platform/volumes/DirectoryReader.h"

#include <dirent.h>

#include <cstring>

namespace galerix {

DirectoryReader::DirectoryReader(const QByteArray &nativePath)
    : m_dir(::opendir(nativePath.constData()))
{
}

DirectoryReader::~DirectoryReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

int DirectoryReader::fd() const
{
    return m_dir ? ::dirfd(m_dir) : -1;
}

bool DirectoryReader::next(Entry &entry)
{
    if (!m_dir)
        return false;
    while (const dirent *d = ::readdir(m_dir)) {
        const char *name = d->d_name;
        // Looks past the first dot so that names such as .cache are still returned.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entry.name = name;
        entry.length = std::strlen(name);
        entry.type = d->d_type;
        return true;
    }
    return false;
}

} // namespace galerix
