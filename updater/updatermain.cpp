/*
 * Turns a command line into one run of the updater and an exit code. UpdaterMain reads the context
 * first and branches on its mode: the restart mode polls and launches without a lock, while the
 * other modes take the folder's lock before a session or window is created. The automatic path
 * runs its check to the end here; the window path is handed in through UpdaterUi.
 */
#include "updater/updatermain.h"

#include "engine/platform/programfolder.h"
#include "engine/platform/singleinstance.h"
#include "updater/consoleview.h"
#include "updater/mainprogram.h"
#include "updater/netstate.h"
#include "updater/processes.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace ovrs {

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "ovrs: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

int runAutomaticMode(UpdaterContext &context, const SessionTimings &timings)
{
    QCoreApplication::setApplicationName(QStringLiteral("OVupdater"));
    // The window's one-second timer, without the window.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] { NetTimerTick(); });
    timer.start(1000);
    ConsoleView view;
    UpdateSession session(context, view, timings);
    session.CheckForUpdates();
    return 0;
}

} // namespace

void RunRestartMode(const UpdaterContext &context, int pollMs)
{
    do {
        // The sleep comes before the first look. qMax keeps it at 1 ms or more: 0 would spin, and
        // a negative number would turn into a huge unsigned one.
        QThread::msleep(qMax(1, pollMs));
    } while (MainProgramRunning(context));
    LaunchMainProgram(context);
}

int UpdaterMain(const QStringList &items, const UpdaterUi &ui, const UpdaterTimings &timings)
{
    QString error;
    std::optional<UpdaterContext> context = ReadCommandLine(items, &error);
    if (!context) {
        printError(error);
        return 2;
    }
    const int mode = context->UpdaterMode;
    if (mode == ModeRestart) {
        RunRestartMode(*context, timings.restartPollMs);
        return 0;
    }
    if (mode != ModeAutomatic && mode != ModeInteractive && mode != ModeStandalone)
        return 0;

    // Declared at function level so that it outlives the session or window run below.
    SingleInstanceLock lock;
    switch (lock.acquire(ProgramFolder() + UpdaterLockFileName)) {
    case SingleInstanceLock::Result::HeldElsewhere:
        printError(QStringLiteral("更新程序已在运行"));
        return 1;
    case SingleInstanceLock::Result::NotOwnFile:
        printError(QStringLiteral("程序文件夹中的\"ovrs.lock\"是链接或特殊文件，不是更新程序的锁文件，"
                                  "请删除后重新运行"));
        return 1;
    case SingleInstanceLock::Result::Acquired:
    // Unavailable is let through like Acquired; only the two results above stop the run.
    case SingleInstanceLock::Result::Unavailable:
        break;
    }
    if (mode == ModeAutomatic)
        return runAutomaticMode(*context, timings.session);
    return ui.runWindow ? ui.runWindow(*context) : 0;
}

} // namespace ovrs
