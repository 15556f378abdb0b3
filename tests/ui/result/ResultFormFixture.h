/*
 * Drives a real TResultForm with no dialog and no browser engine. SetUp aims the base path at the
 * temporary directory, and make then gives the form callbacks that read this fixture's fields when
 * they are called. A test therefore sets chosenFile, replaceAnswer or selectedPath first, acts on
 * the form, and afterwards reads what was recorded in saveStarts, questions, errors and log. The
 * callbacks keep the fixture's address, so a form from make must not outlive the fixture.
 */
#pragma once

#include "FakeHtmlView.h"
#include "ui/result/TResultForm.h"
#include "ui/support/ErrorReport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

// The result window with a fake view, a chosen save file and answers to its
// questions, over a temporary base directory.
namespace galerix::testing {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker rather than an empty array, so that a comparison tells a missing file from an empty
    // one.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The error report's text for a file that could not be written.
inline QString cannotWrite(const QString &path, int cause)
{
    return QStringLiteral("No se puede escribir el archivo %1: %2.")
        .arg(path, QString::fromLocal8Bit(std::strerror(cause)));
}

class ResultForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        selectedPath = base();
        form = make(fakeHtmlViewFactory(log));
    }

    std::unique_ptr<TResultForm> make(HtmlViewFactory factory)
    {
        auto result = std::make_unique<TResultForm>(std::move(factory));
        result->setBasePathSource([this] { return selectedPath; });
        result->setSaveFileChooser([this](QWidget *, const QString &start, bool askBeforeReplacing) {
            saveStarts << start;
            savesAsking << askBeforeReplacing;
            return chosenFile;
        });
        result->setReplaceQuestion([this](QWidget *, const QString &text) {
            questions << text;
            return replaceAnswer;
        });
        return result;
    }

    // Ends with a slash, so relative page paths are appended to it directly.
    QString base() const { return dir.path() + u'/'; }
    QString previewPath() const { return base() + QStringLiteral("~velmora.html"); }

    // What "&Generar" does with the window: fill OutputLines, then show it.
    void generate(const QString &page)
    {
        form->outputLines().clear();
        form->outputLines().add(page);
        form->ShowResult();
    }

    // Clicks the tab of a page, as the user turns to it.
    void clickTab(QWidget *page)
    {
        auto *bar = form->PageControl1->findChild<QTabBar *>();
        const int index = form->PageControl1->indexOf(page);
        // indexOf gives -1 for a widget that is no tab.
        ASSERT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void turnTo(QWidget *page)
    {
        clickTab(page);
        ASSERT_EQ(form->PageControl1->currentWidget(), page);
    }

    // Not the opposite of navigationDisabled: when the three actions differ, both are false.
    bool navigationEnabled() const
    {
        return form->Back->isEnabled() && form->Refresh->isEnabled() && form->Stop->isEnabled();
    }
    bool navigationDisabled() const
    {
        return !form->Back->isEnabled() && !form->Refresh->isEnabled() && !form->Stop->isEnabled();
    }

    QTemporaryDir dir;
    QString selectedPath;
    QString chosenFile;
    QStringList saveStarts;
    QList<bool> savesAsking;
    QStringList questions;
    bool replaceAnswer = true;
    QStringList errors;
    ScopedPresenters presenters{[this](QWidget *, const QString &text) { errors << text; }};
    std::shared_ptr<HtmlViewLog> log = std::make_shared<HtmlViewLog>();
    // Declared last and so destroyed first, while the fields its callbacks use still exist.
    std::unique_ptr<TResultForm> form;
};

} // namespace galerix::testing
