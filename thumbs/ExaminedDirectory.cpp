/*
 * Opens a run's directory once, on first use, and tells through it whether a picture remains,
 * taking doubt as yes.
 */
#include "thumbs/ExaminedDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace galerix::thumbs {

int ExaminedDirectory::fd() const
{
    std::call_once(m_opened, [this] {
        m_fd = UniqueFd(::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        m_error = errno;
    });
    return m_fd.get();
}

bool ExaminedDirectory::stillThere(const QByteArray &name) const
{
    struct stat st;
    if (fd() < 0)
        return m_error != ENOENT; // an unreadable directory proves nothing
    // Symbolic links are followed; only ENOENT counts as gone.
    return ::fstatat(fd(), name.constData(), &st, 0) == 0 ? S_ISREG(st.st_mode) : errno != ENOENT;
}

} // namespace galerix::thumbs
