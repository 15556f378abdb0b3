#pragma once

#include "platform/pictures/PictureTypes.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace galerix {

// The most levels of subfolders that become albums.
inline constexpr int MaxAlbumDepth = 32;

// What decides which folders below the examined directory become albums.
struct AlbumRules
{
    int depth = 0; // levels of subfolders, 0..MaxAlbumDepth; 0: the examined directory alone
    std::vector<PictureType> types{PictureType::Gif, PictureType::Jpg}; // what counts as a picture
    // Folders that are never albums, native absolute paths, told by identity
    // (so any spelling of them, and folders mounted twice, count): the base
    // directory and the thumbnail folder. Paths that do not exist are ignored.
    std::vector<QByteArray> excluded;
    // A folder holding a file of this name keeps thumbnails: never an album.
    QByteArray recordName;
    // Told of each album with pictures of its own as soon as the walk finds
    // them (before its sub-albums), and of each folder below the last level
    // with pictures, while the rest of the tree is walked; may be empty.
    std::function<void(const QByteArray &relative)> found;
    // Asked before each folder is read, from the walk's thread; true ends the
    // walk at once, its albums then incomplete, for the caller to drop. May be empty.
    std::function<bool()> stopRequested;
};

// One album: a folder below the examined directory, or the examined directory itself.
struct AlbumFolder
{
    QByteArray relative; // below the examined directory, "/"-separated raw bytes; empty for it
    int parent = -1; // index of the parent album; -1 for the examined directory
    std::vector<int> children; // its sub-albums, in the order the file system gave them
    qsizetype pictures = 0; // listed pictures it shows: the folder's own, and those of `below`
    qsizetype total = 0; // listed pictures in it and in its sub-albums
    // An album at the last level shows the pictures of the folders below it
    // too: those that hold listed pictures, below the examined directory as
    // `relative` is, in no particular order.
    std::vector<QByteArray> below = {};
};

// The albums of the examined directory (a native absolute path): the first is
// the examined directory itself, every other comes after its parent.
// Subfolders become albums down to `rules.depth` levels, except hidden ones
// (a name beginning with "."), names that are not valid UTF-8 (neither
// the directory trees nor the pages' paths can name them), symbolic links to folders, the excluded
// folders, folders holding a thumbnail record, a folder met twice (a bind
// mount of an ancestor), and folders without a listed picture in them or in
// any album below them. With albums on (a depth of 1 or more) no listed
// picture of the tree is left out: the folders below the last level are
// walked by the same rules, however deep, and their pictures belong to the
// album above them (`below`). Pictures are counted as listPictures lists
// them. A folder that cannot be read counts as empty; only the folders
// themselves are kept in memory, never their listings.
std::vector<AlbumFolder> findAlbums(const QByteArray &examined, const AlbumRules &rules);

} // namespace galerix
