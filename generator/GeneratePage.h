#pragma once

#include "generator/OutputLines.h"
#include "generator/TemplateSet.h"

#include <QString>

namespace galerix {

class PageGenerator;

// What "&Generar" in the window and --generate on the command line do once
// the scheme is stored: both directories as they are spelled on disk
// (ProperPathName), the examined one as seen from the base one (RelativePath)
// for the prefix of every link, and the page run over the examined directory
// into `out`. Both directories are absolute "/" paths, with or without their
// final "/".
void GeneratePage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                  const QString &examined, OutputLines &out);

} // namespace galerix
