/*
 * Puts values that hold links into templates and pages while keeping each link's offset true. An
 * offset first counts from the start of its value, then of the filled text, then of the whole
 * page.
 */
#include "generator/LinkedText.h"

#include "generator/HtmlText.h"

namespace galerix {

LinkedText replaceLinked(QStringView text, std::initializer_list<LinkedKey> keys)
{
    LinkedText out;
    out.text.reserve(text.size());
    qsizetype copied = 0;
    qsizetype i = 0;
    while ((i = text.indexOf(u'$', i)) >= 0) {
        const QStringView rest = text.sliced(i);
        const LinkedKey *match = nullptr;
        for (const LinkedKey &candidate : keys) {
            // Only a strictly longer key replaces the match, so of two equal keys the first listed
            // wins.
            if (rest.startsWith(candidate.key) && (!match || candidate.key.size() > match->key.size()))
                match = &candidate;
        }
        if (!match) {
            ++i;
            continue;
        }
        out.text += text.sliced(copied, i - copied);
        for (PageLink link : match->value->links) {
            // Must run before the value is appended: with 10 characters already out, a link at 4
            // moves to 14.
            link.offset += out.text.size();
            out.links.push_back(link);
        }
        out.text += match->value->text;
        i += match->key.size();
        copied = i;
    }
    out.text += text.sliced(copied);
    return out;
}

LinkedText plainLinked(QString text)
{
    return {std::move(text), {}};
}

LinkedText escapedLinked(const QString &text)
{
    LinkedText out;
    appendHtmlText(out.text, text);
    return out;
}

void addLinked(OutputLines &out, QStringView item, const std::vector<PageLink> &links,
               std::vector<PageLink> &pageLinks)
{
    const qsizetype start = out.text().size();
    out.add(item);
    qsizetype shift = 0;
    qsizetype scanned = 0;
    for (PageLink link : links) {
        // The scan goes on from the previous link, so links must come in ascending offset, none
        // past the item's end. With start 10, a link at 2 in "a", LF, "b" lands at 13.
        for (; scanned < link.offset; ++scanned) {
            const QChar c = item[scanned];
            if ((c == u'\r' && (scanned + 1 >= item.size() || item[scanned + 1] != u'\n'))
                || (c == u'\n' && (scanned == 0 || item[scanned - 1] != u'\r')))
                ++shift;
        }
        link.offset += start + shift;
        pageLinks.push_back(link);
    }
}

} // namespace galerix
