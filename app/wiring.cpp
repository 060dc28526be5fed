#include "app/wiring.h"

#include "console/frm_work.h"
#include "console/logview.h"
#include "console/welcomepage.h"
#include "engine/net/translate.h"
#include "engine/platform/services.h"
#include "engine/text/pinyin.h"
#include "run/hooks.h"
#include "run/rewriter.h"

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
    // Synonym rewriting on the worker thread; a time-out or a stop fails the step.
    rewriteHook() = [](const QString &text, const QString &synwords, const QString &wordsplit,
                       int psortlevel) {
        HookResult result;
        result.ok = RunRewrite(text, synwords, wordsplit, psortlevel, result.value);
        return result;
    };
    pinyinHook() = [](const QString &text, int flags, bool upper) {
        return HookResult{ToPinyin(text, flags, upper), true};
    };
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
