#pragma once

#include "generator/OutputLines.h"
#include "generator/TemplateSet.h"

#include <QString>

namespace galerix {

class PageGenerator;
class PagePlan;

// What "&Generar" in the window and --generate on the command line do once
// the scheme is stored: both directories as they are spelled on disk
// (ProperPathName), the examined one as seen from the base one (RelativePath)
// for the prefix of every link, and the page run over the examined directory
// into `out`. Both directories are absolute "/" paths, with or without their
// final "/".
void GeneratePage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                  const QString &examined, OutputLines &out);

// The first step of the same, for a caller that has the pictures read
// elsewhere; PageGenerator::writePlannedPage is the second.
PagePlan planGeneratedPage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                           const QString &examined);

} // namespace galerix
