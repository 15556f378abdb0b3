#pragma once

#include "generator/EntryTemplate.h"
#include "generator/GenerationState.h"
#include "generator/LinkedText.h"
#include "generator/PageRun.h"
#include "generator/SetPages.h"
#include "generator/TemplateSet.h"
#include "platform/pictures/AlbumTree.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace galerix {

// What a parent's page needs of an album written before it.
struct AlbumCover
{
    QByteArray picture; // below the examined directory; empty: none
    QByteArray thumb; // the thumbnail's link from the base directory; empty: none
    int thumbWidth = 0;
    int thumbHeight = 0;
};

// What the pages of a set are written from: its albums as the walk found
// them, with each one's sub-albums in name order, its title and caption,
// its cover once it is read, and where its pages lie.
struct SetLayout
{
    SetLayout(const TemplateSet &chosen, const QByteArray &name)
        : templates(chosen)
        , firstName(name)
        , albumEntry(templates.DefTextAlbum, EntryKind::Album)
    {
    }

    const TemplateSet templates;
    QByteArray firstName;
    QString basePrefix; // the link from the first page's folder to the examined directory
    EntryTemplate albumEntry;
    std::vector<AlbumFolder> albums;
    std::vector<std::vector<int>> children; // each album's sub-albums, in name order
    std::vector<AlbumText> texts;
    std::vector<AlbumCover> covers; // an album's, once it is read
    std::vector<PagePlace> places;
    std::vector<int> firstPlace; // each album's first page in `places`
};

// Writes the pages of a set's albums one album at a time, with the keys of
// a set's header and footer and the entries of its sub-albums; the
// entries of pictures go through PageWriter, as on the page of old.
class SetPageWriter
{
public:
    // `now` gives each footer's "$DATE" and "$TIME".
    SetPageWriter(const SetLayout &layout, std::function<QDateTime()> now);

    // The pages of `album`, its pictures in `run` in the page order `order`
    // (facts in the order of the run's files), each handed to `sink` once
    // it is whole. Its sub-albums' covers are read before.
    void writeAlbum(int album, PageRun &run, const std::vector<std::uint32_t> &order,
                    const std::vector<PictureFacts> &facts, const QDateTime &started,
                    const std::function<void(SetPage page)> &sink);

private:
    LinkedText body(QStringView bodyTemplate, const RegionalFormats &formats, const QDateTime &when,
                    int album, int page) const;
    LinkedText link(QStringView linkTemplate, int from, int to, const QString &title) const;
    void appendAlbumEntry(int child, const PagePlace &from, QString &out, std::vector<PageLink> &links) const;
    void appendCover(const AlbumCover &cover, const QByteArray &pageFolder, QString &out) const;

    const SetLayout &m_layout;
    std::function<QDateTime()> m_now;
    GenerationState m_state; // of the page being written
};

} // namespace galerix
