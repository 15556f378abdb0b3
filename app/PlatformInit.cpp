#include "app/PlatformInit.h"

#include "app/StartupMessages.h"
#include "platform/base/FileIo.h"
#include "platform/base/ShownName.h"
#include "ui/support/ErrorReport.h"
#include "ui/support/ToolkitTexts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTranslator>

#include <unistd.h>

#include <array>
#include <mutex>
#include <vector>

namespace galerix {

namespace {

void addChromiumFlag(QByteArray &flags, const char *flag)
{
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
}

// What the toolkit says while it starts its platform, held back: a failure is
// told in one line of the program's own, a success passes it all on.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;

[[noreturn]] void endWithoutWindows(const QString &why)
{
    // The reason may quote the environment (a display's name); the line stays one line.
    const QString line = QStringLiteral("galerix: ") + shownName(msg::windowsCannotStart().arg(why)) + u'\n';
    writeAll(STDERR_FILENO, line.toUtf8());
    // Half a toolkit is standing: nothing of it may run at exit.
    ::_exit(1);
}

// The toolkit's own words for the failure: its platform plugins' first say.
QString failureReason()
{
    const std::lock_guard lock(heldMutex);
    const HeldMessage *reason = nullptr;
    for (const HeldMessage &held : heldMessages) {
        if (held.type == QtDebugMsg || held.type == QtInfoMsg)
            continue;
        if (held.category.startsWith("qt.qpa")) {
            reason = &held;
            break;
        }
        if (!reason)
            reason = &held;
    }
    if (!reason)
        return msg::displayFailedSilently();
    return msg::displayFailed().arg(reason->text.trimmed());
}

void holdStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        endWithoutWindows(failureReason());
    const std::lock_guard lock(heldMutex);
    heldMessages.push_back({type, context.category, context.file, context.function, context.line, text});
}

} // namespace

void initPlatform()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Its settings at each start are no news to the user; the rules of
    // QT_LOGGING_RULES come after these and win.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                    "qt.webenginecontext.info=false"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Switched off through the engine's own flag: QTWEBENGINE_DISABLE_SANDBOX
    // would have it announce "Sandboxing disabled by user." at every start.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        && !flags.contains("--no-sandbox"))
        addChromiumFlag(flags, "--no-sandbox");
    // The engine logs its passing troubles (a GPU that is not there) as
    // errors; what fails for the user shows in the preview itself.
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging"))
        addChromiumFlag(flags, "--log-level=3");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QString missingDisplay(const QProcessEnvironment &environment)
{
    // Platforms that draw into memory, a framebuffer or a network connection.
    constexpr std::array<QStringView, 7> DisplayFree{
        {u"offscreen", u"minimal", u"minimalegl", u"vnc", u"eglfs", u"linuxfb", u"vkkhrdisplay"}};
    // "name:options", several of them tried in turn.
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &platform : platforms.split(u';', Qt::SkipEmptyParts)) {
        const QString name = platform.section(u':', 0, 0).trimmed();
        for (QStringView free : DisplayFree) {
            if (name.compare(free, Qt::CaseInsensitive) == 0)
                return {};
        }
    }
    for (const char *address : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        if (!environment.value(QString::fromLatin1(address)).isEmpty())
            return {};
    }
    return msg::noDisplay();
}

std::unique_ptr<QApplication> startToolkit(int &argc, char **argv)
{
    const QString missing = missingDisplay(QProcessEnvironment::systemEnvironment());
    if (!missing.isEmpty())
        endWithoutWindows(missing);
    // A display that does not answer, or no plugin for it, ends in the
    // toolkit's abort with advice to reinstall the program.
    const QtMessageHandler previous = qInstallMessageHandler(holdStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(heldMutex);
        held.swap(heldMessages);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}

bool loadToolkitTranslations()
{
    // The interface is Spanish whatever the user's locale, so the toolkit's
    // own texts (the buttons of message boxes, the file dialog) must be too.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_es" gathers the catalogues of every Qt module; "qtbase_es" alone
    // is the part the windows use.
    bool loaded = false;
    for (const char *catalogue : {"qt_es", "qtbase_es"}) {
        loaded = translator->load(QString::fromLatin1(catalogue), folder)
            && QCoreApplication::installTranslator(translator);
        if (loaded)
            break;
    }
    if (!loaded)
        delete translator;
    // Installed last, so asked first: the texts the catalogue lacks.
    QCoreApplication::installTranslator(new ToolkitTextGaps(QCoreApplication::instance()));
    return loaded;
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
