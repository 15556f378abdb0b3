#pragma once

#include "platform/base/DirectoryFiles.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <optional>

namespace galerix {

// The lock that runs over one folder take turns by, beside the first page.
inline constexpr char PageSetLockName[] = ".galerix-pages-lock";
// How long a run waits for another that writes pages in the same folder.
inline constexpr std::chrono::milliseconds PageSetLockPatience{15000};

// The record of the pages a set whose first page is `firstName` wrote, kept
// beside that page (".galerix-pages.index.html"), and its journal: one of
// each per first page's name, so that two sets can share a folder.
QByteArray pageRecordName(const QByteArray &firstName);
QByteArray pageJournalName(const QByteArray &firstName);

namespace pagerecord {

// The pages known to be a set's, by their paths below the first page's folder.
using Entries = QHash<QByteArray, FileStamp>;

QByteArray lastPart(const QByteArray &path);
// The folder part of a page's path, empty for the first page's folder.
QByteArray folderPart(const QByteArray &path);

// Single names joined by "/": a path that cannot leave the folder it is
// taken from, nor name one of the folder's own files.
bool isPagePath(const QByteArray &path);

// The line of the record and of the journal that names the page at `path`.
QByteArray entryLine(const QByteArray &path, const FileStamp &stamp);

QByteArray recordText(const QByteArray &firstName, const Entries &entries);
// nullopt: damaged, cut short, written by a newer version or for another first page.
std::optional<Entries> parseRecord(const QByteArray &text, const QByteArray &firstName);
// Adds the pages a journal names to `entries`, later lines first for a path.
void foldJournal(const QByteArray &text, const QByteArray &firstName, Entries &entries);

} // namespace pagerecord

} // namespace galerix
