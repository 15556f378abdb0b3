#include "ui/result/SaveDialog.h"

#include <QFileDialog>

namespace galerix {

std::unique_ptr<QFileDialog> makeSaveDialog(QWidget *parent, const QString &startFolder)
{
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Guardar como"), startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters{
        QStringLiteral("Documentos HTML (*.htm *.html)"),
        QStringLiteral("Archivos de Texto (*.txt)"),
        QStringLiteral("Todos los Archivos (*)"),
    };
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QStringLiteral("html"));
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    return dialog;
}

QString chooseSaveFile(QWidget *parent, const QString &startFolder)
{
    const auto dialog = makeSaveDialog(parent, startFolder);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

} // namespace galerix
