#include "generator/GeneratePage.h"

#include "generator/PageGenerator.h"
#include "generator/RelativePath.h"
#include "platform/volumes/Paths.h"

namespace galerix {

void GeneratePage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                  const QString &examined, OutputLines &out)
{
    const QString properBase = ProperPathName(base);
    const QString properExamined = ProperPathName(examined);
    generator.setRelativePrefix(RelativePath(properBase, properExamined));
    generator.setBaseDirectory(properBase);
    generator.WritePage(templates, AddBackslash(properExamined), out);
}

} // namespace galerix
