#include "app/Startup.h"

#include "ui/support/ErrorReport.h"
#include "app/OpenStore.h"
#include "app/PlatformInit.h"
#include "generator/PageGenerator.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include "ui/dlg/TGetStringDlg.h"
#include "ui/main/TMainForm.h"
#include "ui/result/TResultForm.h"
#include "ui/result/WebEngineHtmlView.h"

#include <QApplication>

#include <memory>

namespace galerix {

int runWindows(int &argc, char **argv)
{
    // The generation state lives as long as the program.
    PageGenerator generator;
    initPlatform();
    QApplication app(argc, argv);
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
    const int code = app.exec();
    // Ending with the result window open must not leave its preview behind.
    resultForm.deletePreviewFile();
    return code;
}

} // namespace galerix
