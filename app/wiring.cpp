#include "app/wiring.h"

#include "console/aboutbox.h"
#include "console/configwindows.h"
#include "console/frm_work.h"
#include "console/logview.h"
#include "console/welcomepage.h"
#include "engine/net/translate.h"
#include "engine/net/update.h"
#include "engine/platform/inifile.h"
#include "engine/platform/services.h"
#include "run/hooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

void wireProgramServices(Prompts &boxes)
{
    Services &s = services();
    s.idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    s.prompts = &boxes;
    s.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    s.fetchWelcomePage = fetchWelcomePageOverHttp;
}

void connectRunHooks()
{
    // Translation: the item chain's translation step; a failed translation fails the step.
    translateHook() = [](int mode, const QString &source, const QString &target, const QString &text,
                         int delaySeconds, int codePage) {
        const Translation translation = TranslateText(mode, source, target, text, delaySeconds, codePage);
        return HookResult{translation.text, translation.ok};
    };
    // The occasional automatic update check of a list round, and the automatic restart.
    checkForUpdateHook() = CheckForUpdate;
    requestRestartHook() = RequestRestart;
}

void registerConsoleWindows()
{
    // By hand and from the welcome page the check runs in mode 2, with no extra argument.
    registerConfigWindow(QStringLiteral("N9"),
                         [](const QString &) { CheckForUpdate(2, QString(), OvIni::ProgramWord); });
    registerConfigWindow(QStringLiteral("NAbout"), [](const QString &) { ShowAboutBox(); });
}

void wireMainWindow(TFrm_work &window)
{
    Services &s = services();
    s.workLog = &window.logViews();
    s.netStatus = &window;
    s.busyCursor = [&window](bool busy) { window.SetBusyCursor(busy); };
    s.runHost = &window;
    s.consoleService = &window;
}

void unwireMainWindow(TFrm_work &window)
{
    window.releaseQueuedObjects();
    Services &s = services();
    if (s.workLog == &window.logViews())
        s.workLog = nullptr;
    if (s.netStatus == &window)
        s.netStatus = nullptr;
    if (s.runHost == &window)
        s.runHost = nullptr;
    if (s.consoleService == &window)
        s.consoleService = nullptr;
    s.busyCursor = {};
}
