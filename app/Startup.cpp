#include "app/Startup.h"

#include "app/OpenStore.h"
#include "app/PlatformInit.h"
#include "generator/PageGenerator.h"
#include "platform/store/Registry.h"
#include "platform/volumes/Volumes.h"
#include "ui/dlg/TGetStringDlg.h"
#include "ui/main/TMainForm.h"
#include "ui/result/TResultForm.h"
#include "ui/result/WebEngineHtmlView.h"
#include "ui/support/ErrorReport.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace galerix {

namespace {

// Set by tests that start the windows to see what the start prints.
bool quitAfterStart()
{
    return qEnvironmentVariableIsSet("GALERIX_QUIT_AFTER_START");
}

// Once the main window shows, the preview's browser engine starts too, as
// the first preview starts it (it has the most to say), and the program ends
// when its first page has loaded.
void startPreviewAndQuit(QApplication &application, std::unique_ptr<HtmlView> &view)
{
    if (const HtmlViewFactory factory = webEngineHtmlViewFactory())
        view = factory(nullptr);
    QWidget *const widget = view ? view->widget() : nullptr;
    if (!widget || widget->metaObject()->indexOfSignal("loadFinished(bool)") < 0) {
        QCoreApplication::quit();
        return;
    }
    QObject::connect(widget, SIGNAL(loadFinished(bool)), &application, SLOT(quit()));
    widget->show();
    view->navigate(QUrl(QStringLiteral("data:text/html,<p>Galerix</p>")));
}

} // namespace

int runWindows(int &argc, char **argv)
{
    // The generation state lives as long as the program.
    PageGenerator generator;
    initPlatform();
    registerPreviewScheme();
    const std::unique_ptr<QApplication> app = startToolkit(argc, argv);
    initApplication();

    const std::unique_ptr<Registry> registry = openStore(Registry::defaultDatabasePath());

    TMainForm mainForm(*registry, generator, VolumeSources{});
    mainForm.FormCreate();

    TResultForm resultForm(webEngineHtmlViewFactory());
    resultForm.setBasePathSource([&mainForm] { return mainForm.selectedPath(SchemeTree::Base); });
    mainForm.setResultForm(&resultForm);

    TGetStringDlg nameDialog(&mainForm);
    mainForm.setNameDialog(&nameDialog);

    mainForm.show();
    std::unique_ptr<HtmlView> startedPreview;
    if (quitAfterStart())
        QTimer::singleShot(0, app.get(), [&] { startPreviewAndQuit(*app, startedPreview); });
    const int code = app->exec();
    // Ending with the result window open must not leave its preview behind.
    resultForm.deletePreviewFile();
    return code;
}

} // namespace galerix
