#include "run/pipelinecontrol.h"

#include "engine/data/settings.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/articlerows.h"
#include "run/articlerun.h"
#include "run/listround.h"
#include "run/planchoice.h"
#include "run/planday.h"
#include "run/runhost.h"
#include "run/timedplans.h"
#include "run/transfers.h"
#include "run/upload.h"

#include <exception>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Timed plans are checked every this many ticks.
constexpr int TimedPlanCheckTicks = 10;

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

QString timeOfDay()
{
    return currentDateTime().time().toString(QStringLiteral("HH:mm:ss"));
}

void logInterrupted()
{
    info(CrLf + timeOfDay() + CrLf + QStringLiteral("状态：操作中断"), LogColour::Red);
}

void logNoPlan()
{
    info(QStringLiteral("\r\n提示：未选择方案"), LogColour::Green);
}

void logQuotaDone()
{
    info(QStringLiteral("\r\n状态：本方案今日执行数已经完成"), LogColour::Blue);
}

// Automatic mode ended inside a step (no checked plan left, a failed write): the run is over.
void reportIfAutomaticModeEnded()
{
    if (runState().AutoMode)
        return;
    info(QStringLiteral("\r\n状态：运行已停止"), LogColour::Blue);
    runHost().clearProgress();
}

// A manual article that did not go through: interrupted when a stop ended it, and the run is over.
void reportManualArticleFailed()
{
    if (runState().StopRequested)
        logInterrupted();
    info(QStringLiteral("状态：运行已停止"), LogColour::Blue);
}

} // namespace

void PipelineRunControl::listRoundByHand()
{
    RunState &state = runState();
    ShowHistoryPage();
    state.IdleSeconds = 0;
    state.AutoWaitSeconds = 0;
    WorkStateStart();
    LoadBaseSettings();
    workcurplan();
    if (state.CurrentPlanId.isEmpty())
        logNoPlan();
    else if (!state.StopRequested)
        workcjlist(false);
    WorkStateStop();
}

void PipelineRunControl::articleByHand()
{
    RunState &state = runState();
    ShowHistoryPage();
    state.IdleSeconds = 0;
    WorkStateStart();
    LoadBaseSettings();
    if (state.CurrentPlanId.isEmpty())
        logNoPlan();
    else if (!workfile(QString()))
        reportManualArticleFailed();
    WorkStateStop();
}

void PipelineRunControl::articleOfRow(const QString &rowId)
{
    runState().IdleSeconds = 0;
    WorkStateStart();
    LoadBaseSettings();
    try {
        if (!workfile(rowId))
            reportManualArticleFailed();
    } catch (const std::exception &) {
        // The article run reports its own failures; nothing escapes a double click.
    }
    WorkStateStop();
}

void PipelineRunControl::startAuto()
{
    RunState &state = runState();
    RunHost &host = runHost();
    host.enableRunButtons(runButtonsFor(true, state.Working));
    state.AutoMode = true;
    state.IdleSeconds = 0;
    state.AutoWaitSeconds = 0;
    // While a step is pending or running Start only switches automatic mode; the tick takes over after it.
    runMarked([this] { startStep(); });
    TrimWorkingSet();
}

void PipelineRunControl::startStep()
{
    RunState &state = runState();
    LoadBaseSettings();
    WorkStateStart();
    if (state.CurrentPlanId.isEmpty())
        workcurplan();
    const QString plan = state.CurrentPlanId;
    if (!plan.isEmpty()) {
        if (plandayaction(plan, false)) {
            ShowPendingRowsOf(runHost(), plan, plan);
            // A turn that ended earlier is forgotten: the plan starts again, with its rows or a list round.
            state.WaitingForNextPlan = false;
            if (PendingRowExists(plan))
                state.AutoWaitSeconds = state.NextArticleDelay; // the first article at the next tick
            else
                workcjlist(true);
        } else {
            logQuotaDone();
            workcurplan();
        }
    }
    WorkStateStop();
    reportIfAutomaticModeEnded();
}

void PipelineRunControl::stopAuto()
{
    RunState &state = runState();
    if (state.StopRequested && !state.AutoMode)
        return;
    const bool stepRunning = state.Working || stepPendingOrRunning();
    state.FailedListFetches = 0;
    state.AutoMode = false;
    // Only a step that is pending or running has anything to stop; every step clears the request when it
    // starts, and nothing else may find one left behind.
    if (stepRunning)
        state.StopRequested = true;
    RunHost &host = runHost();
    host.enableRunButtons(runButtonsFor(false, false));
    host.clearProgress();
    if (!stepRunning)
        return;
    info(QStringLiteral("状态：正在停止工作"), LogColour::Green);
    AbortTransfers();
    AbortHttp();
    TrimWorkingSet();
}

RunControl::Step PipelineRunControl::tick()
{
    RunState &state = runState();
    RunHost &host = runHost();
    RunWatchdog(state.Working || stepPendingOrRunning());
    if (state.ConfigWindowOpen || host.configWindowOpen())
        return {};
    if (++state.TimedPlanTicks >= TimedPlanCheckTicks && !host.timedPlansPaused()) {
        state.TimedPlanTicks = 0;
        CheckTimedPlans(!isBusy());
    }
    if (state.NetBusy)
        return {};
    if (state.Working || !state.AutoMode || stepPendingOrRunning()) {
        state.AutoWaitSeconds = 0;
        return {};
    }
    ++state.AutoWaitSeconds;
    if (state.WaitingForNextPlan) {
        if (state.AutoWaitSeconds <= BaseSettings.delaytime)
            return {};
        state.AutoWaitSeconds = 0;
        return [this] { nextPlanStep(); };
    }
    if (state.AutoWaitSeconds <= state.NextArticleDelay)
        return {};
    state.AutoWaitSeconds = 0;
    return [this] { automaticArticleStep(); };
}

bool PipelineRunControl::automaticStepMayRun() const
{
    // Decided a moment ago by the tick; Stop, a configuration window or an update check may have come since.
    const RunState &state = runState();
    return state.AutoMode && !state.Working && !state.ConfigWindowOpen && !runHost().configWindowOpen();
}

void PipelineRunControl::nextPlanStep()
{
    if (!automaticStepMayRun())
        return;
    RunState &state = runState();
    WorkStateStart();
    workcurplan();
    const QString plan = state.CurrentPlanId;
    if (!plan.isEmpty()) {
        state.WaitingForNextPlan = false;
        DataConfig.postsucceed = 0;
        if (plandayaction(plan, false)) {
            workcjlist(true);
        } else {
            logQuotaDone();
            workcurplan(); // the next plan then starts with its articles
        }
    }
    WorkStateStop();
    reportIfAutomaticModeEnded();
}

void PipelineRunControl::automaticArticleStep()
{
    if (!automaticStepMayRun())
        return;
    RunState &state = runState();
    WorkStateStart();
    // Without a current plan (a timed plan switched automatic mode on, the plan was cleared) the turn
    // goes to the next checked plan; with none left automatic mode ends.
    if (state.CurrentPlanId.isEmpty())
        workcurplan();
    bool failed = false;
    if (!state.CurrentPlanId.isEmpty() && state.AutoMode)
        failed = !workfile(QString());
    WorkStateStop();
    if (failed)
        logInterrupted();
    reportIfAutomaticModeEnded();
}

bool PipelineRunControl::checkPlan(const QString &planId)
{
    return chkplan(planId, 1);
}

void PipelineRunControl::abortTransfers()
{
    AbortTransfers();
}

void PipelineRunControl::releaseAfterRun()
{
    ReleaseUploadClients();
}
