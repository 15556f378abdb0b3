#include "generator/PageGenerator.h"

#include "generator/EntryTemplate.h"
#include "generator/HtmlText.h"
#include "generator/NameOrder.h"
#include "generator/PageRun.h"
#include "generator/Substitution.h"
#include "platform/pictures/LocaleFormats.h"
#include "platform/pictures/PictureTypes.h"
#include "thumbs/ThumbSettings.h" // checkThumbFolder

#include <QFile>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace galerix {

namespace {

// Decimal digits straight into the page, without a text of their own.
void appendNumber(QString &out, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--p = '-';
    // Two in every entry with thumbnails: written in place, not converted.
    const qsizetype at = out.size();
    out.resize(at + (end - p));
    std::transform(p, end, out.data() + at, [](char digit) { return QChar(char16_t(digit)); });
}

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

// The name without its extension: what a picture is called when it has no caption.
QByteArray stem(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.first(dot) : name;
}

// A picture that a set's album shows from a folder below it is listed by
// its path below the album; what it is called is the path's last name.
QByteArray ownName(const QByteArray &listed)
{
    const qsizetype slash = listed.lastIndexOf('/');
    return slash < 0 ? listed : listed.sliced(slash + 1);
}

// A directory in the form ProperPathName gives: no final "/" but for the root.
QString withoutFinalSlash(const QString &directory)
{
    QString result = directory;
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

// The header or footer: "$DATE" and "$TIME", and with a set's templates
// the keys of a set's header as the one page of a set of one album has them.
QString bodyText(const std::optional<AlbumText> &folderText, QStringView bodyTemplate, const QDateTime &now,
                 const QLocale &locale)
{
    if (!folderText)
        return MakeBodyTag(bodyTemplate, now, locale);
    const QString date = shortDateText(now.date(), locale);
    const QString time = longTimeText(now.time(), locale);
    QString title;
    QString caption;
    appendHtmlText(title, folderText->title);
    appendHtmlText(caption, folderText->caption);
    return replaceKeys(bodyTemplate,
                       {{u"$DATE", date},
                        {u"$TIME", time},
                        {u"$TITLE", title},
                        {u"$CAPTION", caption},
                        {u"$PAGE", u"1"},
                        {u"$LASTPAGE", u"1"},
                        {u"$UP", {}},
                        {u"$PREV", {}},
                        {u"$NEXT", {}}});
}

} // namespace

PageGenerator::PageGenerator()
    : m_locale(QLocale::system())
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

PageGenerator::~PageGenerator() = default;

void PageGenerator::setRelativePrefix(const QString &prefix)
{
    m_state.RelativePrefix = prefix;
}

QString PageGenerator::linkPrefix()
{
    // A prefix in the drive notation ends in a backslash; its backslashes are
    // separators and become slashes. In the "/" notation a backslash belongs
    // to a directory's name and stays, to be percent-encoded.
    QString &prefix = m_state.RelativePrefix;
    if (prefix.endsWith(u'\\'))
        prefix.replace(u'\\', u'/');
    QString link;
    appendLinkPath(link, QStringView(prefix));
    return link;
}

bool PageGenerator::leavesBase(QStringView linkPrefix)
{
    return linkPrefix.startsWith(u"../") || linkPrefix == u".." || linkPrefix.startsWith(u'/');
}

bool PageGenerator::needsPictureWork(const TemplateSet &templates)
{
    return Run(templates, QLocale::c(), QString()).readsPictures();
}

void PageGenerator::WritePage(const TemplateSet &templates, const QString &directory, OutputLines &out)
{
    PagePlan plan = planPage(templates, directory);
    std::optional<PictureWorkResult> pictures;
    if (plan.needsPictureWork()) {
        PictureWorkRequest request = plan.pictureRequest();
        pictures = m_pictureRunner ? m_pictureRunner(request, plan.pictureFiles())
                                   : runPictureWork(request, plan.pictureFiles());
    }
    writePlannedPage(std::move(plan), std::move(pictures), out);
}

PagePlan PageGenerator::planPage(const TemplateSet &templates, const QString &directory)
{
    // A scheme that cannot be followed stops the run before the page changes.
    auto run = std::make_unique<Run>(templates, m_locale, linkPrefix());
    m_problems.clear();
    m_linksLeaveBase = false;
    run->started = m_now();
    const bool chosen = directory.startsWith(u'/'); // else no directory chosen: nothing to list
    if (carriesSetTemplates(templates)) {
        const QString folder = withoutFinalSlash(directory);
        const QString name = folder.sliced(folder.lastIndexOf(u'/') + 1);
        run->folderText
            = chosen ? readAlbumText(QFile::encodeName(folder), name.isEmpty() ? folder : name) : AlbumText();
    }
    if (chosen)
        listPictures(*run, directory);
    return PagePlan(std::move(run));
}

void PageGenerator::listPictures(Run &run, const QString &directory)
{
    takeListing(run, galerix::listPictures(QFile::encodeName(directory), listingDetails(run), run.types),
                directory);
}

FileDetails PageGenerator::listingDetails(const Run &run)
{
    // Thumbnails are kept up to date by their pictures' sizes and times.
    const bool byTime = run.order == PageOrder::Taken || run.order == PageOrder::Changed;
    return pagerun::needsDetails(run.pairs) || pagerun::needsDetails(run.nones) || run.readsPictures()
            || byTime
        ? FileDetails::SizesAndTimes
        : FileDetails::NamesOnly;
}

void PageGenerator::placeRequest(PictureWorkRequest &request, const QString &directory) const
{
    request.examinedDirectory = withoutFinalSlash(directory);
    // Without a base directory the page lives beside its pictures.
    request.baseDirectory
        = m_baseDirectory.isEmpty() ? request.examinedDirectory : withoutFinalSlash(m_baseDirectory);
}

void PageGenerator::takeListing(Run &run, PictureListing listing, const QString &directory)
{
    run.listing = std::move(listing);
    sortPictures(run);

    PictureWorkRequest &request = run.request;
    placeRequest(request, directory);
    request.facts = run.wantFacts;
    request.thumbnails = run.wantThumbnails;
    if (run.wantCaptions)
        request.captionSources = run.captionSources;
    request.thumbSize = run.templates.ThumbSize; // the library keeps it within its range
    request.thumbFolder = run.templates.ThumbFolder;
}

void PageGenerator::sortPictures(Run &run) const
{
    const NameOrder byName(m_locale);
    qsizetype count = 0;
    for (const std::vector<FileRecord> &pass : run.listing.passes)
        count += qsizetype(pass.size());
    run.files.reserve(std::size_t(count));
    if (run.order == PageOrder::Types) {
        for (std::vector<FileRecord> &pass : run.listing.passes) {
            byName.sort(pass);
            for (const FileRecord &file : pass)
                run.files.push_back(&file);
        }
    } else {
        for (const std::vector<FileRecord> &pass : run.listing.passes) {
            for (const FileRecord &file : pass)
                run.files.push_back(&file);
        }
        byName.sort(run.files); // the tie-break of the orders by time
    }
    if (run.order == PageOrder::Changed) {
        std::stable_sort(run.files.begin(), run.files.end(), [](const FileRecord *a, const FileRecord *b) {
            return changedMoment(*a) < changedMoment(*b);
        });
    }
    // The order by date taken is known once the pictures are read (pageOrder).
    if (run.reverse && run.order != PageOrder::Taken)
        std::reverse(run.files.begin(), run.files.end());
}

std::vector<std::uint32_t> PageGenerator::pageOrder(const Run &run, const std::vector<PictureFacts> &facts)
{
    std::vector<std::uint32_t> order(run.files.size());
    std::iota(order.begin(), order.end(), 0u);
    if (run.order != PageOrder::Taken)
        return order;
    LocalMoments local;
    std::vector<Moment> moments;
    moments.reserve(order.size());
    for (std::size_t i = 0; i < run.files.size(); ++i)
        moments.push_back(takenMoment(*run.files[i], i < facts.size() ? &facts[i] : nullptr, local));
    // The files stand in name order: a stable sort keeps it among equal moments.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return moments[a] < moments[b]; });
    if (run.reverse)
        std::reverse(order.begin(), order.end());
    return order;
}

void PageGenerator::writePlannedPage(PagePlan plan, std::optional<PictureWorkResult> pictures,
                                     OutputLines &out)
{
    Run &run = *plan.m_run;
    std::vector<PictureFacts> facts;
    if (pictures && plan.needsPictureWork()) {
        facts = std::move(pictures->facts);
        m_problems = std::move(pictures->problems);
    }
    run.out = &out;
    m_run = &run;
    struct Finish
    {
        Run *&run;
        ~Finish() { run = nullptr; }
    } finish{m_run};

    m_state.PairsTurn = true;
    m_state.GroupTurn = 1;
    m_state.ThumbnailNumber = 1;
    out.clear();
    AddOutput(GeneratedByComment);
    AddOutput(bodyText(run.folderText, run.templates.StartBody, run.started, m_locale));
    MakeThumbnails(facts);
    AddOutput(bodyText(run.folderText, run.templates.EndBody, m_now(), m_locale));
    m_linksLeaveBase = !run.files.empty() && leavesBase(run.linkPrefix);
}

void PageGenerator::MakeThumbnails(const std::vector<PictureFacts> &facts)
{
    m_state.FirstThumbnail = true;
    Run &run = *m_run;
    // Room for the entries at once rather than by doubling a page of megabytes;
    // a page beyond the cap grows as it goes.
    constexpr qsizetype MaxReserved = qsizetype(1) << 28;
    const qsizetype count = qsizetype(run.files.size());
    const qsizetype perEntry = qMax(run.pairs.literalLength(), run.nones.literalLength())
        + run.templates.MiddleThumbnail.size() + 3 * run.linkPrefix.size() + 160;
    run.out->reserve(qMin(MaxReserved, run.out->text().size() + count * perEntry));

    for (const std::uint32_t index : pageOrder(run, facts))
        MakeOneThumbnail(*run.files[index], index < facts.size() ? &facts[index] : nullptr);
}

void PageGenerator::MakeOneThumbnail(const FileRecord &file, const PictureFacts *facts)
{
    Run &run = *m_run;
    beginEntry();
    run.entry.resize(0);
    appendEntry(run, file, facts, run.entry);
    AddOutput(run.entry);
    endEntry(m_state.ThumbnailNumber);
}

void PageGenerator::beginEntry()
{
    if (m_state.FirstThumbnail) {
        m_state.FirstThumbnail = false;
        if (m_run->templates.Group >= 1)
            InsertStartTag();
    } else {
        AddOutput(m_run->templates.MiddleThumbnail);
    }
}

void PageGenerator::endEntry(int position)
{
    const int group = m_run->templates.Group;
    if (group >= 1 && position % group == 0) {
        InsertEndTag();
        InsertStartTag();
    }
    ++m_state.ThumbnailNumber;
}

void PageGenerator::InsertStartTag()
{
    const TemplateSet &t = m_run->templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(u"<!-- Group 1 -->");
        AddOutput(t.StartGroup1);
    } else {
        AddOutput(u"<!-- Group 2 -->");
        AddOutput(t.StartGroup2);
    }
}

void PageGenerator::InsertEndTag()
{
    const TemplateSet &t = m_run->templates;
    if (m_state.GroupTurn == 1) {
        AddOutput(t.EndGroup1);
        AddOutput(u"<!-- Fin Group 1 -->");
    } else {
        AddOutput(t.EndGroup2);
        AddOutput(u"<!-- Fin Group 2 -->");
    }
    m_state.GroupTurn = m_state.GroupTurn == 1 ? 2 : 1;
}

void PageGenerator::AddOutput(QStringView text)
{
    m_run->out->add(text);
}

QString PageGenerator::MakeThumbnailTag(const TemplateSet &templates, const FileRecord &file,
                                        const PictureFacts *facts)
{
    QString entry;
    if (m_run) {
        appendEntry(*m_run, file, facts, entry);
    } else {
        Run run(templates, m_locale, linkPrefix());
        appendEntry(run, file, facts, entry);
    }
    return entry;
}

void PageGenerator::appendEntry(Run &run, const FileRecord &file, const PictureFacts *facts, QString &out)
{
    const bool readable = facts && facts->readable;
    const bool hasThumb = facts && facts->hasThumb;
    const EntryTemplate &definition = m_state.PairsTurn ? run.pairs : run.nones;
    m_state.PairsTurn = !m_state.PairsTurn;
    // A definition tends to name the file twice (link and picture, or text
    // and alt text): each of these values is made once per entry.
    bool haveFile = false;
    bool haveName = false;
    bool haveCaption = false;
    definition.expand(out, [&](EntryKey key, QString &text) {
        switch (key) {
        case EntryKey::Thumb:
            if (hasThumb) {
                text += run.thumbPrefix;
                appendLinkPath(text, facts->thumbLink);
                break;
            }
            Q_FALLTHROUGH(); // no thumbnail: the picture itself
        case EntryKey::File:
            if (!haveFile) {
                run.fileText.resize(0);
                run.fileText += run.linkPrefix;
                appendLinkPath(run.fileText, file.Name);
                haveFile = true;
            }
            text += run.fileText;
            break;
        case EntryKey::Name:
            if (!haveName) {
                run.nameText.resize(0);
                appendHtmlName(run.nameText, ownName(file.Name));
                haveName = true;
            }
            text += run.nameText;
            break;
        case EntryKey::Time: run.formats.appendFileTime(text, file.Time); break;
        case EntryKey::Size: appendNumber(text, file.Size); break;
        case EntryKey::KSize: appendNumber(text, file.Size / 1024); break;
        case EntryKey::Numb: appendNumber(text, m_state.ThumbnailNumber); break;
        case EntryKey::Width:
            if (readable)
                appendNumber(text, facts->width);
            break;
        case EntryKey::Height:
            if (readable)
                appendNumber(text, facts->height);
            break;
        case EntryKey::Taken:
            if (readable && facts->hasTaken) {
                text += run.formats.shortDate(facts->takenDate);
                text += u' ';
                text += run.formats.longTime(facts->takenTime);
            }
            break;
        case EntryKey::TWidth:
            if (hasThumb)
                appendNumber(text, facts->thumbWidth);
            break;
        case EntryKey::THeight:
            if (hasThumb)
                appendNumber(text, facts->thumbHeight);
            break;
        case EntryKey::Caption:
        case EntryKey::Alt:
            if (!haveCaption) {
                run.captionText.resize(0);
                if (facts)
                    appendHtmlText(run.captionText, facts->caption);
                haveCaption = true;
            }
            if (key == EntryKey::Alt && run.captionText.isEmpty())
                appendHtmlName(text, stem(ownName(file.Name)));
            else
                text += run.captionText;
            break;
        case EntryKey::Kind: text += u"image"; break;
        case EntryKey::Title:
        case EntryKey::Count: break; // no keys of a picture's entry
        }
    });
}

PagePlan::PagePlan(std::unique_ptr<PageGenerator::Run> run)
    : m_run(std::move(run))
{
}

PagePlan::PagePlan(PagePlan &&) noexcept = default;
PagePlan &PagePlan::operator=(PagePlan &&) noexcept = default;
PagePlan::~PagePlan() = default;

bool PagePlan::needsPictureWork() const
{
    return m_run->readsPictures() && !m_run->files.empty();
}

const PictureWorkRequest &PagePlan::pictureRequest() const
{
    return m_run->request;
}

const std::vector<const FileRecord *> &PagePlan::pictureFiles() const
{
    return m_run->files;
}

} // namespace galerix
