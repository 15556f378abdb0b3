#include "generator/OutputLines.h"

#include <sys/mman.h>

namespace galerix {

namespace {

// Filling a fresh buffer of tens of megabytes page by page costs one fault
// per 4 KiB, which on virtual machines is as dear as the listing of the
// directory itself; in 2 MiB pages the same buffer takes a few dozen faults.
void preferLargePages(const void *data, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr Large = 2 * 1024 * 1024;
    if (bytes < qsizetype(4 * Large))
        return;
    const auto start = reinterpret_cast<quintptr>(data);
    const quintptr first = (start + Large - 1) & ~(Large - 1);
    const quintptr last = (start + quintptr(bytes)) & ~(Large - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace

void OutputLines::reserve(qsizetype size)
{
    if (size <= m_text.capacity())
        return;
    m_text.reserve(size);
    // Only the part not written yet: advice on written pages would move them.
    const qsizetype used = m_text.size() * qsizetype(sizeof(QChar));
    preferLargePages(reinterpret_cast<const char *>(m_text.constData()) + used,
                     m_text.capacity() * qsizetype(sizeof(QChar)) - used);
}

void OutputLines::add(QStringView text)
{
    static constexpr QStringView CrLf = u"\r\n";
    // Most texts, an entry's, hold no line break: a search made for long
    // texts passes over them faster than a look at each character.
    if (!text.contains(u'\n') && !text.contains(u'\r')) {
        m_text.append(text);
        m_text.append(CrLf);
        return;
    }
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_text.append(text.mid(start, i - start));
        m_text.append(CrLf);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_text.append(text.mid(start));
    m_text.append(CrLf);
}

} // namespace galerix
