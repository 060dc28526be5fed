// The list round of the current plan, and the occasional automatic update check that follows it.
#include "run/listround.h"
#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/clock.h"
#include "engine/platform/planlog.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/random.h"
#include "run/articlerun.h"
#include "run/hooks.h"
#include "run/restart.h"
#include "run/runhost.h"
#include "run/runtitles.h"

#include <QSqlQuery>

#include <exception>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString timeOfDay()
{
    return currentDateTime().time().toString(QStringLiteral("HH:mm:ss"));
}

void showPlanTitles(qint64 planId)
{
    if (!DM)
        return;
    QSqlQuery query(DM->FConnbase());
    query.prepare(QStringLiteral("select name from plan where id=:id"));
    query.bindValue(QStringLiteral(":id"), planId);
    if (!query.exec() || !query.next())
        return;
    const PlanTitles titles = planTitles(query.value(0).toString(), programFileName());
    runHost().setTrayTexts(titles.tray);
    runHost().setTitles(titles.applicationTitle, titles.windowCaption);
}

// Runs one statement of the purge or the reset on the plan's rows. The pending-row query is closed first
// (the compaction needs the connection to itself) and reopened at the end of the round. Errors are ignored:
// the round can go on without either.
void execOnPlanRows(const QString &sql, qint64 planId)
{
    if (!DM)
        return;
    DM->FQwork.close();
    QSqlQuery query(DM->FconnData());
    if (query.prepare(sql)) {
        query.bindValue(QStringLiteral(":planid"), planId);
        query.exec();
    }
}

void purgePublishedRows(qint64 planId)
{
    execOnPlanRows(QStringLiteral("delete from list where planid=:planid and postflag=1"), planId);
    if (DM)
        QSqlQuery(DM->FconnData()).exec(QStringLiteral("vacuum;"));
}

// Failed articles that were never published are tried again.
void resetFailedRows(qint64 planId)
{
    execOnPlanRows(
        QStringLiteral("update list set actionflag=0,errflag=0 where planid=:planid and postflag=0 "
                       "and errflag>0"),
        planId);
}

bool reportIfFailed(int checkResult, const QString &message)
{
    if (checkResult <= 0)
        return false;
    AddWorkLog(WorkView::Info, message, LogColour::Red);
    return true;
}

// The plan's check, then its collection and intermediate rules loaded into the job and checked.
bool loadRules(TRDataPlan &plan, TRDataFile &job)
{
    if (reportIfFailed(CheckPlanRules(plan), plan.errmsg))
        return false;
    LoadCjRule(job.datacj, QString::number(plan.rulecj));
    if (reportIfFailed(CheckCjRule(job.datacj, plan.name), job.datacj.errmsg))
        return false;
    LoadKeyRule(job.datakey, QString::number(plan.rulemg));
    return !reportIfFailed(CheckKeyRule(job.datakey, plan.name), job.datakey.errmsg);
}

void logStopped(quint32 colour)
{
    AddWorkLog(WorkView::Info, QStringLiteral("状态：操作停止"), colour);
}

// The rotated list addresses are stored when the round ends, however it ends: after its rows are
// committed, or with nothing stored. A crash before then takes the same page again, and the duplicate test
// keeps its rows single; a page that could not be fetched still moves the list on.
class UrllistRotation
{
public:
    explicit UrllistRotation(const TRDataCj &rule) : m_rule(rule), m_loaded(rule.Urllist) {}
    ~UrllistRotation()
    {
        if (m_rule.Urllist != m_loaded)
            StoreUrllist(m_rule);
    }
    UrllistRotation(const UrllistRotation &) = delete;
    UrllistRotation &operator=(const UrllistRotation &) = delete;

private:
    const TRDataCj &m_rule;
    const QString m_loaded;
};

// Steps 6 to 16 of the round; they may throw, the caller reports it.
void runRoundSteps(TRDataPlan &plan, qint64 planId, bool isAuto)
{
    RunState &state = runState();
    LoadPlan(plan, QString::number(planId));
    BaseSettings.delaytime = plan.nextplandelay;
    if (plan.nosaveclist)
        purgePublishedRows(planId);
    if (isAuto && plan.autorepost)
        resetFailedRows(planId);
    if (plan.log_use)
        OpenPlanLog(plan);
    state.NextArticleDelay = DrawArticleDelay(plan);

    TRDataFile job;
    job.planid = plan.id;
    job.cid = plan.rulecj;
    bool good = loadRules(plan, job);
    const UrllistRotation rotation(job.datacj);
    // From the list address on, a stop request ends the round before each further step.
    const auto stillGood = [&] {
        good = good && !state.StopRequested;
        return good;
    };
    if (good) {
        GetListUrl(job);
        good = !job.listlink.isEmpty();
    }
    QString page;
    if (stillGood()) {
        page = FetchListPage(job);
        if (state.StopRequested) {
            logStopped(LogColour::Blue);
            good = false;
        } else if (page.isEmpty()) {
            ++state.FailedListFetches;
            AddWorkLog(WorkView::Info, QStringLiteral("状态：未获得列表内容"), LogColour::Black);
            good = false;
        }
    }
    QString area;
    if (stillGood()) {
        area = CutListArea(job, page);
        good = !area.isEmpty();
    }
    if (stillGood()) {
        ListItems items;
        good = job.datacj.ismlist ? ParseMultiList(job, area, items) : ParseListItems(job, area, items);
        if (state.StopRequested) {
            logStopped(LogColour::Black);
            good = false;
        }
        if (good)
            StoreListItems(job, plan, items);
    }
    if (DM) {
        DM->FQwork.close();
        if (good && !DM->FQwork.sql().isEmpty())
            runHost().refreshPendingRows();
    }
}

} // namespace

void workcjlist(bool isAuto)
{
    RunState &state = runState();
    if (state.CurrentPlanId.isEmpty() || TakeStopRequest())
        return;
    // The round's own plan: a click in the plan tree may change or clear CurrentPlanId while it runs.
    const qint64 planId = state.CurrentPlanId.toLongLong();
    if (RestartIfDue())
        return;
    showPlanTitles(planId);

    PlanLogInfo.clear();
    PlanLogPost.clear();
    PlanLogResult.clear();
    ClearWorkViews(QString());
    AddBlankLine(WorkView::Info);
    AddWorkLog(WorkView::Info, timeOfDay() + CrLf + QStringLiteral("执行：采集目录开始"), LogColour::Blue);
    SetBusyCursor(true);
    GridReadOnlyHold readOnlyGrid;
    TRDataPlan plan;
    try {
        runRoundSteps(plan, planId, isAuto);
    } catch (const std::exception &error) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + QString::fromLocal8Bit(error.what()),
                   LogColour::Red);
        WorkStateStop();
    } catch (...) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：未知异常"), LogColour::Red);
        WorkStateStop();
    }
    readOnlyGrid.release();
    if (plan.log_use)
        WriteWorkLog(QStringLiteral("list"), QString(), plan, PlanLogResult, PlanLogPost, PlanLogInfo);
    SetBusyCursor(false);
    if (RandomBelow(30) == 29)
        updatesoft(false);
}

void updatesoft(bool force)
{
    if (!force && !BaseSettings.autoupdate)
        return;
    RunState &state = runState();
    const bool wasAuto = state.AutoMode;
    const int stopsBefore = state.StopClicks;
    state.AutoMode = false;
    checkForUpdateByHook(1, wasAuto ? QStringLiteral("/auto") : QString(), QStringLiteral("ov3base"));
    // The check pumps events and its fetch clears StopRequested: a Stop clicked meanwhile must not be undone
    // by bringing automatic mode back.
    if (state.StopClicks == stopsBefore) {
        state.AutoMode = wasAuto;
        return;
    }
    state.StopRequested = true;
    logStopped(LogColour::Black);
}
