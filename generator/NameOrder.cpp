#include "generator/NameOrder.h"

#include <QByteArrayView>

#include <cstdint>

namespace galerix {

namespace {

// Puts files[order[i]] at position i, in place: a page run sorts large
// directories, and a second vector of records would cost as much as the sort.
void permute(std::vector<FileRecord> &files, std::vector<std::uint32_t> &order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        // Follow the cycle that starts at i.
        FileRecord held = std::move(files[i]);
        std::size_t at = i;
        while (order[at] != i) {
            const std::size_t from = order[at];
            files[at] = std::move(files[from]);
            order[at] = std::uint32_t(at);
            at = from;
        }
        files[at] = std::move(held);
        order[at] = std::uint32_t(at);
    }
}

} // namespace

NameOrder::NameOrder(const QLocale &locale)
    : m_collation(locale, NameCollation::Digits::AsNumbers)
{
}

void NameOrder::sort(std::vector<FileRecord> &files) const
{
    if (files.size() < 2)
        return;
    std::vector<QByteArrayView> names;
    names.reserve(files.size());
    for (const FileRecord &file : files)
        names.emplace_back(file.Name);
    std::vector<std::uint32_t> order = m_collation.order(names);
    permute(files, order);
}

void NameOrder::sort(std::vector<const FileRecord *> &files) const
{
    if (files.size() < 2)
        return;
    std::vector<QByteArrayView> names;
    names.reserve(files.size());
    for (const FileRecord *file : files)
        names.emplace_back(file->Name);
    const std::vector<std::uint32_t> order = m_collation.order(names);
    std::vector<const FileRecord *> sorted;
    sorted.reserve(files.size());
    for (const std::uint32_t index : order)
        sorted.push_back(files[index]);
    files = std::move(sorted);
}

} // namespace galerix
