#pragma once

#include "platform/base/DirectoryFiles.h"

#include <QByteArray>

#include <mutex>

namespace galerix::thumbs {

// The directory whose pictures a run works on, opened when first wanted,
// from any thread: a rerun over thumbnails all up to date never needs it.
class ExaminedDirectory
{
public:
    explicit ExaminedDirectory(const QByteArray &nativePath)
        : m_path(nativePath)
    {
    }
    ExaminedDirectory(const ExaminedDirectory &) = delete;
    ExaminedDirectory &operator=(const ExaminedDirectory &) = delete;

    const QByteArray &nativePath() const { return m_path; }
    // -1 when it cannot be opened, the reason in error().
    int fd() const;
    // errno of the open; only meaningful once fd() said -1.
    int error() const { return m_error; }
    // A picture may be left off a page (only its GIFs, say) and still be there.
    bool stillThere(const QByteArray &name) const;

private:
    const QByteArray m_path;
    mutable std::once_flag m_opened;
    mutable UniqueFd m_fd;
    mutable int m_error = 0;
};

} // namespace galerix::thumbs
