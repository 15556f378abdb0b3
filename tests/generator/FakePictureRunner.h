#pragma once

#include "generator/OutputLines.h"
#include "generator/PageGenerator.h"
#include "generator/TemplateSet.h"

#include <QMap>
#include <QStringList>

// A page run without real pictures: a stand-in for the picture reader, and
// the entries of the page it gives.
namespace galerix::test {

// Every entry of the page: what stands between the header "H" and the footer "F".
inline QStringList entriesOf(const OutputLines &out)
{
    QStringList items = out.text().split(QStringLiteral("\r\n"));
    const qsizetype header = items.indexOf(QStringLiteral("H"));
    const qsizetype footer = items.lastIndexOf(QStringLiteral("F"));
    items = items.mid(header + 1, footer - header - 1);
    items.removeAll(QString()); // the empty separator between entries
    return items;
}

inline TemplateSet entryTemplates(const QString &definition)
{
    TemplateSet t;
    t.StartBody = QStringLiteral("H");
    t.EndBody = QStringLiteral("F");
    t.Group = 0;
    t.DefTextPairs = definition;
    t.DefTextNones = definition;
    return t;
}

// Stands for the picture reader: gives each file the facts the test set
// for its name, and keeps what it was asked.
struct FakeRunner
{
    QMap<QByteArray, PictureFacts> facts;
    std::vector<PictureProblem> problems;
    int calls = 0;
    PictureWorkRequest lastRequest;
    QList<QByteArray> lastFiles;

    PageGenerator::PictureRunner runner()
    {
        return [this](PictureWorkRequest &request, const std::vector<const FileRecord *> &files) {
            ++calls;
            lastRequest = request;
            lastFiles.clear();
            PictureWorkResult result;
            for (const FileRecord *file : files) {
                lastFiles.append(file->Name);
                result.facts.push_back(facts.value(file->Name));
            }
            result.problems = problems;
            return result;
        };
    }
};

} // namespace galerix::test
