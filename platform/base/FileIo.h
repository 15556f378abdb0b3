#pragma once

#include "platform/base/FileCalls.h"

#include <QString>

#include <functional>

namespace galerix {

// Writes the file a user named, as a save or a shell's redirection would.
// A regular file, or a new one, is replaced whole (StagedFile, FileReplace.h):
// a new file beside it, forced to the disk and then renamed over it, taking
// the old one's permissions, so a reader never sees half of it and any
// failure before the rename (a full disk included) keeps the old one as it
// was and leaves no new file behind; a symbolic link is written through to
// its target. Anything else that exists there (a FIFO, a terminal,
// /dev/null) is written into directly, never replaced. `produce` is handed
// the sink for the bytes; what it raises goes on as it is. Raises
// FileWriteError when the file cannot be written.
void writeUserFile(const QString &path, const std::function<void(const ByteSink &)> &produce);

} // namespace galerix
