#include "generator/PageSetRun.h"

#include "generator/EntryTemplate.h"
#include "generator/HtmlText.h"
#include "generator/NameOrder.h"
#include "generator/PageRun.h"
#include "generator/RelativePath.h"
#include "generator/SetPageWriter.h"
#include "platform/pictures/LocaleFormats.h"
#include "platform/volumes/Paths.h"
#include "thumbs/Captions.h"
#include "thumbs/LookAhead.h"
#include "thumbs/ThumbFolder.h"
#include "thumbs/ThumbRecord.h"
#include "thumbs/ThumbSettings.h"

#include <QFile>
#include <QFuture>
#include <QMap>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>

namespace galerix {

using namespace setpath;

namespace {

// The name of a directory as ProperPathName spells it; the root's is "/".
QString lastName(const QString &directory)
{
    const QString name = directory.sliced(directory.lastIndexOf(u'/') + 1);
    return name.isEmpty() ? directory : name;
}

// A picture named folder.* is its album's cover, whatever its letter case.
bool isFolderPicture(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot == 6 && qstrnicmp(name.constData(), "folder", 6) == 0;
}

} // namespace

bool makesPageSet(const TemplateSet &templates)
{
    return templates.AlbumDepth > 0 || templates.PageSize > 0;
}

struct PageSetRun::Impl : SetLayout
{
    // One album read and put in order, its pages still to be written.
    struct ReadAlbum
    {
        int album = 0;
        std::unique_ptr<PageRun> run;
        std::vector<std::uint32_t> order;
        std::vector<PictureFacts> facts;
    };

    Impl(PageGenerator &generator, const TemplateSet &templates, const QString &base, const QString &examined,
         const QByteArray &firstName, const std::function<bool()> &stopRequested);

    void lookAheadOfWalk(AlbumRules &rules);
    QByteArray nativeFolder(const QByteArray &relative) const;
    QString pictureDirectory(const QByteArray &relative) const;
    // The album's pictures as listPictures finds them, with what every album's listing tells.
    PictureListing listAlbum(int album) const;
    ReadAlbum readAlbum(int album, PictureListing listing, const PageGenerator::PictureRunner &runner);
    void readPictures(ReadAlbum &read, const QByteArray &folder, const PageGenerator::PictureRunner &runner);
    void noteCover(int album, const PageRun &run, const std::vector<std::uint32_t> &order,
                   const std::vector<PictureFacts> &facts);
    void writePages(ReadAlbum &read, const PageSink &sink);
    void keepProblems(const QByteArray &folder, std::vector<PictureProblem> found);

    PageGenerator &generator;
    QString examined; // as ProperPathName spells it
    QByteArray thumbFolderPath; // native
    bool albumThumbnails = false;
    bool readsPictures = false;
    FileDetails listingDetails = FileDetails::NamesOnly;
    std::vector<PictureType> pictureTypes;
    std::optional<RegionalFormats> formats; // each album's run takes its own copy
    std::vector<PictureProblem> problems;
    bool picturesWritten = false; // an entry of a picture is on some page
    bool linksLeaveBase = false; // and its link leaves the first page's folder
    SetPageWriter writer; // on the writer's thread
    std::shared_ptr<thumbs::FolderWay> thumbWay; // while a run goes on
    std::shared_ptr<thumbs::LookAhead> lookAhead; // from the walk to the run
    QDateTime started;
};

PageSetRun::Impl::Impl(PageGenerator &generator, const TemplateSet &chosen, const QString &base,
                       const QString &examinedDirectory, const QByteArray &name,
                       const std::function<bool()> &stopRequested)
    : SetLayout(chosen, name)
    , generator(generator)
    , writer(*this, [&generator] { return generator.now(); })
{
    const QString properBase = ProperPathName(base);
    examined = ProperPathName(examinedDirectory);
    generator.setRelativePrefix(RelativePath(properBase, examined));
    generator.setBaseDirectory(properBase);
    basePrefix = generator.linkPrefix();

    // The page run's own checks, in its order; the album's thumbnails after them.
    PageRun probe(templates, generator.locale(), QString());
    const bool coverThumbnails = templates.AlbumDepth > 0 && pagerun::needsThumbnails(albumEntry);
    if (coverThumbnails)
        checkThumbFolder(templates.ThumbFolder);

    AlbumRules rules;
    rules.depth = std::clamp(templates.AlbumDepth, 0, MaxAlbumDepth);
    rules.types = probe.types;
    thumbFolderPath = nativePath(properBase + u'/' + templates.ThumbFolder);
    rules.excluded = {nativePath(properBase), thumbFolderPath};
    rules.recordName = thumbs::RecordName;
    if (probe.wantThumbnails || coverThumbnails)
        lookAheadOfWalk(rules);
    rules.stopRequested = stopRequested;
    albums = findAlbums(nativePath(examined), rules);
    if (stopRequested && stopRequested())
        throw Cancelled();
    // Covers are shown only where there are sub-albums.
    albumThumbnails = coverThumbnails && albums.size() > 1;
    probe.wantThumbnails = probe.wantThumbnails || albumThumbnails;
    if (lookAhead && !probe.wantThumbnails)
        lookAhead.reset();
    else if (lookAhead)
        lookAhead->close();
    readsPictures = probe.readsPictures();
    listingDetails = probe.listingDetails();
    pictureTypes = probe.types;
    formats = probe.formats;

    const NameOrder byName(generator.locale());
    children.resize(albums.size());
    texts.reserve(albums.size());
    for (std::size_t a = 0; a < albums.size(); ++a) {
        children[a] = albums[a].children;
        std::sort(children[a].begin(), children[a].end(), [&](int x, int y) {
            return byName.lessThan(lastName(albums[std::size_t(x)].relative),
                                   lastName(albums[std::size_t(y)].relative));
        });
        const QByteArray &relative = albums[a].relative;
        const QString folderName
            = relative.isEmpty() ? lastName(examined) : QString::fromUtf8(lastName(relative));
        texts.push_back(readAlbumText(nativeFolder(relative), folderName));
    }
    covers.resize(albums.size());

    const QByteArray thumbFolder = QFile::encodeName(templates.ThumbFolder);
    places = placePages(albums, firstName, templates.PageSize, thumbFolder);
    firstPlace.assign(albums.size(), 0);
    for (std::size_t i = places.size(); i-- > 0;)
        firstPlace[std::size_t(places[i].album)] = int(i);
}

// The walk hands each album to the look-ahead as it finds it: on a rerun its
// thumbnail folders are read on the core the walk leaves idle.
void PageSetRun::Impl::lookAheadOfWalk(AlbumRules &rules)
{
    lookAhead = std::make_shared<thumbs::LookAhead>();
    rules.found = [this](const QByteArray &relative) {
        PictureWorkRequest request;
        generator.placeRequest(request, pictureDirectory(relative));
        lookAhead->add(QFile::encodeName(request.baseDirectory),
                       thumbs::thumbDirectoryParts(templates.ThumbFolder, request.baseDirectory,
                                                   request.examinedDirectory));
    };
}

QByteArray PageSetRun::Impl::nativeFolder(const QByteArray &relative) const
{
    const QByteArray top = nativePath(examined);
    if (relative.isEmpty())
        return top;
    return top.endsWith('/') ? top + relative : top + '/' + relative;
}

QString PageSetRun::Impl::pictureDirectory(const QByteArray &relative) const
{
    // Album names are valid UTF-8 (findAlbums), so the text names the same folder.
    QString directory = AddBackslash(examined);
    if (!relative.isEmpty())
        directory += QString::fromUtf8(relative) + u'/';
    return directory;
}

PictureListing PageSetRun::Impl::listAlbum(int album) const
{
    const AlbumFolder &folder = albums[std::size_t(album)];
    PictureListing listing
        = listPictures(QFile::encodeName(pictureDirectory(folder.relative)), listingDetails, pictureTypes);
    for (const QByteArray &below : folder.below) {
        // Known by its path below the album: its $FILE leads there, and the
        // order by name goes by it, so that a folder's pictures stay together.
        const QByteArray way = below.sliced(folder.relative.isEmpty() ? 0 : folder.relative.size() + 1) + '/';
        PictureListing more
            = listPictures(QFile::encodeName(pictureDirectory(below)), listingDetails, pictureTypes);
        listing.passes.resize(qMax(listing.passes.size(), more.passes.size()));
        for (std::size_t pass = 0; pass < more.passes.size(); ++pass) {
            for (FileRecord &file : more.passes[pass]) {
                file.Name.prepend(way);
                listing.passes[pass].push_back(std::move(file));
            }
        }
    }
    return listing;
}

PageSetRun::Impl::ReadAlbum PageSetRun::Impl::readAlbum(int album, PictureListing listing,
                                                        const PageGenerator::PictureRunner &runner)
{
    const QByteArray &folder = albums[std::size_t(album)].relative;
    const int depth = depthOf(folder);
    // Album S's pages lie in folder S, and its pictures in S below the
    // examined directory: beside them, or the first page's way there.
    QString prefix;
    if (!basePrefix.isEmpty()) {
        prefix = upLevels(depth) + basePrefix;
        appendLinkPath(prefix, folder.isEmpty() ? folder : folder + '/');
    }
    ReadAlbum read;
    read.album = album;
    read.run = std::make_unique<PageRun>(templates, *formats, std::move(prefix));
    PageRun &run = *read.run;
    run.thumbPrefix = upLevels(depth);
    run.wantThumbnails = run.wantThumbnails || albumThumbnails;
    run.started = started;
    run.takeListing(std::move(listing), generator.locale());
    generator.placeRequest(run.request, pictureDirectory(folder));

    if (run.readsPictures() && !run.files.empty())
        readPictures(read, folder, runner);
    read.order = run.pageOrder(read.facts);
    picturesWritten = picturesWritten || !read.order.empty();
    noteCover(album, run, read.order, read.facts);
    return read;
}

// Each folder's pictures are read apart, as from that folder: a picture's
// thumbnail belongs in the thumbnail folder of its own directory, and each
// of those folders' runs must see all of its pictures.
void PageSetRun::Impl::readPictures(ReadAlbum &read, const QByteArray &folder,
                                    const PageGenerator::PictureRunner &runner)
{
    const PageRun &run = *read.run;
    QMap<QByteArray, std::vector<std::uint32_t>> byFolder; // below the album; the album's own first
    for (std::uint32_t i = 0; i < run.files.size(); ++i)
        byFolder[folderOf(run.files[i]->Name)].push_back(i);
    read.facts.resize(run.files.size());
    for (auto part = byFolder.cbegin(); part != byFolder.cend(); ++part) {
        const QByteArray &below = part.key();
        const std::vector<std::uint32_t> &indices = part.value();
        std::vector<FileRecord> named; // the pictures of a folder below, by their own names
        std::vector<const FileRecord *> files;
        files.reserve(indices.size());
        if (below.isEmpty()) {
            for (const std::uint32_t i : indices)
                files.push_back(run.files[i]);
        } else {
            named.reserve(indices.size());
            for (const std::uint32_t i : indices) {
                named.push_back(*run.files[i]);
                named.back().Name.remove(0, below.size() + 1);
            }
            for (const FileRecord &file : named)
                files.push_back(&file);
        }
        const QByteArray directory = below.isEmpty() ? folder : joined(folder, below);
        PictureWorkRequest request = run.request;
        generator.placeRequest(request, pictureDirectory(directory));
        request.thumbWay = thumbWay;
        request.lookAhead = lookAhead;
        if (!directory.isEmpty())
            request.shownFolder = directory + '/';
        PictureWorkResult result = runner ? runner(request, files) : runPictureWork(request, files);
        for (std::size_t k = 0; k < indices.size() && k < result.facts.size(); ++k)
            read.facts[indices[k]] = std::move(result.facts[k]);
        keepProblems(directory, std::move(result.problems));
    }
}

void PageSetRun::Impl::keepProblems(const QByteArray &folder, std::vector<PictureProblem> found)
{
    for (PictureProblem &problem : found) {
        if (problem.name.isEmpty()) {
            // The thumbnail folder's own problem is told once, not once an album.
            const bool told = std::any_of(problems.begin(), problems.end(), [&](const PictureProblem &known) {
                return known.name.isEmpty() && known.message == problem.message;
            });
            if (told)
                continue;
        } else {
            problem.name = joined(folder, problem.name);
        }
        problems.push_back(std::move(problem));
    }
}

void PageSetRun::Impl::noteCover(int album, const PageRun &run, const std::vector<std::uint32_t> &order,
                                 const std::vector<PictureFacts> &facts)
{
    AlbumCover &cover = covers[std::size_t(album)];
    auto chosen = std::find_if(order.begin(), order.end(),
                               [&](std::uint32_t index) { return isFolderPicture(run.files[index]->Name); });
    if (chosen == order.end())
        chosen = order.begin();
    if (chosen == order.end()) {
        // No picture of its own: the first sub-album's cover stands for it.
        const std::vector<int> &below = children[std::size_t(album)];
        if (!below.empty())
            cover = covers[std::size_t(below.front())];
        return;
    }
    cover.picture = joined(albums[std::size_t(album)].relative, run.files[*chosen]->Name);
    if (*chosen < facts.size() && facts[*chosen].hasThumb) {
        const PictureFacts &picture = facts[*chosen];
        cover.thumb = picture.thumbLink;
        cover.thumbWidth = picture.thumbWidth;
        cover.thumbHeight = picture.thumbHeight;
    }
}

void PageSetRun::Impl::writePages(ReadAlbum &read, const PageSink &sink)
{
    writer.writeAlbum(read.album, *read.run, read.order, read.facts, started, sink);
}

PageSetRun::PageSetRun(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                       const QString &examined, const QByteArray &firstName,
                       const std::function<bool()> &stopRequested)
    : m_impl(std::make_unique<Impl>(generator, templates, base, examined, firstName, stopRequested))
{
}

PageSetRun::~PageSetRun() = default;

const std::vector<PagePlace> &PageSetRun::places() const
{
    return m_impl->places;
}

const QByteArray &PageSetRun::firstName() const
{
    return m_impl->firstName;
}

const QByteArray &PageSetRun::thumbFolder() const
{
    return m_impl->thumbFolderPath;
}

const std::vector<AlbumFolder> &PageSetRun::albums() const
{
    return m_impl->albums;
}

qsizetype PageSetRun::picturesToRead() const
{
    return m_impl->readsPictures ? m_impl->albums.front().total : 0;
}

bool PageSetRun::makesThumbnails() const
{
    const PageRun probe(m_impl->templates, QLocale::c(), QString());
    return probe.wantThumbnails || m_impl->albumThumbnails;
}

namespace {

// One task at a time on a thread of its own, what stopped it kept for the
// caller. Beside the reading of one album, the set run lists the next
// albums' folders and writes the pages of the album before: on a rerun
// these take about as long, and no more than four albums are held at once.
template<typename Result> class AlongsideTask
{
public:
    AlongsideTask() { m_thread.setMaxThreadCount(1); }
    ~AlongsideTask() { m_pending.waitForFinished(); }
    AlongsideTask(const AlongsideTask &) = delete;
    AlongsideTask &operator=(const AlongsideTask &) = delete;

    // The task started before must have been taken.
    void start(std::function<Result()> task)
    {
        m_pending = QtConcurrent::run(&m_thread, [this, task = std::move(task)] {
            try {
                if constexpr (std::is_void_v<Result>)
                    task();
                else
                    m_result = task();
            } catch (...) {
                m_failure = std::current_exception();
            }
        });
    }

    // Once the task started last is done (at once when there is none): its
    // result, or what stopped it raised.
    Result take()
    {
        m_pending.waitForFinished();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        if constexpr (!std::is_void_v<Result>)
            return std::exchange(m_result, {});
    }

private:
    struct Nothing
    {
    };
    QThreadPool m_thread;
    QFuture<void> m_pending;
    std::conditional_t<std::is_void_v<Result>, Nothing, Result> m_result;
    std::exception_ptr m_failure;
};

constexpr int ListedAhead = 2;

} // namespace

void PageSetRun::run(const PageGenerator::PictureRunner &runner, const PageSink &sink)
{
    Impl &impl = *m_impl;
    impl.problems.clear();
    impl.picturesWritten = false;
    impl.linksLeaveBase = false;
    impl.started = impl.generator.now();
    impl.thumbWay = std::make_shared<thumbs::FolderWay>();
    // The look-ahead had the cores to itself only until now; what it saw
    // serves this run alone.
    if (impl.lookAhead)
        impl.lookAhead->stop();
    const auto closeWay = qScopeGuard([&impl] {
        impl.thumbWay.reset();
        impl.lookAhead.reset();
    });
    // Two albums are listed ahead, each on a thread of its own: one listing
    // is about as long as the reading beside it, and a listing kept waiting
    // for a core would hold the reading up.
    AlongsideTask<PictureListing> listers[ListedAhead];
    AlongsideTask<void> pageWriter;
    try {
        // Deepest first: a parent's page shows its sub-albums' covers.
        const auto list = [&](int album) {
            if (album >= 0)
                listers[album % ListedAhead].start([&impl, album] { return impl.listAlbum(album); });
        };
        const int last = int(impl.albums.size()) - 1;
        for (int ahead = 0; ahead < ListedAhead; ++ahead)
            list(last - ahead);
        for (int album = last; album >= 0; --album) {
            PictureListing found = listers[album % ListedAhead].take();
            list(album - ListedAhead);
            auto read = std::make_shared<Impl::ReadAlbum>(impl.readAlbum(album, std::move(found), runner));
            pageWriter.take(); // the album before: what stopped its pages stops the run
            pageWriter.start([&impl, &sink, read] { impl.writePages(*read, sink); });
        }
    } catch (...) {
        // The pages of the album read before are written first, and what
        // stopped them came first.
        pageWriter.take();
        throw;
    }
    pageWriter.take();
    impl.linksLeaveBase = impl.picturesWritten && pagerun::leavesBase(impl.basePrefix);
}

std::vector<int> PageSetRun::albumOrder() const
{
    std::vector<int> order;
    if (m_impl->albums.empty())
        return order;
    order.reserve(m_impl->albums.size());
    std::vector<int> ahead{0};
    while (!ahead.empty()) {
        const int album = ahead.back();
        ahead.pop_back();
        order.push_back(album);
        const std::vector<int> &below = m_impl->children[std::size_t(album)];
        ahead.insert(ahead.end(), below.rbegin(), below.rend());
    }
    return order;
}

const std::vector<PictureProblem> &PageSetRun::problems() const
{
    return m_impl->problems;
}

bool PageSetRun::linksLeaveBase() const
{
    return m_impl->linksLeaveBase;
}

PageSet writePageSet(PageSetRun &run, const PageGenerator::PictureRunner &runner)
{
    PageSet set;
    set.firstName = run.firstName();
    set.thumbFolder = run.thumbFolder();
    set.pages.resize(run.places().size());
    run.run(runner, [&](SetPage page) { set.pages[std::size_t(page.index)] = std::move(page); });
    set.problems = run.problems();
    set.linksLeaveBase = run.linksLeaveBase();
    set.albumOrder = run.albumOrder();
    set.albums = qsizetype(run.albums().size());
    set.pictures = run.albums().front().total;
    return set;
}

} // namespace galerix
