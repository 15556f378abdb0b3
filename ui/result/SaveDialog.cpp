/*
 * Sets up the save dialog and the replace question, and runs each modally to turn the user's
 * answer into a path or a bool. The makers only configure; showing is left to chooseSaveFile and
 * askToReplace. replaceQuestionText composes the message that a set's save passes to the question.
 */
#include "ui/result/SaveDialog.h"

#include "platform/base/ShownName.h"
#include "ui/result/ResultMessages.h"
#include "ui/support/ErrorReport.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace galerix {

std::unique_ptr<QFileDialog> makeSaveDialog(QWidget *parent, const QString &start, bool askBeforeReplacing)
{
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Guardar como"), start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters{
        QStringLiteral("Documentos HTML (*.htm *.html)"),
        QStringLiteral("Archivos de Texto (*.txt)"),
        QStringLiteral("Todos los Archivos (*)"),
    };
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    // A name typed without a suffix gets this one: "page" becomes "page.html".
    dialog->setDefaultSuffix(QStringLiteral("html"));
    // The option is a negative, so asking before replacing means leaving it off.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !askBeforeReplacing);
    // Choosing the filter gave the offered name the filter's first suffix.
    const QFileInfo offered(start);
    // A start of "/a/index.htm" offers "index.htm" again as given; an existing folder offers no
    // name.
    if (!start.isEmpty() && !offered.isDir())
        dialog->selectFile(offered.fileName());
    return dialog;
}

QString chooseSaveFile(QWidget *parent, const QString &start, bool askBeforeReplacing)
{
    const auto dialog = makeSaveDialog(parent, start, askBeforeReplacing);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) gives the empty text for an empty list, the same result as a cancel.
    return dialog->selectedFiles().value(0);
}

QString replaceQuestionText(const QString &folder, const std::vector<QByteArray> &paths)
{
    // A box as tall as the screen, and no more.
    constexpr size_t MaxListed = 10;
    QStringList lines;
    for (size_t i = 0; i < paths.size() && i < MaxListed; ++i)
        lines.append(shownName(paths[i]));
    // Twelve paths give ten names and a last line counting the two left out.
    if (paths.size() > MaxListed)
        lines.append(msg::andMore().arg(paths.size() - MaxListed));
    // Passing both texts in one arg call keeps a "%2" inside the folder's name from being taken
    // for a placeholder.
    return msg::replaceQuestion().arg(shownName(folder), lines.join(u'\n'));
}

std::unique_ptr<QMessageBox> makeReplaceQuestion(QWidget *parent, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, applicationTitle(), text,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as "No", so only a clear "Yes" replaces files.
    box->setEscapeButton(QMessageBox::No);
    // A file name such as "<b>.html" is shown as it is.
    box->setTextFormat(Qt::PlainText);
    return box;
}

bool askToReplace(QWidget *parent, const QString &text)
{
    return makeReplaceQuestion(parent, text)->exec() == QMessageBox::Yes;
}

} // namespace galerix
