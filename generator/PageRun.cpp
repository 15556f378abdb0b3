#include "generator/PageRun.h"

#include "generator/NameOrder.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace galerix {

namespace {

// When a picture was taken, else last changed, as a moment that both compare in.
struct Moment
{
    qint64 seconds = 0;
    qint32 nanoseconds = 0;
    auto operator<=>(const Moment &) const = default;
};

// The camera's clock has no zone: its moments are taken as this computer's
// local time. Converting one costs microseconds (the C library looks at the
// zone again each time), so each quarter hour is converted once: zones change
// their offset only on quarter hours.
class LocalMoments
{
public:
    qint64 seconds(QDate date, QTime time)
    {
        constexpr qint64 Quarter = 15 * 60;
        const qint64 wall = date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
        const qint64 start = wall - ((wall % Quarter) + Quarter) % Quarter;
        auto known = m_quarters.constFind(start);
        if (known == m_quarters.cend()) {
            const QDateTime local(QDate::fromJulianDay(start / 86400),
                                  QTime::fromMSecsSinceStartOfDay(int(start % 86400) * 1000));
            known = m_quarters.insert(start, local.toSecsSinceEpoch());
        }
        return *known + (wall - start);
    }

private:
    QHash<qint64, qint64> m_quarters; // a quarter hour's start on the wall clock: that moment
};

Moment changedMoment(const FileRecord &file)
{
    return {file.Time, file.timeNs};
}

// When the picture was taken, else when it last changed.
Moment takenMoment(const FileRecord &file, const PictureFacts *facts, LocalMoments &local)
{
    if (facts && facts->readable && facts->hasTaken)
        return {local.seconds(facts->takenDate, facts->takenTime), 0};
    return changedMoment(file);
}

} // namespace

bool pagerun::leavesBase(QStringView linkPrefix)
{
    return linkPrefix.startsWith(u"../") || linkPrefix == u".." || linkPrefix.startsWith(u'/');
}

FileDetails PageRun::listingDetails() const
{
    // Thumbnails are kept up to date by their pictures' sizes and times.
    const bool byTime = order == PageOrder::Taken || order == PageOrder::Changed;
    return pagerun::needsDetails(pairs) || pagerun::needsDetails(nones) || readsPictures() || byTime
        ? FileDetails::SizesAndTimes
        : FileDetails::NamesOnly;
}

void PageRun::takeListing(PictureListing found, const QLocale &locale)
{
    listing = std::move(found);
    sortPictures(locale);

    request.facts = wantFacts;
    request.thumbnails = wantThumbnails;
    if (wantCaptions)
        request.captionSources = captionSources;
    request.thumbSize = templates.ThumbSize; // the library keeps it within its range
    request.thumbFolder = templates.ThumbFolder;
}

void PageRun::sortPictures(const QLocale &locale)
{
    const NameOrder byName(locale);
    qsizetype count = 0;
    for (const std::vector<FileRecord> &pass : listing.passes)
        count += qsizetype(pass.size());
    files.reserve(std::size_t(count));
    if (order == PageOrder::Types) {
        for (std::vector<FileRecord> &pass : listing.passes) {
            byName.sort(pass);
            for (const FileRecord &file : pass)
                files.push_back(&file);
        }
    } else {
        for (const std::vector<FileRecord> &pass : listing.passes) {
            for (const FileRecord &file : pass)
                files.push_back(&file);
        }
        byName.sort(files); // the tie-break of the orders by time
    }
    if (order == PageOrder::Changed) {
        std::stable_sort(files.begin(), files.end(), [](const FileRecord *a, const FileRecord *b) {
            return changedMoment(*a) < changedMoment(*b);
        });
    }
    // The order by date taken is known once the pictures are read (pageOrder).
    if (reverse && order != PageOrder::Taken)
        std::reverse(files.begin(), files.end());
}

std::vector<std::uint32_t> PageRun::pageOrder(const std::vector<PictureFacts> &facts) const
{
    std::vector<std::uint32_t> indices(files.size());
    std::iota(indices.begin(), indices.end(), 0u);
    if (order != PageOrder::Taken)
        return indices;
    LocalMoments local;
    std::vector<Moment> moments;
    moments.reserve(indices.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        moments.push_back(takenMoment(*files[i], i < facts.size() ? &facts[i] : nullptr, local));
    // The files stand in name order: a stable sort keeps it among equal moments.
    std::stable_sort(indices.begin(), indices.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return moments[a] < moments[b]; });
    if (reverse)
        std::reverse(indices.begin(), indices.end());
    return indices;
}

} // namespace galerix
