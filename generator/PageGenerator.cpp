/*
 * Produces a page in two steps: planning lists and sorts the pictures and takes the starting time,
 * writing puts header, entries and footer into the output. Between them the pictures may be read,
 * by the set runner or on the calling thread. The plan owns the run that both steps use, while the
 * generator's state lasts from one page to the next.
 */
#include "generator/PageGenerator.h"

#include "generator/EntryTemplate.h"
#include "generator/HtmlText.h"
#include "generator/NameOrder.h"
#include "generator/PageRun.h"
#include "generator/PageWriter.h"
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

// A directory in the form ProperPathName gives: no final "/" but for the root.
QString withoutFinalSlash(const QString &directory)
{
    QString result = directory;
    // The size check keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

// The header or footer: "$DATE" and "$TIME", and with a set's templates
// the keys of a set's header as the one page of a set of one album has them.
QString bodyText(const std::optional<AlbumText> &folderText, QStringView bodyTemplate, const QDateTime &now,
                 const QLocale &locale)
{
    // Folder text is present only when the templates carry a set's keys; otherwise the plain date
    // and time replacement does the work.
    if (!folderText)
        return MakeBodyTag(bodyTemplate, now, locale);
    const QString date = shortDateText(now.date(), locale);
    const QString time = longTimeText(now.time(), locale);
    QString title;
    QString caption;
    appendHtmlText(title, folderText->title);
    appendHtmlText(caption, folderText->caption);
    // Title and caption are escaped beforehand because values go into the HTML as they are. A
    // single page has no neighbours, so its navigation keys vanish.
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
    // Changes the stored prefix itself, through the reference. Once "..\Fotos\" has become
    // "../Fotos/" it no longer ends in a backslash, so another call leaves it alone.
    if (prefix.endsWith(u'\\'))
        prefix.replace(u'\\', u'/');
    QString link;
    appendLinkPath(link, QStringView(prefix));
    return link;
}

bool PageGenerator::needsPictureWork(const TemplateSet &templates)
{
    // A throwaway run is enough to ask this: no directory is listed, and neither locale nor prefix
    // matters to the answer.
    return PageRun(templates, QLocale::c(), QString()).readsPictures();
}

void PageGenerator::WritePage(const TemplateSet &templates, const QString &directory, OutputLines &out)
{
    PagePlan plan = planPage(templates, directory);
    std::optional<PictureWorkResult> pictures;
    if (plan.needsPictureWork()) {
        // A copy, so the runner can add its jobs and callbacks without touching the plan's
        // request. If the runner throws, the output still holds its former text.
        PictureWorkRequest request = plan.pictureRequest();
        pictures = m_pictureRunner ? m_pictureRunner(request, plan.pictureFiles())
                                   : runPictureWork(request, plan.pictureFiles());
    }
    writePlannedPage(std::move(plan), std::move(pictures), out);
}

PagePlan PageGenerator::planPage(const TemplateSet &templates, const QString &directory)
{
    // A scheme that cannot be followed stops the run before the page changes.
    auto run = std::make_unique<PageRun>(templates, m_locale, linkPrefix());
    // Cleared only once the run has been built: a refused setting leaves the previous page's
    // problems and link flag as they were.
    m_problems.clear();
    m_linksLeaveBase = false;
    run->started = m_now();
    const bool chosen = directory.startsWith(u'/'); // else no directory chosen: nothing to list
    if (carriesSetTemplates(templates)) {
        const QString folder = withoutFinalSlash(directory);
        const QString name = folder.sliced(folder.lastIndexOf(u'/') + 1);
        // "/home/ana/Fotos/" gives the name "Fotos"; the root gives an empty one, so its path
        // serves instead. With no directory chosen the text is empty but present, so the header
        // and footer still get a set's keys replaced.
        run->folderText
            = chosen ? readAlbumText(QFile::encodeName(folder), name.isEmpty() ? folder : name) : AlbumText();
    }
    if (chosen) {
        run->takeListing(listPictures(QFile::encodeName(directory), run->listingDetails(), run->types),
                         m_locale);
        placeRequest(run->request, directory);
    }
    return PagePlan(std::move(run));
}

void PageGenerator::placeRequest(PictureWorkRequest &request, const QString &directory) const
{
    request.examinedDirectory = withoutFinalSlash(directory);
    // Without a base directory the page lives beside its pictures.
    request.baseDirectory
        = m_baseDirectory.isEmpty() ? request.examinedDirectory : withoutFinalSlash(m_baseDirectory);
}

void PageGenerator::writePlannedPage(PagePlan plan, std::optional<PictureWorkResult> pictures,
                                     OutputLines &out)
{
    PageRun &run = *plan.m_run;
    std::vector<PictureFacts> facts;
    // Results handed in for a plan that needs none are ignored, and the problem list stays as
    // planning left it.
    if (pictures && plan.needsPictureWork()) {
        facts = std::move(pictures->facts);
        m_problems = std::move(pictures->problems);
    }
    PageWriter writer(run, m_state);
    out.clear();
    writer.startPage(out);
    // The number lives in the lasting state, so without this a second page would go on counting
    // from the first.
    m_state.ThumbnailNumber = 1;
    writer.AddOutput(GeneratedByComment);
    writer.AddOutput(bodyText(run.folderText, run.templates.StartBody, run.started, m_locale));
    writer.MakeThumbnails(facts);
    writer.AddOutput(bodyText(run.folderText, run.templates.EndBody, m_now(), m_locale));
    // A page without pictures has no entry links, so it never counts as leaving the base, whatever
    // its prefix.
    m_linksLeaveBase = !run.files.empty() && pagerun::leavesBase(run.linkPrefix);
}

QString PageGenerator::MakeThumbnailTag(const TemplateSet &templates, const FileRecord &file,
                                        const PictureFacts *facts)
{
    QString entry;
    // Builds a fresh run for each call, yet the alternation and the thumbnail number come from the
    // shared state, so successive calls can give different entries for the same file.
    PageRun run(templates, m_locale, linkPrefix());
    PageWriter(run, m_state).appendEntry(file, facts, entry);
    return entry;
}

PagePlan::PagePlan(std::unique_ptr<PageRun> run)
    : m_run(std::move(run))
{
}

// These are defaulted here, where PageRun is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
PagePlan::PagePlan(PagePlan &&) noexcept = default;
PagePlan &PagePlan::operator=(PagePlan &&) noexcept = default;
PagePlan::~PagePlan() = default;

bool PagePlan::needsPictureWork() const
{
    // An empty listing skips the picture work even when the templates ask for facts, so the runner
    // is not called for nothing.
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
