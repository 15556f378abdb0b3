#pragma once

#include "generator/OutputLines.h"
#include "generator/PageGenerator.h"
#include "generator/TemplateSet.h"
#include "schemes/SchemeControls.h"
#include "thumbs/PictureWork.h"

#include <QHash>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace galerix {

class GenerateRun;

class PageSetRun;
class Registry;
class SchemeManager;
class TDirTree;
class TGetStringDlg;
class TResultForm;
struct PageSet;
struct TemplateSet;
struct VolumeSources;

// The main window: two directory trees, the templates and settings of the
// current scheme on four pages, the scheme list, and the "&Generar" command. The window holds no
// scheme of its own: its controls are the live template set.
class TMainForm : public QWidget, public SchemeFields, public SchemeCombo, public SchemeDialogs
{
    Q_OBJECT

public:
    TMainForm(Registry &registry, PageGenerator &generator, const VolumeSources &volumes,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    // Windows created after this one; until set, "&Generar" and "&Nuevo" have
    // nowhere to go.
    void setResultForm(TResultForm *form) { m_resultForm = form; }
    void setNameDialog(TGetStringDlg *dialog) { m_nameDialog = dialog; }

    // What reads the pictures and makes the thumbnails, on a thread of Qt's
    // pool beside the progress dialog; runPictureWork unless a test stands in.
    using PictureWork = std::function<PictureWorkResult(const PictureWorkRequest &request,
                                                        const std::vector<const FileRecord *> &files)>;
    void setPictureWork(PictureWork work);

    // The creation step: restores the default scheme and lists the named ones.
    void FormCreate();

    // Handlers.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox1Change();

    // The templates as the editors hold them now.
    TemplateSet templates() const;

    // SchemeFields
    QString value(const SchemeField &field) const override;
    void setValue(const SchemeField &field, const QString &text) override;

    // The control that holds a field; nullptr when the window has none for it.
    QWidget *fieldControl(const SchemeField &field) const;

    // The tree's selected directory in "/" form ending with "/", or "?".
    QString selectedPath(SchemeTree tree) const;
    // Expands the tree to the directory and selects it; nothing for "?".
    void selectPath(SchemeTree tree, const QString &path);

    // SchemeCombo
    int count() const override;
    QString itemText(int index) const override;
    void addItem(const QString &text) override;
    void removeItem(int index) override;
    int currentIndex() const override;
    void setCurrentIndex(int index) override;

    // SchemeDialogs
    std::optional<QString> askSchemeName() override;
    void showMessage(const QString &text) override;

    // Controls, by their names.
    QLabel *Label16 = nullptr;
    TDirTree *DirTree1 = nullptr;
    QLabel *Label1 = nullptr;
    TDirTree *DirTree2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *statusLine = nullptr; // how the last "&Generar" ended when it showed no page
    // "Cabecera y Pie"
    QWidget *TabSheet1 = nullptr;
    QLabel *Label4 = nullptr;
    QPlainTextEdit *StartBody = nullptr;
    QLabel *Label5 = nullptr;
    QPlainTextEdit *EndBody = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label15 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    // "Tags para Thumbnails"
    QWidget *TabSheet2 = nullptr;
    QLabel *Label6 = nullptr;
    QPlainTextEdit *StartGroup1 = nullptr;
    QLabel *Label3 = nullptr;
    QPlainTextEdit *EndGroup1 = nullptr;
    QLabel *Label8 = nullptr;
    QPlainTextEdit *MiddleThumbnail = nullptr;
    QLabel *Label13 = nullptr;
    QPlainTextEdit *StartGroup2 = nullptr;
    QLabel *Label7 = nullptr;
    QPlainTextEdit *EndGroup2 = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *GroupCant = nullptr; // with its arrows, what was an edit with an up-down control
    QLabel *label17 = nullptr;
    QSpinBox *ThumbSize = nullptr; // side of the thumbnails' box, in pixels
    QLabel *label18 = nullptr;
    QLineEdit *ThumbFolder = nullptr; // the thumbnails' folder under the base directory
    QLabel *label19 = nullptr;
    QLineEdit *PictureTypes = nullptr; // the kinds of picture, one pass each
    // "Definición de Tag"
    QWidget *TabSheet3 = nullptr;
    QLabel *Label9 = nullptr;
    QPlainTextEdit *DefTextPairs = nullptr;
    QLabel *Label12 = nullptr;
    QPlainTextEdit *DefTextNones = nullptr;
    QLabel *label27 = nullptr;
    QPlainTextEdit *DefTextAlbum = nullptr; // the entry of each sub-album
    QLabel *Label10 = nullptr;
    // "Galería"
    QWidget *TabSheet4 = nullptr;
    QLabel *label20 = nullptr;
    QComboBox *Order = nullptr; // the entries' order; each item holds its stored word
    QCheckBox *Reverse = nullptr; // the order turned round
    QLabel *label21 = nullptr;
    QLineEdit *CaptionSources = nullptr; // where $CAPTION is looked for, in turn
    QLabel *label22 = nullptr;
    QSpinBox *AlbumDepth = nullptr; // levels of subfolders that become albums
    QLabel *label23 = nullptr;
    QSpinBox *PageSize = nullptr; // entries a page; 0 shows "todas"
    QLabel *label24 = nullptr;
    QPlainTextEdit *LinkUp = nullptr; // what $UP becomes
    QLabel *label25 = nullptr;
    QPlainTextEdit *LinkPrev = nullptr; // $PREV
    QLabel *label26 = nullptr;
    QPlainTextEdit *LinkNext = nullptr; // $NEXT

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void connectHandlers();
    void findFieldControls();
    TDirTree *tree(SchemeTree which) const;
    bool checkSelected(const QString &path, const QLabel *treeLabel);
    void checkSettings();
    void showFieldControl(const SchemeField &field);
    void findSettingControls();
    void showPage(OutputLines page);
    void showPageSet(PageSet pages);
    void reportPictureProblems(const std::vector<PictureProblem> &problems, bool linksLeaveBase);

    // The controls of the scheme's fields, by the field's value name.
    using FieldControl
        = std::variant<QPlainTextEdit *, QLineEdit *, QSpinBox *, TDirTree *, QComboBox *, QCheckBox *>;
    QHash<QStringView, FieldControl> m_fieldControls;

    PageGenerator &m_generator;
    std::unique_ptr<SchemeManager> m_schemes;
    TResultForm *m_resultForm = nullptr;
    TGetStringDlg *m_nameDialog = nullptr;
    std::unique_ptr<GenerateRun> m_generateRun;
    bool m_placed = false;
};

} // namespace galerix
