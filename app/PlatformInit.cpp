#include "app/PlatformInit.h"

#include "ui/support/ErrorReport.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <unistd.h>

namespace galerix {

void initPlatform()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool loadToolkitTranslations()
{
    // The interface is Spanish whatever the user's locale, so the toolkit's
    // own texts (the buttons of message boxes, the file dialog) must be too.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_es" gathers the catalogues of every Qt module; "qtbase_es" alone
    // is the part the windows use.
    for (const char *catalogue : {"qt_es", "qtbase_es"}) {
        if (translator->load(QString::fromLatin1(catalogue), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
    }
    delete translator;
    return false;
}

void initApplication()
{
    loadToolkitTranslations();
    // Without a desktop session Qt looks only in "hicolor", which has none of
    // the toolbar icons; the common desktop theme is the better second choice.
    // This comes before the first icon lookup, whose result Qt keeps.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1StringView("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    QCoreApplication::setApplicationName(applicationTitle());
    // The installed entry and icon are named by the application ID; from it the
    // desktop tells the program's windows apart (the Wayland app_id, the dock).
    QGuiApplication::setDesktopFileName(QStringLiteral(GALERIX_APP_ID));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(GALERIX_APP_ID),
                                                    QIcon(QStringLiteral(":/galerix/icons/galerix.svg"))));
}

} // namespace galerix
