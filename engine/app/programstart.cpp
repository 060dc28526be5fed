#include "engine/app/programstart.h"

#include "console/frm_work.h"
#include "console/guardedapplication.h"
#include "console/hintwindow.h"
#include "console/qtprompts.h"
#include "console/workconsole.h"
#include "engine/app/frm_start.h"
#include "engine/app/signalcloser.h"
#include "engine/idle.h"
#include "engine/inifile.h"
#include "engine/programfolder.h"
#include "engine/runstate.h"
#include "engine/settings.h"
#include "engine/singleinstance.h"
#include "engine/tdm.h"
#include "engine/update.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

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
} // namespace

int ProgramStart(int argc, char *argv[])
{
    RestartRequested = false;
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta3"));
    TOvHintWindow::install();
    setIdleCallback([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    QtPrompts boxes;
    setPrompts(&boxes);
    SignalCloser signalCloser;

    auto startWindow = std::make_unique<TFrm_start>();
    startWindow->show();
    startWindow->repaint();
    QCoreApplication::processEvents();

    TDM dataModule;
    SingleInstanceLock instanceLock;
    if (!startWindow->start(instanceLock)) {
        setPrompts(nullptr);
        return FailedStartExitCode;
    }
    if (signalCloser.terminationRequested()) {
        setPrompts(nullptr);
        return 0;
    }

    installWelcomePageFetcher();
    // The window may free itself when it closes; the pointer then clears.
    QPointer<TFrm_work> work = new TFrm_work;
    if (!work->isCreated()) {
        // Its creation refused to go on (no settings row) and said why: a failed start, the window unshown.
        delete work.data();
        setPrompts(nullptr);
        setIdleCallback({});
        return FailedStartExitCode;
    }
    signalCloser.setMainWindow(work);
    startWindow->hide();
    showMainWindow(*work);
    startWindow.reset();
    std::fprintf(stderr, "OV3base: running from %s\n", qPrintable(ProgramFolder()));

    const int exitCode = QApplication::exec();
    delete work.data();
    setPrompts(nullptr);
    setIdleCallback({});
    if (RestartRequested)
        LaunchUpdater(0, QStringLiteral("ovrs"), OvIni::ProgramWord, RestartExtraArgs);
    return exitCode;
}
