#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace galerix {

// The "Guardar" dialog, made up but not shown: HTML, text and all files,
// default suffix "html", a question before an existing file is replaced.
std::unique_ptr<QFileDialog> makeSaveDialog(QWidget *parent, const QString &startFolder);

// Runs that dialog modally: the chosen file, or the empty text on cancel.
QString chooseSaveFile(QWidget *parent, const QString &startFolder);

} // namespace galerix
