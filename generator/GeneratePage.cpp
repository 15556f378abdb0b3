/*
 * Prepares a generator for a pair of directories and then either writes the page or only plans it.
 * Both ways go through placePage, so they set the same prefix and base.
 */
#include "generator/GeneratePage.h"

#include "generator/PageGenerator.h"
#include "generator/RelativePath.h"
#include "platform/volumes/Paths.h"

namespace galerix {

namespace {

// Sets the generator's prefix and base; gives the directory its run goes over.
QString placePage(PageGenerator &generator, const QString &base, const QString &examined)
{
    const QString properBase = ProperPathName(base);
    const QString properExamined = ProperPathName(examined);
    generator.setRelativePrefix(RelativePath(properBase, properExamined));
    generator.setBaseDirectory(properBase);
    return AddBackslash(properExamined);
}

} // namespace

void GeneratePage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                  const QString &examined, OutputLines &out)
{
    // placePage runs while the arguments are evaluated, so the prefix and base are set before
    // WritePage starts.
    generator.WritePage(templates, placePage(generator, base, examined), out);
}

PagePlan planGeneratedPage(PageGenerator &generator, const TemplateSet &templates, const QString &base,
                           const QString &examined)
{
    // The prefix and base set here stay in the generator after the plan is returned.
    return generator.planPage(templates, placePage(generator, base, examined));
}

} // namespace galerix
