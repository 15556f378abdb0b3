#pragma once

// What one page run holds, for the generator's own files: the single page
// (PageGenerator.cpp) and the set of pages (PageSetRun.cpp), both written
// by PageWriter.

#include "generator/AlbumText.h"
#include "generator/EntryTemplate.h"
#include "generator/OutputLines.h"
#include "generator/PageOrder.h"
#include "generator/TemplateSet.h"
#include "platform/pictures/LocaleFormats.h"
#include "platform/pictures/PictureListing.h"
#include "platform/pictures/PictureTypes.h"
#include "thumbs/CaptionSources.h"
#include "thumbs/PictureWork.h"
#include "thumbs/ThumbSettings.h" // checkThumbFolder

#include <QDateTime>
#include <QLocale>

#include <cstdint>
#include <optional>
#include <vector>

namespace galerix {

namespace pagerun {

inline bool needsDetails(const EntryTemplate &definition)
{
    return definition.uses(EntryKey::Size) || definition.uses(EntryKey::KSize)
        || definition.uses(EntryKey::Time);
}

inline bool needsFacts(const EntryTemplate &definition)
{
    return definition.uses(EntryKey::Width) || definition.uses(EntryKey::Height)
        || definition.uses(EntryKey::Taken);
}

inline bool needsThumbnails(const EntryTemplate &definition)
{
    return definition.uses(EntryKey::Thumb) || definition.uses(EntryKey::TWidth)
        || definition.uses(EntryKey::THeight);
}

inline bool needsCaptions(const EntryTemplate &definition)
{
    return definition.uses(EntryKey::Caption) || definition.uses(EntryKey::Alt);
}

// Whether links that start with `linkPrefix` leave the folder the page lives
// in ("../" or an absolute path).
bool leavesBase(QStringView linkPrefix);

} // namespace pagerun

// Whether the templates carry a set's own (an album's entry, a link between
// pages): then even a single page is written as the one page of a set of
// one album, its header's and footer's keys of a set replaced. A scheme
// with all four empty keeps the page of old, byte for byte.
inline bool carriesSetTemplates(const TemplateSet &templates)
{
    return !templates.DefTextAlbum.isEmpty() || !templates.LinkUp.isEmpty() || !templates.LinkPrev.isEmpty()
        || !templates.LinkNext.isEmpty();
}

// What one page run prepares once for all its entries.
struct PageRun
{
    // Raises galerix::Error for the first setting, in the order the window
    // checks them, that the run cannot follow.
    PageRun(TemplateSet chosen, const QLocale &locale, QString linkPrefix)
        : PageRun(std::move(chosen), RegionalFormats(locale), std::move(linkPrefix))
    {
    }

    // `regional` prepared once for the runs of many folders.
    PageRun(TemplateSet chosen, RegionalFormats regional, QString linkPrefix)
        : templates(std::move(chosen))
        , pairs(templates.DefTextPairs)
        , nones(templates.DefTextNones)
        , types(parsePictureTypes(templates.PictureTypes))
        , formats(std::move(regional))
        , linkPrefix(std::move(linkPrefix))
        , wantThumbnails(pagerun::needsThumbnails(pairs) || pagerun::needsThumbnails(nones))
    {
        if (wantThumbnails)
            checkThumbFolder(templates.ThumbFolder);
        order = parsePageOrder(templates.Order);
        reverse = parseReverse(templates.Reverse);
        captionSources = thumbs::parseCaptionSources(templates.CaptionSources);
        // The order by date taken needs the pictures' headers read.
        wantFacts = pagerun::needsFacts(pairs) || pagerun::needsFacts(nones) || order == PageOrder::Taken;
        wantCaptions
            = (pagerun::needsCaptions(pairs) || pagerun::needsCaptions(nones)) && !captionSources.empty();
    }

    bool readsPictures() const { return wantFacts || wantThumbnails || wantCaptions; }
    // What the listing of the run's folder must tell of each file.
    FileDetails listingDetails() const;
    // Takes the listing (made with listingDetails()), puts its pictures in
    // the page's order as far as the listing tells it, and says in `request`
    // what the pictures are read for; where they lie is the caller's to say.
    void takeListing(PictureListing found, const QLocale &locale);
    // The page's order of `files`: theirs, or by the date taken in `facts`.
    std::vector<std::uint32_t> pageOrder(const std::vector<PictureFacts> &facts) const;

    const TemplateSet templates; // its own: the caller's may change between the steps
    EntryTemplate pairs;
    EntryTemplate nones;
    std::vector<PictureType> types;
    RegionalFormats formats;
    QString linkPrefix;
    QString thumbPrefix; // from the page's folder up to the base directory, where thumbnail links start
    bool wantThumbnails;
    std::vector<thumbs::CaptionSource> captionSources;
    PageOrder order = PageOrder::Types;
    bool reverse = false;
    bool wantFacts = false;
    bool wantCaptions = false;
    QDateTime started; // the header's "$DATE" and "$TIME"
    // A single page of templates that carry a set's: the folder's title and
    // caption for the header's and footer's keys of a set. None: only
    // "$DATE" and "$TIME" are keys there.
    std::optional<AlbumText> folderText;
    PictureListing listing;
    std::vector<const FileRecord *> files; // every pass's, in page order
    PictureWorkRequest request; // when the entries want the pictures read
    OutputLines *out = nullptr;
    // Reused from entry to entry; resize(0) keeps their room, clear() would not.
    QString entry;
    QString fileText; // "$FILE" and "$NAME" of the current file, made once
    QString nameText;
    QString captionText;

private:
    void sortPictures(const QLocale &locale);
};

} // namespace galerix
