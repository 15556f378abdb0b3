#pragma once

#include "generator/PageSetRun.h"

#include <QString>

#include <functional>

class QWidget;

namespace galerix {

// "Guardar" of the result window: the page as one file, or a set's pages
// all at once, where and under the name the user chooses.
class PageSaving
{
public:
    // Asks the user for the file to save to, starting in `start` (a folder,
    // or the file offered), asking before replacing a file when told to; the
    // empty text when the user cancels.
    using SaveFileChooser
        = std::function<QString(QWidget *parent, const QString &start, bool askBeforeReplacing)>;
    // Asks whether a save of a set may replace the files `text` names: true for yes.
    using ReplaceQuestion = std::function<bool(QWidget *parent, const QString &text)>;

    // The program's own dialogs.
    PageSaving();

    // Empty ones bring the program's own dialogs back.
    void setSaveFileChooser(SaveFileChooser chooser);
    void setReplaceQuestion(ReplaceQuestion question);

    // Each gives whether it saved: false when the user cancelled.
    bool savePage(QWidget *parent, const QString &base, const std::function<QString()> &text);
    bool savePageSet(QWidget *parent, const QString &base, const PageSet &set);

private:
    SaveFileChooser m_chooseSaveFile;
    ReplaceQuestion m_askToReplace;
};

} // namespace galerix
