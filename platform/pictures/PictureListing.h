#pragma once

#include "platform/pictures/PictureTypes.h"

#include <QByteArray>

#include <vector>

namespace galerix {

// One listed picture file.
struct FileRecord
{
    QByteArray Name; // as stored on disk, raw bytes, without any directory
    qint64 Size = 0; // bytes; 64-bit, so files of 2 GiB and more stay exact
    qint64 Time = 0; // last write, seconds since the epoch
    qint32 timeNs = 0; // and its nanoseconds, so a rewrite within a second still shows
};

// The picture files of one directory, one pass per asked type in the asked
// order, each in the order the file system returned them: every file whose
// extension is one of its type's, letter case ignored (PictureTypes.h).
// Hidden entries (a name beginning with "."), directories and entries that
// are neither regular files nor links to one (sockets, FIFOs, devices,
// dangling links) are left out; symbolic links to regular files are
// followed and carry the size and time of their target.
struct PictureListing
{
    std::vector<std::vector<FileRecord>> passes;
};

enum class FileDetails {
    SizesAndTimes, // every entry is examined for its size and time
    NamesOnly, // Size and Time stay 0; spares a stat() per regular file
};

// A directory that is missing or cannot be read gives an empty listing; a
// read error part way keeps what was read up to it.
PictureListing listPictures(const QByteArray &nativeDirectory,
                            FileDetails details = FileDetails::SizesAndTimes,
                            const std::vector<PictureType> &types = {PictureType::Gif, PictureType::Jpg});

} // namespace galerix
