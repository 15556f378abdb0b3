#pragma once

#include "generator/GenerationState.h"
#include "generator/OutputLines.h"
#include "generator/TemplateSet.h"
#include "platform/pictures/PictureListing.h"
#include "thumbs/PictureWork.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace galerix {

class PagePlan;
struct PageRun;

// Writes gallery pages. One object lives as long as the program; "&Generar"
// and the command line do:
//
//     generator.setRelativePrefix(RelativePath(ProperPathName(base), ProperPathName(target)));
//     generator.WritePage(templates, "/home/ana/Fotos/", outputLines);
//
// The page: the comment "<!-- Generado por Galerix -->", the header with
// "$DATE" and "$TIME" replaced, one entry per picture of the directory (in the
// templates' Order: by default one pass per type of their PictureTypes, "*.gif"
// first, then "*.jpg", each pass ordered as NameOrder says; Reverse turns the
// whole order round) with the
// separator before every entry but the first and, with a group size of 1 or
// more, the entries in groups whose templates alternate, then the footer. Each
// item of the page is followed by CR LF. The same inputs give the same page:
// each run starts both alternations afresh.
class PageGenerator
{
public:
    PageGenerator();
    ~PageGenerator();
    PageGenerator(const PageGenerator &) = delete;
    PageGenerator &operator=(const PageGenerator &) = delete;

    // The prefix of every "$FILE" value: a RelativePath result in either
    // notation, empty when the page lives beside the pictures.
    void setRelativePrefix(const QString &prefix);
    const GenerationState &state() const { return m_state; }
    // The prefix as every link starts: in the drive notation its separators
    // become "/" (in the state's RelativePrefix too), and it is percent-encoded.
    QString linkPrefix();

    // Regional formats and clock of "$DATE" and "$TIME"; by default
    // QLocale::system() and the current local time.
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    const QLocale &locale() const { return m_locale; }
    QDateTime now() const { return m_now(); }

    // The base directory, as ProperPathName spells it: where thumbnails go.
    void setBaseDirectory(const QString &properBase) { m_baseDirectory = properBase; }
    // Sets the request's examined directory to `directory`, and its base directory.
    void placeRequest(PictureWorkRequest &request, const QString &directory) const;

    // What reads the pictures' facts and makes their thumbnails when the
    // templates of WritePage ask for them: by default runPictureWork on the
    // calling thread. The command line runs it with its --jobs and Ctrl-C.
    // The runner may raise Cancelled or galerix::Error.
    using PictureRunner = std::function<PictureWorkResult(PictureWorkRequest &request,
                                                          const std::vector<const FileRecord *> &files)>;
    void setPictureRunner(PictureRunner runner) { m_pictureRunner = std::move(runner); }

    // What the last page run found wrong with single pictures (unreadable
    // files, a foreign file where a thumbnail belongs). Their entries were
    // written all the same.
    const std::vector<PictureProblem> &problems() const { return m_problems; }
    // Whether the last page run wrote a picture's entry whose link leaves the
    // folder the page lives in ("../" or an absolute path): such a page works
    // where it was written, but not once its folder alone is copied elsewhere.
    bool linksLeaveBase() const { return m_linksLeaveBase; }

    // Whether the templates use a key, or an order, that needs the pictures
    // read. Raises what planPage raises for a setting it refuses.
    static bool needsPictureWork(const TemplateSet &templates);

    // The page run over `directory`, an absolute path in "/" form (a final "/"
    // is optional). Replaces the whole content of `out`. A directory that is
    // missing, unreadable or not an absolute path gives the page without
    // entries, without a message. Raises galerix::Error, before anything is
    // written, for an unknown picture type or (when thumbnails are asked for)
    // a thumbnail folder name that would leave the base directory.
    // It is planPage, the picture runner when the plan asks for it, then
    // writePlannedPage.
    void WritePage(const TemplateSet &templates, const QString &directory, OutputLines &out);

    // The same run in two steps, for a caller that has the pictures read
    // elsewhere in between. The first raises what WritePage raises, clears
    // problems(), takes the header's "$DATE" and "$TIME", lists and sorts the
    // pictures; `out` is not touched before the second step.
    PagePlan planPage(const TemplateSet &templates, const QString &directory);
    // Writes the whole page into `out`, the pictures' facts and problems from
    // `pictures` (none: their keys stay empty), the footer's "$DATE" and
    // "$TIME" taken at its end.
    void writePlannedPage(PagePlan plan, std::optional<PictureWorkResult> pictures, OutputLines &out);

    // The entry of one file: DefTextPairs or DefTextNones as PairsTurn says
    // (and PairsTurn flipped), its keys replaced in a single scan:
    //   $FILE  the prefix and the name, as a link path (HtmlText.h)
    //   $NAME  the name, decoded and HTML-escaped
    //   $TIME  the file's last write in local time: short date, blank, long time
    //   $SIZE  the size in bytes;  $KSIZE  the size in KiB, remainder dropped
    //   $NUMB  ThumbnailNumber
    //   $WIDTH $HEIGHT  the picture's size as shown, in pixels
    //   $TAKEN  when the photo was taken, written like $TIME
    //   $THUMB  the thumbnail's link path from the base directory, else $FILE
    //   $TWIDTH $THEIGHT  the thumbnail's size
    //   $CAPTION  the picture's caption, HTML-escaped like a name
    //   $ALT  the caption, else the name without its extension, escaped
    //   $KIND  "image"
    // The facts of the picture come from `facts`; without them (or for a
    // picture that could not be read) their keys are empty.
    QString MakeThumbnailTag(const TemplateSet &templates, const FileRecord &file,
                             const PictureFacts *facts = nullptr);

private:
    GenerationState m_state;
    QLocale m_locale;
    std::function<QDateTime()> m_now;
    QString m_baseDirectory;
    PictureRunner m_pictureRunner;
    std::vector<PictureProblem> m_problems;
    bool m_linksLeaveBase = false;
};

// What the first step of a page run leaves for the second: the pictures,
// listed and sorted, and the work they wait for. Moving it keeps the files
// where they are.
class PagePlan
{
public:
    PagePlan(PagePlan &&) noexcept;
    PagePlan &operator=(PagePlan &&) noexcept;
    ~PagePlan();

    // The templates ask for the pictures' facts or thumbnails, and there are pictures.
    bool needsPictureWork() const;
    // What runPictureWork is to do; the caller adds jobs, progress and cancelled.
    const PictureWorkRequest &pictureRequest() const;
    // The pictures in page order, in the listing this plan keeps.
    const std::vector<const FileRecord *> &pictureFiles() const;

private:
    friend class PageGenerator;
    explicit PagePlan(std::unique_ptr<PageRun> run);

    std::unique_ptr<PageRun> m_run;
};

} // namespace galerix
