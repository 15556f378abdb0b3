/*
 * Writes one page or a whole set of pages to a place picked through a replaceable chooser. Both
 * saves derive the starting folder the same way and return false when the chooser gives an empty
 * path. For a set the chooser is told not to ask about replacing; that question is left to the
 * callback given to saveWholePageSet.
 */
#include "ui/result/PageSaving.h"

#include "generator/PageBytes.h"
#include "generator/PageSetSave.h"
#include "ui/result/PageFile.h"
#include "ui/result/SaveDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace galerix {

namespace {

// A relative base such as "?", or one that is no existing directory, gives the home folder
// instead.
QString saveFolder(const QString &basePath)
{
    const QFileInfo base(basePath);
    return base.isAbsolute() && base.isDir() ? base.filePath() : QDir::homePath();
}

} // namespace

PageSaving::PageSaving()
    : m_chooseSaveFile(chooseSaveFile)
    , m_askToReplace(askToReplace)
{
}

void PageSaving::setSaveFileChooser(SaveFileChooser chooser)
{
    // Calling an empty std::function throws std::bad_function_call, so an empty argument is
    // swapped for the dialog and the member stays callable.
    m_chooseSaveFile = chooser ? std::move(chooser) : SaveFileChooser(chooseSaveFile);
}

void PageSaving::setReplaceQuestion(ReplaceQuestion question)
{
    m_askToReplace = question ? std::move(question) : ReplaceQuestion(askToReplace);
}

bool PageSaving::savePage(QWidget *parent, const QString &base, const std::function<QString()> &text)
{
    const QString path = m_chooseSaveFile(parent, saveFolder(base), true);
    if (path.isEmpty())
        return false;
    // text() runs after the choice, so a cancelled save never asks for the page's text.
    saveUserFile(path, pageBytes(text()));
    return true;
}

// The whole set where the user puts its first page, under the name chosen;
// one question for every file it replaces.
bool PageSaving::savePageSet(QWidget *parent, const QString &base, const PageSet &shown)
{
    const QString path = m_chooseSaveFile(
        parent, withTrailingSlash(saveFolder(base)) + QFile::decodeName(shown.firstName), false);
    if (path.isEmpty())
        return false;
    const QFileInfo chosen(path);
    const QByteArray firstName = QFile::encodeName(chosen.fileName());
    std::optional<PageSet> renamed;
    if (firstName != shown.firstName) {
        // renamePageSet changes the set it is given, so a new name works on a copy and `shown`
        // keeps its names.
        renamed = shown;
        renamePageSet(*renamed, firstName);
    }
    const PageSet &set = renamed ? *renamed : shown;
    PageSetTarget target{QFile::encodeName(chosen.absolutePath()), set.firstName, {}, set.thumbFolder};
    // The paths follow the order of set.pages, the same order as the indexes passed to `write`
    // below.
    for (const SetPage &page : set.pages)
        target.paths.push_back(page.place.path);
    const auto mayReplace = [&](const std::vector<QByteArray> &replaced) {
        return m_askToReplace(parent, replaceQuestionText(chosen.absolutePath(), replaced));
    };
    return saveWholePageSet(target, mayReplace, [&](const PageSetWrite &write) {
        for (size_t index = 0; index < set.pages.size(); ++index)
            write(int(index), set.pages[index].text.text());
    });
}

} // namespace galerix
