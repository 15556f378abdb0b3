#pragma once

#include "platform/PictureListing.h"

#include <QByteArray>
#include <QCollator>
#include <QLocale>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace galerix {

// The order of the entries within a pass: by name as a person reads it, in
// the collation of a locale. Letter case is ignored, accented letters go with
// their base letter (as the locale's rules say), runs of digits compare as
// numbers (img2 before img10), and names that compare equal are ordered by
// their exact bytes, so the page never depends on the order of the disk.
// The C/POSIX locale, which has no collation of its own, uses the root
// collation of Unicode.
class NameOrder
{
public:
    explicit NameOrder(const QLocale &locale);
    ~NameOrder();

    void sort(std::vector<FileRecord> &files) const;

    // The same order for two names (slow; for checks and small sets).
    bool lessThan(const QByteArray &a, const QByteArray &b) const;

    // Whether this locale's order of ASCII names is computed by the fast
    // table rather than by the collator. Both give the same order. Names that
    // share a beginning are ordered by the rest of them, so a directory of
    // "Año nuevo 1.jpg", "Año nuevo 2.jpg"... takes the fast way too.
    bool hasAsciiTable() const { return m_table != nullptr; }

    // The byte order of the fast table that stands for the collator's weights.
    struct AsciiTable
    {
        std::array<std::uint8_t, 128> rank{}; // 0: ignored by the collation
        std::uint8_t numberRank = 0;          // every run of digits
    };

private:
    static qsizetype sharedBeginning(const std::vector<FileRecord> &files);
    bool sortWithTable(std::vector<FileRecord> &files, qsizetype from) const;
    void sortWithCollator(std::vector<FileRecord> &files) const;

    QCollator m_collator;
    std::shared_ptr<const AsciiTable> m_table;
};

} // namespace galerix
