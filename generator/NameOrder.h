#pragma once

#include "platform/base/NameCollation.h"
#include "platform/pictures/PictureListing.h"

#include <QByteArray>
#include <QLocale>

#include <vector>

namespace galerix {

// The order of the entries within a pass: by name as a person reads it, in
// the collation of a locale (see NameCollation), with runs of digits compared
// as numbers (img2 before img10). Names that compare equal are ordered by
// their exact bytes, so the page never depends on the order of the disk.
class NameOrder
{
public:
    explicit NameOrder(const QLocale &locale);

    void sort(std::vector<FileRecord> &files) const;
    // The same order over records kept elsewhere (several passes merged).
    void sort(std::vector<const FileRecord *> &files) const;

    // The same order for two names (slow; for checks and small sets).
    bool lessThan(const QByteArray &a, const QByteArray &b) const { return m_collation.lessThan(a, b); }

    // Whether this locale's order of ASCII names is computed by the fast
    // table rather than by the collator. Both give the same order.
    bool hasAsciiTable() const { return m_collation.hasAsciiTable(); }

private:
    NameCollation m_collation;
};

} // namespace galerix
