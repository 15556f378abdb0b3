#pragma once

#include <QByteArray>

#include <dirent.h>

namespace galerix::test {

// Calls `visit(directoryFd, name)` for every entry of a directory but "."
// and "..". A directory that cannot be opened has none.
template<typename Visit> void forEachEntry(const QByteArray &directory, Visit &&visit)
{
    DIR *dir = ::opendir(directory.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            visit(::dirfd(dir), name);
    }
    ::closedir(dir);
}

} // namespace galerix::test
