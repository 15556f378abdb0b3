#pragma once

#include "generator/OutputLines.h"
#include "generator/TemplateSet.h"
#include "platform/PictureListing.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace galerix {

// What the generator keeps between the steps of a page run, and between runs.
struct GenerationState
{
    int ThumbnailNumber = 0;    // "$NUMB" of the entry being written; 1 for the first
    bool FirstThumbnail = false; // no entry of this run written yet
    bool PairsTurn = true;       // the next entry comes from DefTextPairs, else DefTextNones
    int GroupTurn = 1;           // the group (1 or 2) whose start or end comes next
    QString RelativePrefix;      // examined directory seen from the base one, as RelativePath gives it
};

// Writes gallery pages. One object lives as long as the program; "&Generar"
// and the command line do:
//
//     generator.setRelativePrefix(RelativePath(ProperPathName(base), ProperPathName(target)));
//     generator.WritePage(templates, "/home/ana/Fotos/", outputLines);
//
// The page: the comment "<!-- Generado por Galerix -->", the header with
// "$DATE" and "$TIME" replaced, one entry per picture of the directory
// ("*.gif" first, then "*.jpg", each pass ordered as NameOrder says) with the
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

    // Regional formats and clock of "$DATE" and "$TIME"; by default
    // QLocale::system() and the current local time.
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The page run over `directory`, an absolute path in "/" form (a final "/"
    // is optional). Replaces the whole content of `out`. A directory that is
    // missing, unreadable or not an absolute path gives the page without
    // entries, without a message.
    void WritePage(const TemplateSet &templates, const QString &directory, OutputLines &out);

    // The entry of one file: DefTextPairs or DefTextNones as PairsTurn says
    // (and PairsTurn flipped), its six keys replaced in a single scan:
    //   $FILE  the prefix and the name, as a link path (HtmlText.h)
    //   $NAME  the name, decoded and HTML-escaped
    //   $TIME  the file's last write in local time: short date, blank, long time
    //   $SIZE  the size in bytes;  $KSIZE  the size in KiB, remainder dropped
    //   $NUMB  ThumbnailNumber
    QString MakeThumbnailTag(const TemplateSet &templates, const FileRecord &file);

private:
    struct Run;

    void MakeThumbnails(const QString &directory);
    void MakeOneThumbnail(const FileRecord &file);
    void InsertStartTag();
    void InsertEndTag();
    void AddOutput(QStringView text);
    void appendEntry(Run &run, const FileRecord &file, QString &out);
    QString linkPrefix();

    GenerationState m_state;
    QLocale m_locale;
    std::function<QDateTime()> m_now;
    Run *m_run = nullptr; // set while a page run goes on
};

} // namespace galerix
