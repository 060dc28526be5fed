#include "app/wiring.h"

#include "console/frm_work.h"
#include "console/logview.h"
#include "console/welcomepage.h"
#include "engine/platform/services.h"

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
