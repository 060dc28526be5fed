#include "app/programstart.h"

#include "app/frm_start.h"
#include "app/guardedapplication.h"
#include "app/signalcloser.h"
#include "app/wiring.h"
#include "console/frm_work.h"
#include "engine/data/dbschema.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/extraca.h"
#include "engine/net/update.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/platform/singleinstance.h"
#include "gui/hintwindow.h"
#include "gui/qtprompts.h"
#include "gui/qttranslations.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {
constexpr int FailedStartExitCode = 1;

bool hasVisibleTrayIcon(const QWidget &window)
{
    const auto icons = window.findChildren<QSystemTrayIcon *>();
    for (const QSystemTrayIcon *icon : icons)
        if (icon->isVisible())
            return true;
    return false;
}

// Starting minimised hides the window behind its tray icon. Where there is no tray (common on Linux) the
// window is shown minimised instead, so the program can always be reached.
void showMainWindow(TFrm_work &window)
{
    if (!BaseSettings.ismini)
        window.show();
    else if (!QSystemTrayIcon::isSystemTrayAvailable() || !hasVisibleTrayIcon(window))
        window.showMinimized();
}

// The event loop has returned: what running steps used is freed, the services forget the window, it goes.
void endMainWindow(TFrm_work *window)
{
    if (!window)
        return;
    unwireMainWindow(*window);
    delete window;
}

// Installs the program's own parts for the life of the application object and takes them out again,
// whichever way the start ends.
class InstalledParts
{
public:
    explicit InstalledParts(const ProgramParts &parts) : m_parts(parts)
    {
        if (m_parts.install)
            m_parts.install();
    }
    ~InstalledParts()
    {
        if (m_parts.uninstall)
            m_parts.uninstall();
    }
    InstalledParts(const InstalledParts &) = delete;
    InstalledParts &operator=(const InstalledParts &) = delete;

private:
    const ProgramParts &m_parts;
};
} // namespace

int ProgramStart(int argc, char *argv[], const ProgramParts &parts)
{
    runState().RestartRequested = false;
    // The login browser's Qt WebEngine renders through OpenGL contexts shared with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (parts.beforeApplication)
        parts.beforeApplication();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta3"));
    TOvHintWindow::install();
    installQtChineseTranslations();
    QtPrompts boxes;
    wireProgramServices(boxes);
    const InstalledParts ownParts(parts);
    connectRunHooks();
    TrustExtraCaFromEnvironment();
    SignalCloser signalCloser;
    // Standard error may be a pipe whose reader is gone (the updater that started this copy has ended): a
    // log line written there must fail quietly, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    auto startWindow = std::make_unique<TFrm_start>();
    // A refusal's box, also the main window's own ("数据库损坏，无法运行软件"), stands over the start window.
    boxes.setOwner(startWindow.get());
    startWindow->show();
    startWindow->repaint();
    QCoreApplication::processEvents();

    TDM dataModule;
    SingleInstanceLock instanceLock;
    if (!startWindow->start(instanceLock)) {
        services() = {};
        return FailedStartExitCode;
    }
    if (signalCloser.terminationRequested()) {
        services() = {};
        return 0;
    }

    // The window may free itself when it closes; the pointer then clears.
    QPointer<TFrm_work> work = new TFrm_work;
    wireMainWindow(*work);
    if (!work->createWindow()) {
        // Its creation refused to go on (no settings row) and said why: a failed start, the window unshown.
        endMainWindow(work);
        services() = {};
        return FailedStartExitCode;
    }
    ReportWidenedDatabaseModes(startWindow->widenedDatabases());
    ReportDatabaseFilesLeftAlone(startWindow->databaseFilesLeftAlone());
    // The start window has stood for its half second; a termination signal meanwhile ends the start.
    startWindow->waitOutMinimumShowing();
    if (signalCloser.terminationRequested()) {
        endMainWindow(work);
        services() = {};
        return 0;
    }
    signalCloser.setMainWindow(work);
    startWindow->hide();
    showMainWindow(*work);
    boxes.setOwner(work);
    startWindow.reset();
    std::fprintf(stderr, "OV3base: running from %s\n", qPrintable(ProgramFolder()));

    const int exitCode = QApplication::exec();
    endMainWindow(work);
    services() = {};
    RestartThroughUpdater();
    return exitCode;
}
