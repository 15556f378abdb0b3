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
    QCoreApplication::setApplicationName(applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("galerix"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("galerix"),
                                                    QIcon(QStringLiteral(":/galerix/icons/galerix.svg"))));
    // Without a desktop session Qt looks only in "hicolor", which has none of
    // the toolbar icons; the common desktop theme is the better second choice.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace galerix
