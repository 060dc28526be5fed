// The run control and scheduler: the plan choice, daily quotas and timed plans over a set clock, the
// watchdog, and the automatic cycle driven by fired ticks over the fixture site.
#include "articletestbase.h"

#include "engine/platform/idle.h"
#include "engine/platform/inifile.h"
#include "run/pipelinecontrol.h"
#include "run/planchoice.h"
#include "run/planday.h"
#include "run/runcontrol.h"
#include "run/timedplans.h"

#include <QCoreApplication>

namespace {

const QString Post = QStringLiteral("/post");

// Groups stand in the same flat list as the plans, in tree order. isPlan is not set here, and the
// id "0" is not one the choice may return.
PlanNode group(const QString &name)
{
    return {.id = QStringLiteral("0"), .name = name};
}
PlanNode plan(const char *id, bool checked, bool selected = false)
{
    return {.id = QString::fromLatin1(id),
            .name = QStringLiteral("方案") + QString::fromLatin1(id),
            .isPlan = true,
            .checked = checked,
            .selected = selected};
}

// A Monday in May, at the given time of day.
QDateTime monday(const char *time)
{
    return QDateTime(QDate(2024, 5, 6),
                     QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")));
}

// Drives the real run control without waiting for real time. A test fires the timer itself and
// sets the date and time through now, which the installed clock reads anew at each call. Ticks and
// clock are independent: firing ticks does not move now, and changing now fires nothing.
class SchedulerTest : public ArticleTestBase
{
public:
    void SetUp() override
    {
        ArticleTestBase::SetUp();
        host.addGroup(QStringLiteral("资讯"));
    }
    // Fires the timer once, then lets the event loop run what it queued.
    void second()
    {
        control.timerTick();
        QCoreApplication::processEvents();
    }
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i)
            second();
    }
    QStringList postedTitles() const
    {
        QStringList titles;
        for (const PublishingEndpoint::Request &post : endpoint.requests(Post))
            titles.append(post.value("title"));
        return titles;
    }
    static QStringList titles(bool gbk, int count = 3)
    {
        QStringList found;
        // Counts down, as the articles are expected to be posted from the highest number to the
        // lowest: with a count of 3 the order is 3, 2, 1.
        for (int i = count; i >= 1; --i)
            found.append(FixtureSite::pipelineTitle(gbk, 1, i));
        return found;
    }
    int insertPlan(PipelinePlan plan)
    {
        // The plan is a copy, so the caller's stays as it was. A folder set by the caller is
        // overwritten, which keeps downloaded files inside the test's own folder.
        plan.downloadFolder = downloads.path() + QStringLiteral("/");
        return insertPipelinePlan(site, endpoint, plan);
    }

    QDateTime now = monday("10:00:00");
    Installed<std::function<QDateTime()>> clock{services().wallClock, [this] { return now; }};
    PipelineRunControl control;
    // Declared after control and so destroyed before it, as the service points to that object.
    Installed<RunControl *> installed{services().runControl, &control};
};

} // namespace

TEST(PlanChoice, CheckedPlansInTurn)
{
    struct Case
    {
        const char *name;
        QList<PlanNode> nodes;
        QString current;
        QString chosen;
        bool tookSelected;
    };
    // A plan that is both checked and selected wins. Otherwise the search starts behind the
    // current plan and wraps round at the end. The current plan keeps its place in the list even
    // when unchecked: with 2 current and unchecked, 3 follows and not 1, though 1 is the first
    // checked plan.
    const Case cases[] = {
        {"none checked", {group("g"), plan("1", false), plan("2", false)}, "1", "", false},
        {"no current plan: the first",
         {group("g"), plan("1", false), plan("2", true), plan("3", true)},
         "",
         "2",
         false},
        {"round robin", {group("g"), plan("1", true), plan("2", true), plan("3", true)}, "2", "3", false},
        {"after the last the first",
         {group("g"), plan("1", true), plan("2", true), plan("3", true)},
         "3",
         "1",
         false},
        {"one candidate", {group("g"), plan("1", false), plan("2", true)}, "2", "2", false},
        {"a checked selected plan first",
         {group("g"), plan("1", true), plan("2", true), plan("3", true, true)},
         "1",
         "3",
         true},
        {"a selected plan that is not checked counts for nothing",
         {group("g"), plan("1", true), plan("2", false, true), plan("3", true)},
         "1",
         "3",
         false},
        {"the current plan unchecked: the one that followed it",
         {group("a"), plan("1", true), plan("2", false), group("b"), plan("3", true), plan("4", true)},
         "2",
         "3",
         false},
        {"the last plan unchecked: the first",
         {group("g"), plan("1", true), plan("2", true), plan("3", false)},
         "3",
         "1",
         false},
        {"groups in tree order", {group("a"), plan("5", true), group("b"), plan("1", true)}, "5", "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlanChoice choice = ChooseNextPlan(c.nodes, c.current);
        EXPECT_EQ(choice.planId, c.chosen);
        EXPECT_EQ(choice.tookSelected, c.tookSelected);
    }
}

TEST(PlanDay, TheQuotaTable)
{
    const QDateTime now = monday("10:00:00");
    // Same date as now but almost ten hours before it, whereas yesterday is exactly 24 hours back:
    // what counts is the calendar day, not the time passed.
    const QDateTime earlier = monday("00:00:01");
    const QDateTime yesterday = now.addDays(-1);
    const QDateTime tomorrow = now.addDays(1);
    struct Case
    {
        const char *name;
        int runsLeft;
        QDateTime last;
        bool checkOnly;
        bool mayRun;
        bool write;
        int written;
    };
    // The quota is 3 and -1 means that no count is stored. A new day starts from the full quota
    // and does not add what was left: 1 run left from yesterday still gives 3 - 1 = 2. A check on
    // a new day writes the full 3, as it takes no run; a check within the day writes nothing.
    const Case cases[] = {
        {"no entry, take", -1, {}, false, true, true, 2},
        {"no entry, check", -1, {}, true, true, true, 3},
        {"no time", 2, {}, false, true, true, 2},
        {"runs left today, take", 2, earlier, false, true, true, 1},
        {"runs left today, check", 2, earlier, true, true, false, 0},
        {"runs left from yesterday", 1, yesterday, false, true, true, 2},
        {"used up today", 0, earlier, false, false, false, 0},
        {"used up today, check", 0, earlier, true, false, false, 0},
        {"used up yesterday", 0, yesterday, false, true, true, 2},
        {"a date in the future", 0, tomorrow, false, true, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlanDayDecision d = DecidePlanDay(3, c.runsLeft, c.last, now, c.checkOnly);
        EXPECT_EQ(d.mayRun, c.mayRun);
        EXPECT_EQ(d.write, c.write);
        // When nothing is to be written, runsLeft has no expected value.
        if (c.write) {
            EXPECT_EQ(d.runsLeft, c.written);
        }
    }
    // A quota of 0 means no limit, so even a stored count of 0 from today does not hold the plan
    // back, and nothing is stored for it.
    EXPECT_EQ(DecidePlanDay(0, 0, earlier, now, false).mayRun, true) << "no quota";
    EXPECT_FALSE(DecidePlanDay(0, 0, earlier, now, false).write);
}

TEST_F(SchedulerTest, TheQuotaIsKeptInTheIniFileAcrossDays)
{
    // Two runs a day: the first take leaves 1, the check leaves it at 1, the second take leaves 0,
    // and the third is refused.
    const int id = insertPlan({.planColumns = {{"dayaction", 2}}});
    const QString planId = QString::number(id);
    EXPECT_FALSE(plandayaction(QString(), false));
    EXPECT_TRUE(plandayaction(planId, false));
    EXPECT_TRUE(plandayaction(planId, true)) << "a check takes nothing";
    EXPECT_TRUE(plandayaction(planId, false));
    EXPECT_FALSE(plandayaction(planId, false));
    // Opens the file anew at each call, so it sees what plandayaction has stored. The default of
    // -9 is a number not expected anywhere here, so a missing entry cannot pass for a real count.
    const auto runsLeft = [&planId] {
        return IniFile(DataConfig.inipathname)
            .readInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), -9);
    };
    IniFile ini(DataConfig.inipathname);
    EXPECT_EQ(runsLeft(), 0);
    now = now.addDays(1);
    EXPECT_TRUE(plandayaction(planId, false));
    // The new day starts at 2 again, and this run takes one.
    EXPECT_EQ(runsLeft(), 1);

    // Values that do not read: the count starts again.
    for (const char *count : {"abc", "-5"}) {
        // The stored time is still today's, so only the count is unusable. It is taken as no
        // entry, and the run leaves 2 - 1 = 1.
        ini.writeString(OvIni::PlanDay, OvIni::planDayCountKey(planId), QString::fromLatin1(count));
        EXPECT_TRUE(plandayaction(planId, false)) << count;
        EXPECT_EQ(runsLeft(), 1) << count;
    }
    // A count of 0 refuses the plan only together with a time from today. With the time gone the 0
    // says nothing about today, and the plan may run.
    ini.writeInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), 0);
    ini.deleteKey(OvIni::PlanDay, OvIni::planDayTimeKey(planId));
    EXPECT_TRUE(plandayaction(planId, false)) << "no time of the last change";
    ini.writeInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), 0);
    ini.writeString(OvIni::PlanDay, OvIni::planDayTimeKey(planId), QStringLiteral("kein Datum"));
    EXPECT_TRUE(plandayaction(planId, false)) << "a time that does not read";
}

TEST(TimedPlans, Windows)
{
    // The text holds start, end and a list of days, separated by semicolons. Days are counted from
    // Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek, where Monday is 1. The start belongs
    // to the window and the end does not. The commas round each day keep 12 from being read as 2.
    struct Case
    {
        const char *autotime;
        const char *time;
        bool inside;
    };
    const Case cases[] = {
        {"08:00;09:00", "08:30:00", false},     // no days
        {"25:00;26:00;,2,", "08:30:00", false}, // no such times
        {"8:00;9:00;,2,3,", "08:30:00", true},  // h:nn, Monday is 2
        {"08:00;09:00;,2,", "08:00:00", true},  // from the start
        {"08:00;09:00;,2,", "07:59:59", false},
        {"08:00;09:00;,2,", "09:00:00", false},             // up to the end
        {"08:00;09:00;,1,3,4,5,6,7,", "08:30:00", false},   // not on Mondays
        {"23:00;01:00;,1,2,3,4,5,6,7,", "23:30:00", false}, // the end before the start
        {"23:00;01:00;,1,2,3,4,5,6,7,", "00:30:00", false},
        {";;08:00;;09:00;;,2,;", "08:30:00", true}, // empty parts dropped
        {"08:00;09:00;,12,", "08:30:00", false},    // ",12," is no day
        {"", "08:30:00", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsideTimedWindow(QString::fromLatin1(c.autotime), monday(c.time)), c.inside)
            << c.autotime << " at " << c.time;
    EXPECT_TRUE(
        InsideTimedWindow(QStringLiteral("08:00;09:00;,1,"), QDateTime(QDate(2024, 5, 5), QTime(8, 30))))
        << "Sunday is 1";
    EXPECT_TRUE(
        InsideTimedWindow(QStringLiteral("08:00;09:00;,7,"), QDateTime(QDate(2024, 5, 11), QTime(8, 30))))
        << "Saturday is 7";
}

TEST_F(SchedulerTest, TimedPlansAreStartedAndStoppedInTheirWindowsEveryTenSeconds)
{
    const int id = insertPlan(
        {.planColumns = {{"istime", 1},
                         {"autotime", QStringLiteral("<@autotime@>08:00;09:00;,2,3,4,5,6,<@/autotime@>")}}});
    const QString planId = QString::number(id);
    host.addPlan(planId, QStringLiteral("定时方案"));
    LoadBaseSettings();
    // Loading the settings collects the ids of the timed plans, with a comma before and after
    // each.
    ASSERT_EQ(BaseSettings.allautoplan, QLatin1Char(',') + planId + QLatin1Char(','));
    // The unknown id stands first, so the search must get past it to reach the plan that exists.
    BaseSettings.allautoplan = QStringLiteral(",999,") + planId + QStringLiteral(","); // a plan that is gone
    const auto checked = [this] { return host.nodes.last().checked; };
    // Leaves out processEvents, unlike second(), so a step that a tick queues does not run in
    // between.
    const auto tick = [this](int n) {
        for (int i = 0; i < n; ++i)
            control.timerTick(); // no step runs: only the timed plans are looked at
    };

    // Ten ticks before the window opens bring one check, which finds nothing to start. They also
    // put the counter at a known point: the next check comes with the tenth tick from here,
    // whatever the clock says.
    now = monday("07:59:50");
    tick(10);
    EXPECT_FALSE(checked());
    EXPECT_FALSE(runState().AutoMode);
    now = monday("08:00:01");
    tick(9);
    EXPECT_FALSE(checked()) << "every 10 seconds";
    tick(1);
    EXPECT_TRUE(checked());
    EXPECT_TRUE(runState().AutoMode);
    EXPECT_TRUE(trigger.contains(QStringLiteral("状态：定时方案开始运行：")));

    // A Stop inside the window is the user's: the next checks leave it.
    control.stopByHand();
    QCoreApplication::processEvents();
    // Twenty ticks cover two more checks inside the window, and neither may turn automatic mode on
    // again.
    tick(20);
    EXPECT_FALSE(runState().AutoMode);

    // Paused, nothing is started or stopped; the check follows at the first tick after the pause.
    host.paused = true;
    now = monday("09:00:00");
    // More than ten ticks, so a check falls due during the pause. It is put off and not dropped,
    // which is why a single tick after the pause is enough to uncheck the plan.
    tick(15);
    EXPECT_TRUE(checked());
    host.paused = false;
    tick(1);
    EXPECT_FALSE(checked());
    EXPECT_EQ(BaseSettings.autoplan, QStringLiteral(","));
}

TEST_F(SchedulerTest, TheWatchdogEndsANetworkWaitWithoutProgressButNeverOneThatMoves)
{
    runState().ReadTimeoutSeconds = 3;
    // A wait for the network that is not a transfer of its own: only the watchdog can end it.
    const auto wait = [this](int progressEvery, int limit) {
        int ticks = 0;
        Installed idle(services().idle, std::function<void()>([&] {
                           ++ticks;
                           control.timerTick();
                           if (progressEvery > 0 && ticks % progressEvery == 0)
                               runState().IdleSeconds = 0; // a transfer event
                       }));
        WorkStateStart();
        BeginNetOp();
        while (!runState().TimedOut && ticks < limit)
            runIdle();
        const bool timedOut = runState().TimedOut;
        EndNetOp();
        WorkStateStop();
        return std::pair(timedOut, ticks);
    };
    const auto [silentOut, silentTicks] = wait(0, 100);
    EXPECT_TRUE(silentOut);
    // 3 seconds of read time-out plus 6 make 9 ticks.
    EXPECT_EQ(silentTicks, 9) << "idle for the read time-out + 6 seconds";
    // The idle counter goes back to 0 at every fourth tick and so stays well below 9, although the
    // whole wait lasts 300 ticks.
    const auto [movingOut, movingTicks] = wait(4, 300);
    EXPECT_FALSE(movingOut) << "a transfer that reports progress is never aborted";
    EXPECT_EQ(movingTicks, 300);

    // A configuration window stops the scheduler, not the watchdog.
    host.configOpen = true;
    // With automatic mode on and a wait under way the scheduler would have work to do, so an
    // unchanged counter shows that it was held back.
    runState().AutoMode = true;
    runState().AutoWaitSeconds = 2;
    const auto [openOut, openTicks] = wait(0, 100);
    EXPECT_TRUE(openOut);
    EXPECT_EQ(runState().AutoWaitSeconds, 2) << "frozen";
    // The same outside a network wait: five seconds change nothing and queue no step.
    seconds(5);
    EXPECT_EQ(runState().AutoWaitSeconds, 2);
    EXPECT_FALSE(control.stepPendingOrRunning());
}

TEST_F(SchedulerTest, TheAutomaticCycleTakesTheCheckedPlansInTurnWithinTheirQuotas)
{
    const int a = insertPlan({.gbk = true});
    // Only B has a quota, a single run a day; A can take turns without limit.
    const int b = insertPlan({.gbk = false, .planColumns = {{"dayaction", 1}}});
    host.addPlan(QString::number(a), QStringLiteral("A"), true);
    host.addPlan(QString::number(b), QStringLiteral("B"), true);
    control.startAuto();
    EXPECT_EQ(runState().CurrentPlanId, QString::number(a));
    QStringList currentPlans = {runState().CurrentPlanId};
    for (int i = 0; i < 60; ++i) {
        second();
        // The plan is looked at once a second and only changes are kept, so a plan that is chosen
        // and passed over within one second does not appear.
        if (currentPlans.last() != runState().CurrentPlanId)
            currentPlans.append(runState().CurrentPlanId);
    }
    EXPECT_EQ(postedTitles(), titles(true) + titles(false)) << "every article once, plan by plan";
    // B's quota is used up: its next turn goes to A at once.
    EXPECT_EQ(currentPlans.mid(0, 3),
              QStringList({QString::number(a), QString::number(b), QString::number(a)}));
    EXPECT_TRUE(trigger.contains(QStringLiteral("状态：本方案今日执行数已经完成")));
    EXPECT_EQ(host.redPlan, runState().CurrentPlanId);
    EXPECT_TRUE(runState().AutoMode);
    // Two plans with three articles each. The later turns of A add none, as its articles have been
    // posted already.
    EXPECT_EQ(rows(QStringLiteral("where postflag=1")).size(), 6);
}

TEST_F(SchedulerTest, StartTakesFromTheQuotaAndForgetsAFinishedTurn)
{
    const int id = insertPlan({.planColumns = {{"dayaction", 2}}});
    host.addPlan(QString::number(id), QStringLiteral("A"), true);
    // Starts and stops again without a tick in between, so what it leaves in the log comes from
    // startAuto alone. Each start takes one run from the quota of 2.
    const auto start = [this] {
        trigger.lines.clear();
        control.startAuto();
        control.stopByHand();
    };
    // The first run of the day: the list is collected, and its rows stay unposted because no tick
    // follows.
    start();
    EXPECT_TRUE(trigger.contains(QStringLiteral("执行：采集目录开始")));
    // A turn that ended is forgotten by the next Start: its rows wait for the first tick.
    runState().WaitingForNextPlan = true;
    runState().NextArticleDelay = 4;
    trigger.lines.clear();
    control.startAuto();
    EXPECT_FALSE(runState().WaitingForNextPlan);
    // The wait begins at the full delay and so counts as over, which lets the very next second
    // post an article instead of the fourth one after.
    EXPECT_EQ(runState().AutoWaitSeconds, 4) << "the first article at the next tick";
    EXPECT_FALSE(trigger.contains(QStringLiteral("执行：采集目录开始"))) << "rows are waiting";
    second();
    EXPECT_EQ(endpoint.count(Post), 1);
    control.stopByHand();

    // The third start of the day. The two before it used up the quota, so it is turned away before
    // any list is collected.
    start();
    EXPECT_TRUE(trigger.contains(QStringLiteral("\r\n状态：本方案今日执行数已经完成")));
    EXPECT_FALSE(trigger.contains(QStringLiteral("执行：采集目录开始")));
    now = now.addDays(1);
    runState().CurrentPlanId = QString::number(id);
    start();
    EXPECT_FALSE(trigger.contains(QStringLiteral("\r\n状态：本方案今日执行数已经完成")));
}

TEST_F(SchedulerTest, WithoutACheckedPlanAutomaticModeEnds)
{
    const int id = insertPlan({});
    host.addPlan(QString::number(id), QStringLiteral("A"), false);
    // A title with a plan name in it, as during a run, to see it go back to the bare program name
    // when no plan can be chosen.
    host.applicationTitle = QStringLiteral("A  -  Orvinta3");
    control.startAuto();
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_TRUE(runState().CurrentPlanId.isEmpty());
    EXPECT_EQ(host.windowCaption, QStringLiteral("Orvinta3 v3.3.5"));
    EXPECT_EQ(host.applicationTitle, QStringLiteral("Orvinta3"));

    // Every plan unchecked during the run: the next choice ends automatic mode.
    host.setPlanChecked(QString::number(id), true);
    control.startAuto();
    ASSERT_TRUE(runState().AutoMode);
    // Unchecking does not interrupt the plan that is running. It counts only at the next choice,
    // after the three articles have been posted.
    host.setPlanChecked(QString::number(id), false);
    seconds(30);
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_TRUE(trigger.contains(QStringLiteral("\r\n状态：运行已停止")));
    EXPECT_EQ(endpoint.count(Post), 3) << "the unchecked current plan finished its turn";
}

TEST_F(SchedulerTest, AStopDuringAStepLeavesNoStepToRunAndAutomaticModeOff)
{
    const int id = insertPlan({});
    host.addPlan(QString::number(id), QStringLiteral("A"), true);
    control.startAuto();
    // The list is collected within startAuto itself, before the first tick.
    ASSERT_EQ(rows().size(), 3);
    // The answer to the first post is held back, which keeps the step in its network wait. The
    // idle function below is called from inside that wait and can act while the step is running.
    endpoint.setAnswers(Post, {PublishingEndpoint::held(QStringLiteral("1"))});
    int queuedInside = 0;
    int refusedInside = 0;
    bool stopped = false;
    Installed idle(services().idle, std::function<void()>([&] {
                       if (stopped || endpoint.heldNow() == 0)
                           return;
                       // Set before anything else, because the calls below pump events and could
                       // lead back into this function; the stop must be pressed once only.
                       stopped = true;
                       control.stopByHand();
                       for (int i = 0; i < 3; ++i) {
                           queuedInside += control.timerTick() ? 1 : 0;
                           refusedInside += control.runByHand([this] { control.articleByHand(); }) ? 0 : 1;
                           QCoreApplication::processEvents();
                       }
                       // The answer comes after the stop, so the step ends as interrupted although
                       // its post got a reply.
                       endpoint.releaseHeld();
                   }));
    // Ends as soon as the stop was pressed; five seconds are the limit in case no post is ever
    // held.
    for (int i = 0; i < 5 && !stopped; ++i)
        second();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(queuedInside, 0);
    EXPECT_EQ(refusedInside, 3);
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_FALSE(control.stepPendingOrRunning());
    EXPECT_TRUE(trigger.contains(QStringLiteral("状态：正在停止工作")));
    EXPECT_TRUE(trigger.contains(QStringLiteral("状态：操作中断")));
    seconds(10);
    // Two collected rows are still waiting, so a step that slipped through would show as a second
    // post.
    EXPECT_EQ(endpoint.count(Post), 1) << "nothing ran after the stop";
    // One box for each refused click; the refused ticks show none.
    EXPECT_EQ(prompts.boxes.size(), 3);
}

TEST_F(SchedulerTest, TheManualButtonsRunOneStep)
{
    // With no plan in the tree the article button only logs a hint, and the list round below does
    // not begin to collect.
    control.articleByHand();
    EXPECT_TRUE(trigger.contains(QStringLiteral("\r\n提示：未选择方案")));
    control.listRoundByHand();
    EXPECT_FALSE(trigger.contains(QStringLiteral("执行：采集目录开始")));

    const int a = insertPlan({.gbk = true});
    const int b = insertPlan({.gbk = false});
    host.addPlan(QString::number(a), QStringLiteral("A"), true);
    host.addPlan(QString::number(b), QStringLiteral("B"), true);
    // Each round goes to the next checked plan.
    control.listRoundByHand();
    EXPECT_EQ(runState().CurrentPlanId, QString::number(a));
    control.listRoundByHand();
    EXPECT_EQ(runState().CurrentPlanId, QString::number(b));
    // Three rows from each of the two rounds; collecting posts nothing by itself.
    EXPECT_EQ(rows().size(), 6);
    // One article of the current plan, nothing more.
    control.articleByHand();
    // B is the current plan after the second round, so the post is the first of its titles, that
    // of article 3.
    EXPECT_EQ(postedTitles(), titles(false, 3).mid(0, 1));
    // A double click runs the row it names.
    const int rowOfA = firstPendingRow(a);
    // The row belongs to A while B is the current plan: the row id decides what is run, not the
    // plan whose turn it is.
    control.articleOfRow(QString::number(rowOfA));
    EXPECT_EQ(flags(rowOfA), QList<int>({0, 1, 1, 0}));
    EXPECT_EQ(endpoint.count(Post), 2);
    EXPECT_FALSE(runState().Working);
}
