/*
 * Keeps the list of a set's own pages, each with the stamp its file had when written, and decides
 * from it what may be removed and what the record is to say. read() fills the list, keep() and
 * forget() follow the run's writes, settle() then compares it with the disk, and needsWriting()
 * judges the result. A stale page whose stamp has changed is left where it is.
 */
#include "generator/PageSetKnown.h"

#include "generator/PageSetFilesMessages.h"
#include "generator/PageSetFolder.h"
#include "platform/base/Error.h"

#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace galerix {

using pagerecord::Entries;
using pagerecord::folderPart;
using pagerecord::lastPart;

PageSetKnown::PageSetKnown(PageSetFolder &folder, const QByteArray &firstName)
    : m_folder(folder)
    , m_firstName(firstName)
{
}

void PageSetKnown::read()
{
    const QByteArray name = pageRecordName(m_firstName);
    if (const std::optional<QByteArray> text = m_folder.readOwnFile(name)) {
        std::optional<Entries> entries = pagerecord::parseRecord(*text, m_firstName);
        if (!entries)
            m_folder.fail(msg::pageSetRecordDamaged(), name);
        m_known = std::move(*entries);
        // Copied before the journal is folded in, so that needsWriting compares with what the
        // record file itself says.
        m_recorded = m_known;
    }
    if (const std::optional<QByteArray> journal = m_folder.readOwnFile(pageJournalName(m_firstName))) {
        // Comes second so that the journal's stamp for a page replaces the record's.
        pagerecord::foldJournal(*journal, m_firstName, m_known);
        m_journalFound = true;
    }
}

bool PageSetKnown::vouchesFor(const QByteArray &path, const FileStamp &stamp) const
{
    const auto ours = m_known.constFind(path);
    return ours != m_known.cend() && *ours == stamp;
}

void PageSetKnown::keep(const QByteArray &path, const FileStamp &stamp)
{
    m_known.insert(path, stamp);
    m_written.insert(path, stamp);
}

void PageSetKnown::forget(const QByteArray &path)
{
    m_known.remove(path);
    m_written.remove(path);
}

bool PageSetKnown::stillThere(const QByteArray &path, const FileStamp &stamp)
{
    const int dirFd = m_folder.folderOf(path, false);
    return dirFd >= 0 && regularFileStampAt(dirFd, lastPart(path)) == stamp;
}

bool PageSetKnown::stillOurs(const QByteArray &path, const FileStamp &stamp)
{
    try {
        return stillThere(path, stamp);
    } catch (const Error &) {
        return false; // its folder is a link or a file now
    }
}

// Removes a page of the last run that this one did not write, while it is still that page.
bool PageSetKnown::removeStale(const QByteArray &path, const FileStamp &stamp)
{
    try {
        if (!stillThere(path, stamp))
            return true; // gone, or the user's now
        // False only when the unlink fails: settle then keeps the entry, and a later run can try
        // again.
        return ::unlinkat(m_folder.folderOf(path, false), lastPart(path).constData(), 0) == 0
            || errno == ENOENT;
    } catch (const Error &) {
        return true; // its folder is a link or a file now: nothing there is ours
    }
}

Entries PageSetKnown::settle(const std::vector<QByteArray> &paths)
{
    const QSet<QByteArray> inSet(paths.begin(), paths.end());
    QSet<QByteArray> setFolders;
    for (const QByteArray &path : paths)
        setFolders.insert(folderPart(path));
    Entries record;
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        // With index.html and index-2.html as the set, a known index-3.html is removed and leaves
        // the record, while a known old/index.html stays listed as long as its stamp matches,
        // since the set has no page in old.
        bool keep = false;
        if (inSet.contains(it.key()))
            keep = m_written.contains(it.key()) || stillThere(it.key(), it.value());
        else if (setFolders.contains(folderPart(it.key())))
            keep = !removeStale(it.key(), it.value());
        else
            keep = stillOurs(it.key(), it.value()); // a folder this set has no pages in: left alone
        if (keep)
            record.insert(it.key(), it.value());
    }
    return record;
}

bool PageSetKnown::needsWriting(const Entries &record, bool wroteAny) const
{
    // A journal found forces the write even when nothing changed, for what it says must be in the
    // record before it is dropped.
    return m_journalFound || wroteAny || !m_recorded || *m_recorded != record;
}

} // namespace galerix
