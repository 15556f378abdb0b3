#pragma once

#include "generator/GenerationState.h"
#include "generator/OutputLines.h"
#include "generator/PageRun.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace galerix {

// Writes the entries of one page run into its output: the separator, the
// groups whose templates alternate around them, and each entry's keys. The
// page of old and every page of a set are written by it; `state` is the
// caller's, so that a generator's state tells of its last page.
class PageWriter
{
public:
    PageWriter(PageRun &run, GenerationState &state);

    // The next page goes to `out`; both alternations and the groups start afresh.
    void startPage(OutputLines &out);

    // Every picture of the run in the page's order, `facts` in the order of the run's files.
    void MakeThumbnails(const std::vector<PictureFacts> &facts);
    void MakeOneThumbnail(const FileRecord &file, const PictureFacts *facts);
    // Around each entry: the separator or the first group's start before
    // it; after it, when `position` closes a group, its end and the next
    // start. Then the next $NUMB.
    void beginEntry();
    void endEntry(int position);
    void InsertStartTag();
    void InsertEndTag();
    void AddOutput(QStringView text);
    // The entry of one picture (PageGenerator::MakeThumbnailTag says its keys), appended to `out`.
    void appendEntry(const FileRecord &file, const PictureFacts *facts, QString &out);

private:
    PageRun &m_run;
    GenerationState &m_state;
};

} // namespace galerix
