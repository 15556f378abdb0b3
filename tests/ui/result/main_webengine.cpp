#include "ui/result/WebEngineHtmlView.h"

#include <gtest/gtest.h>

#include <QApplication>

// The preview's tests run Qt WebEngine, which must be told before the
// application exists how it will draw, where it may run and the address
// scheme the preview shows a set's pages by.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root inside its sandbox; the tests run
    // as root in CI.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    galerix::registerPreviewScheme();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
