#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace galerix {

// The "Guardar" dialog, made up but not shown: HTML, text and all files,
// default suffix "html". It starts in `start`, a folder, or a file it offers
// by its name. With `askBeforeReplacing` it asks before an existing file is
// replaced; a set of pages asks once, for all its pages, instead.
std::unique_ptr<QFileDialog> makeSaveDialog(QWidget *parent, const QString &start,
                                            bool askBeforeReplacing = true);

// Runs that dialog modally: the chosen file, or the empty text on cancel.
QString chooseSaveFile(QWidget *parent, const QString &start, bool askBeforeReplacing);

// The one question before a set's pages replace files: `paths` below
// `folder`, the first few of them named. Made up but not shown, "No" the
// default answer.
QString replaceQuestionText(const QString &folder, const std::vector<QByteArray> &paths);
std::unique_ptr<QMessageBox> makeReplaceQuestion(QWidget *parent, const QString &text);
// Runs it modally: whether the user answered "Sí".
bool askToReplace(QWidget *parent, const QString &text);

} // namespace galerix
