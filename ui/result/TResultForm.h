#pragma once

#include "generator/OutputLines.h"
#include "generator/PageSetRun.h"
#include "ui/result/HtmlView.h"
#include "ui/result/PageSaving.h"
#include "ui/result/PreviewPane.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolBar;

namespace galerix {

class CodeViewFill;
class ResultStatusLine;
class SetPageChooser;

// The result window: the generated page as editable code ("Código") and
// rendered ("Vista Previa"), copied, saved or closed from its tool bar.
// Created hidden once and then only shown and hidden; its text survives.
//
// It shows a set of pages too (ShowPageSet): one page at a time, chosen by
// its album and number above the tabs or by following the links of the
// preview, which shows the set from memory. A set's pages link to each
// other, so their code is not for editing; "Guardar" writes them all.
class TResultForm : public QMainWindow
{
    Q_OBJECT

public:
    // `viewFactory` makes the HTML view the first time the preview is turned
    // to; without one the window offers "Código" alone.
    explicit TResultForm(HtmlViewFactory viewFactory, QWidget *parent = nullptr);
    ~TResultForm() override;

    // Gives the base directory as the base tree's SelectedPath: a "/" path
    // ending in "/", or "?" when none is selected. Asked anew every time.
    using PathSource = std::function<QString()>;
    void setBasePathSource(PathSource source);

    // Asks the user for the file to save to, starting in `start` (a folder,
    // or the file offered), asking before replacing a file when told to; the
    // empty text when the user cancels.
    using SaveFileChooser = PageSaving::SaveFileChooser;
    void setSaveFileChooser(SaveFileChooser chooser);

    // Asks whether a save of a set may replace the files `text` names: true for yes.
    using ReplaceQuestion = PageSaving::ReplaceQuestion;
    void setReplaceQuestion(ReplaceQuestion question);

    // The page text as generation writes it. ShowResult puts it into Memo1.
    OutputLines &outputLines() { return m_output; }
    const OutputLines &outputLines() const { return m_output; }

    // Puts the page into the code editor, then shows the window, or brings it
    // to the front when it is visible already. A long page shows its top at
    // once and the rest follows within the next second from the event loop.
    // A set shown before is let go.
    void ShowResult();
    // Keeps the set and shows its first page as ShowResult shows a page, with
    // the set's picture problems; the page chooser shows when it has more
    // than one page.
    void ShowPageSet(PageSet set);
    // Whether a set is shown, and the index of its page in the code view.
    bool showsPageSet() const { return m_set.has_value(); }
    int shownSetPage() const { return m_shownPage; }
    // Whether the whole page is in the code editor.
    bool isPageComplete() const;

    // Tells, on the status line, which pictures of the page could not be read
    // or kept their own file where a thumbnail belonged: the first message and
    // how many there are, every message in the tooltip. An empty list clears it.
    void showPictureProblems(const QStringList &messages);
    // Tells, on the status line, that the page's links leave its folder; the
    // empty text clears it.
    void showLinkWarning(const QString &text);

    // The code editor's text as previews and saves hold it: lines ended by CR LF.
    // Puts the rest of a page still coming in first.
    QString editorText();

    // Whether the window offers the preview; false once no view could be made.
    bool hasBrowser() const { return m_preview.offered(); }
    // Whether the HTML view has been made (it is made on first need).
    bool browserStarted() const { return m_preview.started(); }

    // Deletes the preview file this window wrote, while it is still that
    // file; for the end of the program while the window is open.
    void deletePreviewFile();

    // Event handlers.
    void PageControl1Change();
    void Preview();
    void TabSheet2Exit();
    void BackClick();
    void RefreshClick();
    void StopClick();
    void WebBrowser1StatusTextChange(const QString &text);
    void CopyButtonClick();
    void SaveButtonClick();
    void CloseButtonClick();

    QToolBar *ToolBar1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // "Código"
    QPlainTextEdit *Memo1;
    QWidget *TabSheet2; // "Vista Previa"
    QFrame *Panel1;
    QStatusBar *StatusBar1;
    QLabel *statusText;
    QLabel *pictureProblems; // what went wrong with single pictures of the page
    QLabel *linkWarning; // the page's picture links leave its folder
    QWidget *pageChooserBar; // above the tabs, while a set of more than one page is shown
    QComboBox *albumChooser;
    QSpinBox *pageChooser;
    QAction *CopyButton;
    QAction *CloseButton;
    QAction *SaveButton;
    QAction *ToolButton1; // the separator
    QAction *Back;
    QAction *Refresh;
    QAction *Stop;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void createToolBar();
    void createPages();
    void bringToFront();
    void dropPageSet();
    void showSetPage(int index, bool previewToo);
    void followPreview(const QString &path);
    void previewSet();
    bool startBrowser();
    void dropBrowser();
    void setActivePage(QWidget *page);
    void setNavigationEnabled(bool enabled);
    void onFocusChanged(QWidget *old, QWidget *now);
    QString basePath() const;

    // The code editor's whole text, as the page's consumers need it.
    QString codeText();

    CodeViewFill *m_fill = nullptr;
    std::unique_ptr<SetPageChooser> m_chooser;
    std::unique_ptr<ResultStatusLine> m_statusLine;
    PathSource m_basePath;
    PageSaving m_saving;
    OutputLines m_output;
    std::optional<PageSet> m_set;
    int m_shownPage = 0;
    PreviewPane m_preview; // reads m_set
    bool m_settingPage = false;
    QWidget *m_lastPage = nullptr;
    bool m_placed = false;
};

} // namespace galerix
