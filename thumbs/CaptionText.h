#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The text of a caption: read from a sidecar, decoded, taken out of a
// picture's XMP, IPTC or EXIF block, normalised. Nothing here reads a
// picture, and nothing here raises: damaged or oddly encoded metadata only
// gives an empty caption.
namespace galerix::thumbs {

// The most of a text file that is read: far more than any caption.
inline constexpr qsizetype MaxSidecarBytes = 64 * 1024;
// The most of an XMP sidecar that is read: an editor's history of every save
// grows a sidecar far past a text file, and its description may come last.
inline constexpr qsizetype MaxXmpSidecarBytes = 16 * 1024 * 1024;

// The text file of a folder's album (its title and caption), never a
// picture's caption: a picture named album.* takes album.EXT.txt only. Read
// as the album reads it, in exactly this letter case.
inline constexpr char AlbumTextName[] = "album.txt";

// The sidecar `name` in `dirFd`: at most `limit` bytes of it, and only of a
// regular file reached without a symbolic link (never waiting on a FIFO or a
// device). False when there is no such file; `cut` says whether the file is
// longer than what was read.
bool readSidecar(int dirFd, const QByteArray &name, QByteArray &bytes, bool *cut = nullptr,
                 qsizetype limit = MaxSidecarBytes);

// Whitespace (any Unicode space, line and paragraph separators, tabs, line
// breaks, no-break spaces) collapsed to single spaces and trimmed; every other
// control character (C0, DEL, C1) dropped, having no visible form. No HTML
// escaping: the page does that.
QString normaliseCaption(const QString &text);

// A text file's bytes: UTF-16 when they start with its byte-order mark (in
// either order; an odd last byte or an unpaired surrogate becomes U+FFFD),
// else UTF-8 (a BOM dropped) when they are valid UTF-8, else Windows-1252.
// `cut` says the bytes are a file's first part: a character cut at their end
// is left out instead of making them invalid.
QString decodeCaptionText(QByteArrayView bytes, bool cut = false);

// An XMP packet's dc:description: its xml:lang="x-default" entry, else its
// first; empty for a packet without one or malformed XML.
QString captionFromXmp(QByteArrayView packet);

namespace detail {
// The two ways captionFromXmp reads a packet, held side by side by the tests:
// the description element cut out by byte searches and parsed alone (none
// where such searches could be misled, and the packet is then parsed whole),
// and the whole packet parsed with its namespaces.
std::optional<QString> xmpCaptionBySearch(QByteArrayView packet);
QString xmpCaptionByParse(QByteArrayView packet);
} // namespace detail

// The IPTC IIM records' Caption-Abstract (2:120): UTF-8 when the coded
// character set (1:90) says ESC % G, else Latin-1. Empty when missing or when
// the records are cut short before it.
QString captionFromIptc(QByteArrayView records);

// An EXIF block's ImageDescription, else its UserComment (read with libexif);
// the block starts "Exif\0\0".
QString captionFromExif(QByteArrayView block);

// A UserComment's value: an 8-byte character code ("ASCII", "UNICODE" in the
// TIFF's byte order, "JIS", or eight zeros for undefined), then the text.
// Empty for an unknown code.
QString userCommentText(QByteArrayView value, bool bigEndian);

} // namespace galerix::thumbs
