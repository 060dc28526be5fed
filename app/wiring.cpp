#include "app/wiring.h"

#include "console/aboutbox.h"
#include "console/frm_work.h"
#include "console/logview.h"
#include "console/welcomepage.h"
#include "engine/data/lockpassword.h"
#include "engine/net/translate.h"
#include "engine/net/update.h"
#include "engine/platform/inifile.h"
#include "engine/platform/services.h"
#include "engine/text/pinyin.h"
#include "gui/dlg_inputmsg.h"
#include "gui/qtfilechooser.h"
#include "run/hooks.h"
#include "run/pipelinecontrol.h"
#include "run/rewriter.h"
#include "run/wordseg.h"
#include "windows/admin/frm_wordseg.h"
#include "windows/admin/pz_base.h"
#include "windows/admin/win_lockreg.h"
#include "windows/admin/win_manadb.h"
#include "windows/lists/articlelistwindow.h"
#include "windows/plan/frm_plan.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/rulekey/frm_pz_mg.h"
#include "windows/rulepost/frm_pz_post.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace {
// The run control of the main window; made with the window's wiring, gone with it (a queued step goes too).
std::unique_ptr<PipelineRunControl> g_runControl;

// The configuration lock's question: the input dialog's line, masked, over the window the user works in.
std::optional<QString> askLockPasswordInDialog()
{
    return AskInput(QApplication::activeWindow(),
                    {.mode = 1, .prompt = QStringLiteral("请输入锁定密码："), .masked = true});
}
} // namespace

void wireProgramServices(Prompts &boxes)
{
    static QtFileChooser fileDialogs;
    Services &s = services();
    s.idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    s.prompts = &boxes;
    s.fileChooser = &fileDialogs;
    s.askLockPassword = askLockPasswordInDialog;
    // A match against a lock value of the older, reversible form stores the current form in its place.
    s.lockPasswordMatches = AcceptLockPassword;
    s.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    s.fetchWelcomePage = fetchWelcomePageOverHttp;
}

void connectRunHooks()
{
    // Translation: the item chain's translation step; a failed translation fails the step.
    translateHook() = [](int mode, const QString &source, const QString &target, const QString &text,
                         int delaySeconds, int codePage, const QString &userAgent) {
        const Translation translation =
            TranslateText(mode, source, target, text, delaySeconds, codePage, userAgent);
        return HookResult{translation.text, translation.ok};
    };
    // The occasional automatic update check of a list round, and the automatic restart.
    checkForUpdateHook() = CheckForUpdate;
    requestRestartHook() = RequestRestart;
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
    // Segmentation: the keywords of an item; data that does not load, or a stop, fails the step.
    segmentWordsHook() = [](const SegmentWordsRequest &request) {
        QString keywords;
        const bool ok = SegmentWords(request, keywords);
        return HookResult{keywords, ok};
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
    // A run control installed before (a test's own) stays.
    if (!s.runControl) {
        g_runControl = std::make_unique<PipelineRunControl>();
        s.runControl = g_runControl.get();
    }
    // The configuration windows the menus open, centred on the main window.
    s.configWindows.insert(QStringLiteral("N1"),
                           [&window](const QString &) { TFrm_pz_cj::showEditor(&window); });
    s.configWindows.insert(QStringLiteral("N2"),
                           [&window](const QString &) { TFrm_pz_mg::showEditor(&window); });
    s.configWindows.insert(QStringLiteral("N3"),
                           [&window](const QString &) { TFrm_pz_post::showEditor(&window); });
    s.configWindows.insert(QStringLiteral("N4"),
                           [&window](const QString &) { TFrm_plan::showEditor(&window); });
    s.configWindows.insert(QStringLiteral("N21"),
                           [&window](const QString &) { Tfrm_wordseg::showSettings(&window); });
    s.configWindows.insert(QStringLiteral("N12"),
                           [&window](const QString &) { Tfrm_base::showSettings(&window); });
    s.configWindows.insert(QStringLiteral("N18"),
                           [&window](const QString &mode) { Tfrm_manadb::showWindow(&window, mode); });
    s.configWindows.insert(QStringLiteral("N19"),
                           [&window](const QString &mode) { Tfrm_manadb::showWindow(&window, mode); });
    s.configWindows.insert(QStringLiteral("N34"),
                           [&window](const QString &) { Tfrm_lockreg::showLockSettings(&window); });
    s.configWindows.insert(QStringLiteral("N71"),
                           [&window](const QString &) { showUnpublishedList(&window); });
    s.configWindows.insert(QStringLiteral("N72"), [&window](const QString &) { showPublishedList(&window); });
    // The update check by hand and from the welcome page: mode 2, no extra argument.
    s.configWindows.insert(QStringLiteral("N9"),
                           [](const QString &) { CheckForUpdate(2, QString(), OvIni::ProgramWord); });
    s.configWindows.insert(QStringLiteral("NAbout"), [](const QString &) { ShowAboutBox(); });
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
    if (g_runControl && s.runControl == g_runControl.get())
        s.runControl = nullptr;
    g_runControl.reset();
    for (const char *item :
         {"N1", "N2", "N3", "N4", "N21", "N12", "N18", "N19", "N34", "N71", "N72", "N9", "NAbout"})
        s.configWindows.remove(QString::fromLatin1(item));
    s.busyCursor = {};
}
