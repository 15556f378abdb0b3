#pragma once

#include "cli/SettingOverride.h"
#include "generator/OutputLines.h"
#include "generator/TemplateSet.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace galerix {

class PageGenerator;
class Registry;

// What --generate is asked for.
struct GenerateRequest
{
    QString scheme; // empty: the default scheme
    std::optional<QString> base; // replaces the scheme's base directory
    std::optional<QString> examine; // replaces the scheme's directory to examine
    // Replace the scheme's settings, already checked.
    SettingOverrides settings = {};
};

// One page to write: the scheme's templates and both directories, each as
// ProperPathName spells it (absolute, no final "/", the root "/").
struct PageJob
{
    TemplateSet templates;
    QString base;
    QString examined;
};

// Reads the scheme from the store without writing to it, puts the request's
// settings in place of the scheme's, and settles both
// directories: a given one is taken relative to workingDirectory, a stored
// one as stored; defaultDirectory stands for a path the scheme lacks, as it
// does when the windows load it. Raises galerix::Error when the scheme does
// not exist or cannot be read, when a stored directory is "?" (none chosen)
// or no path of this system (such as C:\WEB\ from a Windows registry), when
// the directory to examine is not a directory or cannot be read (a page
// without its pictures would pass for a good one), and when the base
// directory, given or stored, is not a directory.
PageJob preparePage(Registry &registry, const GenerateRequest &request, const QString &workingDirectory,
                    const QString &defaultDirectory);

// The page of the job, written by the generator "&Generar" uses: its text as
// the result window receives it.
OutputLines writePageText(const PageJob &job, PageGenerator &generator);

// The page of the job as saved (pageBytes, generator/PageBytes.h).
QByteArray writePage(const PageJob &job, PageGenerator &generator);

} // namespace galerix
