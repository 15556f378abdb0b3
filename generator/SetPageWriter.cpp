/*
 * Writes the pages of one album: its sub-albums first, then its pictures, form one run of entries
 * that is cut into slices of the page size. Each page is built as header, entries and footer, with
 * the positions of its links to other pages gathered beside the text, and then goes to the sink.
 * PageWriter supplies separators, groups and picture entries and shares m_state with the album
 * entries, so both kinds take $NUMB from one counter. The layout is only read here, so places,
 * texts and the sub-albums' covers must be filled in before an album is written.
 */
#include "generator/SetPageWriter.h"

#include "generator/HtmlText.h"
#include "generator/PageWriter.h"

namespace galerix {

using namespace setpath;

// The layout is kept by reference: it must outlive the writer, and covers added to it between two
// albums are seen by the next one.
SetPageWriter::SetPageWriter(const SetLayout &layout, std::function<QDateTime()> now)
    : m_layout(layout)
    , m_now(std::move(now))
{
}

void SetPageWriter::writeAlbum(int album, PageRun &run, const std::vector<std::uint32_t> &order,
                               const std::vector<PictureFacts> &facts, const QDateTime &started,
                               const std::function<void(SetPage page)> &sink)
{
    const std::vector<int> &below = m_layout.children[std::size_t(album)];
    const qsizetype albumEntries = qsizetype(below.size());
    const qsizetype entries = albumEntries + qsizetype(order.size());
    const int first = m_layout.firstPlace[std::size_t(album)];
    // The page count comes from the layout and is not worked out again, so it must agree with the
    // slices below: 25 entries at 10 a page need 3 pages, holding 0 to 9, 10 to 19 and 20 to 24.
    const int pages = m_layout.places[std::size_t(first)].pages;
    // An album without entries gets 1 here, and its page runs from 0 to 0: a header and a footer
    // with no entry between.
    const qsizetype perPage
        = m_layout.templates.PageSize > 0 ? m_layout.templates.PageSize : qMax<qsizetype>(entries, 1);
    PageWriter writer(run, m_state);
    // Set before the loop and not in it, so the number is not put back to 1 for the album's later
    // pages.
    m_state.ThumbnailNumber = 1;
    for (int k = 0; k < pages; ++k) {
        SetPage page;
        page.index = first + k;
        page.place = m_layout.places[std::size_t(page.index)];
        page.title = m_layout.texts[std::size_t(album)].title;
        writer.startPage(page.text);
        const qsizetype from = k * perPage;
        const qsizetype to = qMin(entries, from + perPage);
        page.text.reserve((to - from)
                          * (qMax(run.pairs.literalLength(), m_layout.albumEntry.literalLength()) + 160));

        page.text.add(GeneratedByComment);
        const LinkedText header = body(m_layout.templates.StartBody, run.formats, started, album, k);
        addLinked(page.text, header.text, header.links, page.links);
        // Counts within this page only, in step with the groups that startPage began afresh;
        // endEntry sees 1 for the page's first entry.
        int position = 0;
        std::vector<PageLink> entryLinks;
        for (qsizetype e = from; e < to; ++e) {
            writer.beginEntry();
            // Each entry starts from an empty text, since its link offsets count from there.
            // resize(0) keeps the buffer for the next entry.
            run.entry.resize(0);
            if (e < albumEntries) {
                entryLinks.clear();
                appendAlbumEntry(below[std::size_t(e)], page.place, run.entry, entryLinks);
                addLinked(page.text, run.entry, entryLinks, page.links);
            } else {
                // Picture entries follow the sub-albums: with 3 of those, entry 5 is order[2]. The
                // value found there indexes both the run's files and the facts; a file beyond the
                // end of the facts is written with a null pointer.
                const std::uint32_t index = order[std::size_t(e - albumEntries)];
                writer.appendEntry(*run.files[index], index < facts.size() ? &facts[index] : nullptr,
                                   run.entry);
                page.text.add(run.entry);
            }
            writer.endEntry(++position);
        }
        // The header shows the caller's `started` on every page, while the footer asks the clock
        // again once the page's entries are written.
        const LinkedText footer = body(m_layout.templates.EndBody, run.formats, m_now(), album, k);
        addLinked(page.text, footer.text, footer.links, page.links);
        // The page is moved away next and its variable ends with this pass, so the run must not
        // keep pointing at its text.
        run.out = nullptr;
        sink(std::move(page));
    }
}

// Navigation keys without a target become empty: $UP without a parent, $PREV on the first page,
// $NEXT on the last. For an album of 3 pages starting at place 7, `page` 1 is place 8, links to 7
// and 9, and shows $PAGE as 2 and $LASTPAGE as 3.
LinkedText SetPageWriter::body(QStringView bodyTemplate, const RegionalFormats &formats,
                               const QDateTime &when, int album, int page) const
{
    const AlbumFolder &folder = m_layout.albums[std::size_t(album)];
    const AlbumText &text = m_layout.texts[std::size_t(album)];
    const int first = m_layout.firstPlace[std::size_t(album)];
    const int pages = m_layout.places[std::size_t(first)].pages;
    const int here = first + page;
    const LinkedText date = plainLinked(formats.shortDate(when.date()));
    const LinkedText time = plainLinked(formats.longTime(when.time()));
    const LinkedText title = escapedLinked(text.title);
    const LinkedText caption = escapedLinked(text.caption);
    const LinkedText number = plainLinked(QString::number(page + 1));
    const LinkedText last = plainLinked(QString::number(pages));
    // Leads to the parent's first page, even if the parent lists this album on a later one.
    const LinkedText up = folder.parent < 0
        ? LinkedText()
        : link(m_layout.templates.LinkUp, here, m_layout.firstPlace[std::size_t(folder.parent)],
               m_layout.texts[std::size_t(folder.parent)].title);
    const LinkedText previous
        = page == 0 ? LinkedText() : link(m_layout.templates.LinkPrev, here, here - 1, text.title);
    const LinkedText next
        = page + 1 >= pages ? LinkedText() : link(m_layout.templates.LinkNext, here, here + 1, text.title);
    return replaceLinked(bodyTemplate,
                         {{u"$DATE", &date},
                          {u"$TIME", &time},
                          {u"$TITLE", &title},
                          {u"$CAPTION", &caption},
                          {u"$PAGE", &number},
                          {u"$LASTPAGE", &last},
                          {u"$UP", &up},
                          {u"$PREV", &previous},
                          {u"$NEXT", &next}});
}

LinkedText SetPageWriter::link(QStringView linkTemplate, int from, int to, const QString &title) const
{
    LinkedText file;
    file.text
        = pageLink(m_layout.places[std::size_t(from)], m_layout.places[std::size_t(to)], m_layout.firstName);
    // The link covers the whole value of $FILE, so that renamePageSet can later exchange exactly
    // these characters.
    file.links.push_back({0, file.text.size(), to});
    const LinkedText titleText = escapedLinked(title);
    return replaceLinked(linkTemplate, {{u"$FILE", &file}, {u"$TITLE", &titleText}});
}

void SetPageWriter::appendAlbumEntry(int child, const PagePlace &from, QString &out,
                                     std::vector<PageLink> &links) const
{
    const AlbumFolder &album = m_layout.albums[std::size_t(child)];
    const AlbumText &text = m_layout.texts[std::size_t(child)];
    const AlbumCover &cover = m_layout.covers[std::size_t(child)];
    const QByteArray pageFolder = folderOf(from.path);
    m_layout.albumEntry.expand(out, [&](EntryKey key, QString &value) {
        switch (key) {
        case EntryKey::File: {
            const int target = m_layout.firstPlace[std::size_t(child)];
            const QString path = pageLink(from, m_layout.places[std::size_t(target)], m_layout.firstName);
            // The offset is the length of the text so far, so it has to be taken before the path
            // is appended.
            links.push_back({value.size(), path.size(), target});
            value += path;
            break;
        }
        case EntryKey::Name: appendHtmlName(value, lastName(album.relative)); break;
        case EntryKey::Title: appendHtmlText(value, text.title); break;
        case EntryKey::Caption: appendHtmlText(value, text.caption); break;
        case EntryKey::Alt: appendHtmlText(value, text.caption.isEmpty() ? text.title : text.caption); break;
        case EntryKey::Thumb: appendCover(cover, pageFolder, value); break;
        case EntryKey::TWidth:
            // Size keys belong to the thumbnail. Without one they stay empty, even where
            // appendCover falls back on the picture itself.
            if (!cover.thumb.isEmpty())
                value += QString::number(cover.thumbWidth);
            break;
        case EntryKey::THeight:
            if (!cover.thumb.isEmpty())
                value += QString::number(cover.thumbHeight);
            break;
        case EntryKey::Count: value += QString::number(album.total); break;
        case EntryKey::Kind: value += u"album"; break;
        case EntryKey::Numb: value += QString::number(m_state.ThumbnailNumber); break;
        default: break; // the keys of a picture's facts stay as typed (EntryKind::Album)
        }
    });
}

// The cover's thumbnail, else the cover itself, seen from the page's folder.
void SetPageWriter::appendCover(const AlbumCover &cover, const QByteArray &pageFolder, QString &out) const
{
    // Thumbnail links count from the base directory, so a page in a/b, depth 2, first climbs
    // ../../ to it. A picture beside the pages needs no climb: seen from a/b, a/b/c/x.jpg is cut
    // to c/x.jpg, which requires the cover to lie below the page's folder.
    const int depth = depthOf(pageFolder);
    if (!cover.thumb.isEmpty()) {
        out += upLevels(depth);
        appendLinkPath(out, cover.thumb);
    } else if (cover.picture.isEmpty()) {
        return;
    } else if (m_layout.basePrefix.isEmpty()) {
        // The pictures lie beside the pages: the cover is below this page's folder.
        appendLinkPath(out,
                       pageFolder.isEmpty() ? cover.picture : cover.picture.sliced(pageFolder.size() + 1));
    } else {
        // The prefix starts at the first page's folder, so the climb comes before it: from folder
        // a, with prefix ../pics/, picture a/x.jpg becomes ../../pics/a/x.jpg.
        out += upLevels(depth);
        out += m_layout.basePrefix;
        appendLinkPath(out, cover.picture);
    }
}

} // namespace galerix
