#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace galerix {

// The order of names as a person reads them, in the collation of a locale:
// letter case is ignored, accented letters go with their base letter (as the
// locale's rules say), and names that compare equal are ordered by their code
// points (the order of their UTF-8 bytes), so an order never depends on the
// order of the disk. The C/POSIX locale, which has no collation of its own,
// uses the root collation of Unicode.
//
// Names are given as UTF-8, or as QStrings that stand for their UTF-8; bytes
// that are not UTF-8 decode to U+FFFD for the collation and still break ties. Most folders hold ASCII names:
// these are ordered through a table of the collator's weights, checked against the collator once per locale
// and process, and by the collator wherever the table cannot stand for it (Czech "ch", Danish "aa"...). Both
// give the same order.
//
// Cheap to make: collators are opened once per thread and kept, since opening
// one costs more than ordering a folder, and one must not serve two threads.
class NameCollation
{
public:
    enum class Digits {
        AsNumbers, // a run of digits compares as its number: img2 before img10
        AsText, // each digit compares as a character: img10 before img2
    };

    NameCollation(const QLocale &locale, Digits digits);
    ~NameCollation();

    // The indexes of names in their order.
    std::vector<std::uint32_t> order(const std::vector<QByteArrayView> &names) const;
    std::vector<std::uint32_t> order(const QStringList &names) const;

    // The same order for two names (slow; for checks and small sets).
    bool lessThan(QByteArrayView a, QByteArrayView b) const;

    // Whether this locale's order of ASCII names is computed by the fast
    // table rather than by the collator. Names that share a beginning are
    // ordered by the rest of them, so a directory of "Año nuevo 1.jpg",
    // "Año nuevo 2.jpg"... takes the fast way too.
    bool hasAsciiTable() const { return m_table != nullptr; }

    struct AsciiTable; // the fast table's form, known only where it is built

private:
    QLocale m_locale; // the one whose collation is used
    Digits m_digits;
    std::shared_ptr<const AsciiTable> m_table;
};

} // namespace galerix
