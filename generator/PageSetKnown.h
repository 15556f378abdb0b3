#pragma once

#include "generator/PageSetRecord.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace galerix {

class PageSetFolder;

// The pages known to be a set's own: those its record and journal name,
// and those this run wrote. Only these may be replaced or removed.
class PageSetKnown
{
public:
    PageSetKnown(PageSetFolder &folder, const QByteArray &firstName);

    // Reads the record and the journal a run that died left. Raises
    // galerix::Error for a damaged record or one that cannot be read.
    void read();

    // Whether `stamp` is that of the page this program wrote at `path`.
    bool vouchesFor(const QByteArray &path, const FileStamp &stamp) const;
    FileStamp knownStamp(const QByteArray &path) const { return m_known.value(path); }
    // A page this run wrote, or left as it was since it held its bytes already.
    void keep(const QByteArray &path, const FileStamp &stamp);
    void forget(const QByteArray &path);

    // What the record is to name once the set is `paths`: the pages of the
    // set's last run that are no longer part of it are removed while they are
    // still the files written, where this set could have written them.
    pagerecord::Entries settle(const std::vector<QByteArray> &paths);
    // Whether `record` must be written: a run that changed nothing leaves
    // the record as it was too.
    bool needsWriting(const pagerecord::Entries &record, bool wroteAny) const;

private:
    bool stillThere(const QByteArray &path, const FileStamp &stamp);
    bool stillOurs(const QByteArray &path, const FileStamp &stamp);
    bool removeStale(const QByteArray &path, const FileStamp &stamp);

    PageSetFolder &m_folder;
    QByteArray m_firstName;
    // The pages known to be ours: the record's, and its journal's since.
    pagerecord::Entries m_known;
    pagerecord::Entries m_written; // by this run
    std::optional<pagerecord::Entries> m_recorded; // the record as this run found it
    bool m_journalFound = false;
};

} // namespace galerix
