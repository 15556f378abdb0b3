/*
 * Checks what initApplication sets up for the whole process, the program's names, window icon and
 * Spanish toolkit texts, and what missingDisplay reports for a given environment. Each test that
 * needs the set-up calls initApplication itself and so can run alone, which also means that the
 * function is called more than once in a process running them all. The widgets and pixmaps need an
 * application object that exists before the tests start; none is made here.
 */
#include "app/PlatformInit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QPushButton>

namespace galerix {
namespace {

TEST(ProgramIcon, IsAnImageThatRenders)
{
    const QIcon icon(QStringLiteral(":/galerix/icons/galerix.svg"));
    const QPixmap pixmap = icon.pixmap(64, 64);
    // QIcon takes a path that leads nowhere without complaint; only the rendered pixmap shows
    // whether the resource and the SVG support are there.
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
}

TEST(InitApplication, NamesTheProgramAndGivesItsWindowsTheIcon)
{
    initApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Galerix"));
    // Installed entries, icons and the AppStream data carry this name: it is
    // for good once released.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.galerix.Galerix"));
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(32, 32).isNull());
}

TEST(InitApplication, TheToolkitsOwnButtonsAndDialogsSpeakSpanish)
{
    initApplication();

    QMessageBox box(QMessageBox::Question, QStringLiteral("Galerix"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The shortcut mark & is removed because its place in the word does not matter here.
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sí"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("No"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));

    // The toolkit's own save dialog, as the result window opens it.
    QFileDialog dialog(nullptr, QStringLiteral("Guardar"));
    // A native dialog would have no labels or buttons among its child objects to look for.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text().remove(u'&'));
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Ver en:"), QStringLiteral("Nombre de fichero:"),
                           QStringLiteral("Ficheros de tipo:")}));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
}

TEST(MissingDisplay, OnlyPlatformsThatDrawThroughADisplayServerNeedItsAddress)
{
    struct Case
    {
        std::initializer_list<std::pair<const char *, const char *>> variables;
        bool missing;
    };
    // An empty variable counts as unset. The name in QT_QPA_PLATFORM is compared in any letter
    // case and without what follows a colon, but whole: offscreenx is not offscreen. In a list,
    // one platform that needs no server is enough, so wayland;eglfs passes and xcb;wayland does
    // not.
    const Case cases[] = {
        {{}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{{"QT_QPA_PLATFORM", "Minimal"}}, false},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland;eglfs"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb;wayland"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreenx"}}, true},
    };
    for (const Case &c : cases) {
        // Starts empty, so the display of the machine running the tests plays no part.
        QProcessEnvironment environment;
        QString shown;
        for (const auto &[name, value] : c.variables) {
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            shown += QString::fromLatin1(name) + u'=' + QString::fromLatin1(value) + u' ';
        }
        EXPECT_EQ(missingDisplay(environment),
                  c.missing ? QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)")
                            : QString())
            << shown.toStdString();
    }
}

} // namespace
} // namespace galerix
