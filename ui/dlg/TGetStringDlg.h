#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace galerix {

// Asks for the name of a new scheme. Created once and kept: the edit keeps
// what was typed from one use to the next.
class TGetStringDlg : public QDialog
{
    Q_OBJECT

public:
    // The results of showModal.
    enum ModalResult { Ok = 1, Cancel = 2 };
    // Characters (code points), whatever their length in UTF-16.
    static constexpr int MaxNameLength = 127;

    explicit TGetStringDlg(QWidget *parent = nullptr);

    // Shows the dialog modally and gives Ok or Cancel.
    int showModal();

    // The name typed in the edit.
    QString text() const;
    void setText(const QString &text);

    // Stands in for the modal loop in tests: showModal hands the dialog to it
    // and returns its result.
    using ModalRunner = std::function<int(TGetStringDlg &)>;
    void setModalRunner(ModalRunner runner);

    // Every way of closing without "&Aceptar" gives Cancel.
    void reject() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Button1; // "&Aceptar", the default button
    QPushButton *Button2; // "&Cancel"

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ModalRunner m_runner;
};

} // namespace galerix
