#include "app/PlatformInit.h"

#include "app/ErrorReport.h"

#include <QGuiApplication>
#include <QIcon>

#include <unistd.h>

namespace galerix {

void initPlatform()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void initApplication()
{
    // Without a desktop session Qt looks only in "hicolor", which has none of
    // the toolbar icons; the common desktop theme is the better second choice.
    // This comes before the first icon lookup, whose result Qt keeps.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1StringView("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    QCoreApplication::setApplicationName(applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("galerix"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("galerix"),
                                                    QIcon(QStringLiteral(":/galerix/icons/galerix.svg"))));
}

} // namespace galerix
