// Whole list rounds against the loopback fixture site, on real databases, through a fake run host.
#include "engine/net/fetch.h"
#include "engine/platform/clock.h"
#include "engine/text/hash.h"
#include "listtestbase.h"
#include "run/hooks.h"
#include "run/runcontrol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Runs complete list rounds from a stored plan and rule to rows in the list table, and checks what
// the fixture site was asked, what was stored and what the log and the fake host show. A test
// inserts a plan with its rule, calls runRound, then compares the recorded requests with rows()
// and the coloured log lines. Callbacks put into services() reach into a running round: idle to
// watch, stop or break it, the clock and the restart hook to steer the restart. Log, run state and
// databases last for the whole test, so tests with several rounds clear or set again what the next
// check depends on.
class ListRoundTest : public ListTestBase
{
protected:
    // Points the pending-row query at the plan, as the window does when the plan is chosen.
    static void showPendingRows(int planId)
    {
        // The query filters on actionflag=0, so it shows rows that still wait. A round started
        // afterwards has an open query to refresh.
        DM->FQwork.setSql(
            QStringLiteral("select * from list where planid=:planid and actionflag=0 order by id"),
            {{QStringLiteral(":planid"), planId}});
        // ASSERT_TRUE leaves only this helper when it fails, so the calling test goes on after
        // recording the failure.
        ASSERT_TRUE(DM->FQwork.open());
    }
};

// Builds the closing line of a store for a given number of rows; countLine(0) is what a round with
// nothing but duplicates logs.
QString countLine(int count)
{
    return QStringLiteral("状态：采集列表结束，入库数量：") + QString::number(count);
}

} // namespace

// Follows one GBK page through a round: request, decoding, stored columns, window texts and
// cursor. The same plan then runs again to show that known articles are not stored twice.
TEST_F(ListRoundTest, AGbkListBecomesPendingRowsOnce)
{
    FixtureSite site;
    const int plan = insertListPlan(site.gbkListRule());
    ASSERT_GT(plan, 0);
    showPendingRows(plan);
    QList<bool> cursor;
    // Records each switch of the busy cursor in order, so a missing or doubled switch shows up in
    // the list compared below.
    Installed busy(services().busyCursor, [&](bool on) { cursor.append(on); });
    bool readOnlyWhileRunning = true;
    // The && makes a single idle call with a writable grid stick: once the flag is false, later
    // calls cannot set it back.
    Installed idle(services().idle,
                   [&] { readOnlyWhileRunning = readOnlyWhileRunning && host.gridReadOnly; });

    runRound(plan);
    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 10) << qPrintable(log.text(WorkView::Info));
    // The last item of the page comes first, so the article run starts from the bottom of the list.
    for (int n = 0; n < 10; ++n) {
        // Row 0 is article 10 and row 9 is article 1, because rows() is compared in stored order
        // and the page is stored from its end.
        const int i = 10 - n;
        const QVariantMap &row = stored[n];
        EXPECT_EQ(row["title"].toString(), FixtureSite::gbkTitle(i)) << "GBK decoded, blanks collapsed";
        EXPECT_EQ(row["link"].toString(), site.gbkLink(i));
        EXPECT_EQ(row["litpic"].toString(), QStringLiteral("/gbk/img/%1.jpg").arg(i))
            << "as the page wrote it";
        // The day is i % 28 + 1, padded to two digits: article 10 carries 2024-05-11 and article 1
        // carries 2024-05-02. The value comes back wrapped in the tags of the first extra field.
        EXPECT_EQ(
            row["paras"].toString(),
            QStringLiteral("<@附加信息1@>2024-05-%1<@/附加信息1@>").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        // The hashes are widened to 64 bits before the comparison, so a value of 2^31 or more
        // stays positive instead of turning negative.
        EXPECT_EQ(row["hashlink"].toLongLong(), qint64(StoredTextHash(site.gbkLink(i))));
        EXPECT_EQ(row["hashtitle"].toLongLong(), qint64(StoredTextHash(FixtureSite::gbkTitle(i))));
        EXPECT_EQ(row["planid"].toInt(), plan);
        EXPECT_EQ(row["listlink"].toString(), site.url(QStringLiteral("/gbk/新闻列表.html?类别=国内")));
        // The four state flags are checked through one sum. A new row has to start with them at 0,
        // as the pending query selects on actionflag=0.
        EXPECT_EQ(row["actionflag"].toInt() + row["postflag"].toInt() + row["chkflag"].toInt() +
                      row["errflag"].toInt(),
                  0);
        // The time is taken while the round runs, so its shape is checked and not its value.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                        .match(row["posttime"].toString())
                        .hasMatch())
            << qPrintable(row["posttime"].toString());
    }
    // The plan table holds one row here, so the query needs no condition. The row's cid is the
    // rule number of that plan.
    EXPECT_EQ(stored[0]["cid"].toInt(), baseValue(QStringLiteral("select rulecj from plan")).toInt());
    // The address's Chinese query went out in code page 936 (the site knows the page by those bytes only),
    // its path in UTF-8.
    ASSERT_EQ(site.requests().size(), 1);
    // Upper case makes the comparison independent of how the escapes spell their hex digits, and
    // turns /gbk/ into /GBK/ as well. The two encodings differ in length: 新 in the path takes
    // three UTF-8 bytes, E6 96 B0, while 类 in the query takes two, C0 E0.
    EXPECT_EQ(site.requests()[0].target.toUpper(),
              QStringLiteral("/GBK/%E6%96%B0%E9%97%BB%E5%88%97%E8%A1%A8.HTML?%C0%E0%B1%F0=%B9%FA%C4%DA"));

    EXPECT_EQ(lines(WorkView::Info, LogColour::Blue).last(), countLine(10));
    EXPECT_EQ(host.applicationTitle, QStringLiteral("列表方案  -  Orvinta3"));
    EXPECT_EQ(host.windowCaption, QStringLiteral("列表方案  -  Orvinta3 v3.3.5"));
    EXPECT_TRUE(host.tray.hint.startsWith(QStringLiteral("Orvinta3\r\n")));
    EXPECT_TRUE(host.tray.hint.endsWith(QStringLiteral("\r\n方案:列表方案")));
    EXPECT_EQ(host.tray.balloonText, QStringLiteral("当前方案:列表方案"));
    EXPECT_EQ(host.balloonsShown, 0);
    // One switch on and one switch off: the cursor is neither left busy nor toggled per item.
    EXPECT_EQ(cursor, QList<bool>({true, false}));
    EXPECT_TRUE(readOnlyWhileRunning);
    // The grid was locked during the round and has to be released at its end, or the user could no
    // longer edit it.
    EXPECT_FALSE(host.gridReadOnly);
    EXPECT_EQ(host.refreshes, 1) << "the grid shows the new rows";

    runRound(plan);
    EXPECT_EQ(rows().size(), 10);
    // The ten links are in the table by now, so the second round finds each one as a duplicate and
    // reports 0, though it still ends with the normal closing line.
    EXPECT_EQ(lines(WorkView::Info, LogColour::Blue).last(), countLine(0))
        << "a repeat round inserts nothing";
}

// Compares the links of a UTF-8 page with their absolute form. The rule also asks for a compressed
// page, which must show in the request header without changing the parsed result.
TEST_F(ListRoundTest, LinksInEveryFormResolveAgainstTheListPage)
{
    FixtureSite site;
    QVariantMap rule = site.utf8ListRule();
    rule.insert("Compresspage", 1);
    runRound(insertListPlan(rule));
    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 10) << qPrintable(log.text(WorkView::Info));
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(stored[n]["link"].toString(), site.utf8Link(10 - n));
        EXPECT_EQ(stored[n]["title"].toString(), FixtureSite::utf8Title(10 - n));
        // A null QString equals an empty one, so this accepts a NULL column as well as an empty
        // text.
        EXPECT_EQ(stored[n]["litpic"].toString(), QString());
        EXPECT_EQ(stored[n]["paras"].toString(), QString());
    }
    EXPECT_TRUE(site.requests()[0].acceptEncoding.contains(QStringLiteral("gzip")));
    EXPECT_TRUE(logged(QStringLiteral("列表网页源文件："))) << "the page was echoed";
}

// With two sections of three articles each, the round visits both section pages and stores six
// rows, each title combining the levels.
TEST_F(ListRoundTest, ATwoLevelListJoinsTheTitlesOfItsLevels)
{
    FixtureSite site({.articles = 3});
    runRound(insertListPlan(site.multiListRule()));
    const QList<QVariantMap> stored = rows();
    QStringList expectedLinks;
    QStringList expectedTitles;
    // Both levels run backwards: section 2 with articles 3, 2, 1 comes before section 1 with
    // articles 3, 2, 1.
    for (int k = 2; k >= 1; --k) {
        for (int i = 3; i >= 1; --i) {
            expectedLinks << site.multiLink(k, i);
            expectedTitles << FixtureSite::multiArticleTitle(k, i);
        }
    }
    EXPECT_EQ(column(stored, "link"), expectedLinks) << qPrintable(log.text(WorkView::Info));
    EXPECT_EQ(column(stored, "title"), expectedTitles);
    // Extra fields without a value still leave their empty tag pairs, three in this rule, so the
    // row keeps one place per field.
    EXPECT_EQ(column(stored, "paras")[0],
              QStringLiteral("<@附加信息1@><@/附加信息1@><@附加信息2@><@/附加信息2@>"
                             "<@附加信息3@><@/附加信息3@>"));
    const QList<FixtureSite::Request> sections = site.requestsTo(QStringLiteral("/multi/s/"));
    ASSERT_EQ(sections.size(), 2);
    // The section request names the list page as its referer, not the section itself.
    EXPECT_EQ(sections[0].referer, site.url(QStringLiteral("/multi/list.html")));
}

// A page carrying the configured signature is requested again. The repeats must end even when the
// signature never goes away, and the page is then parsed with what it holds.
TEST_F(ListRoundTest, AHijackedAnswerIsFetchedAgainInAtMostSixSeries)
{
    BaseSettings.Trojancode = FixtureSite::hijackSignature().toLower();
    runState().NetAttempts = 2;
    struct Case
    {
        const char *path;
        int fetches;
    };
    // The page that is always hijacked is given up after 6 requests, while the other one is
    // accepted after 3. Both still yield ten articles.
    for (const Case &c : {Case{"/hijack/always.html", 6}, Case{"/hijack/first.html", 3}}) {
        FixtureSite site;
        const QString path = QString::fromLatin1(c.path);
        // Mode 3 stores without a duplicate test, so rows left by the first case cannot lower the
        // count of the second.
        runRound(insertListPlan(site.utf8ListRule(path), {{"chkmode", 3}}));
        EXPECT_EQ(site.requests().size(), c.fetches) << c.path;
        EXPECT_TRUE(logged(countLine(10))) << c.path << ": then analysed as fetched";
    }
}

// Each round fetches the first line of the address list and moves it to the end. Five rounds over
// three lines show the wrap-around and the counter of the step line, which advances only when that
// line has its turn.
TEST_F(ListRoundTest, TheListAddressesRotateRoundByRound)
{
    FixtureSite site;
    const QString path = QStringLiteral("/utf8/list.html");
    QVariantMap rule = site.utf8ListRule();
    // The last field of the loop is its current value, so this line starts at 5. The text ends in
    // a line break, which must not turn into an empty fourth address.
    rule["Urllist"] =
        QString(site.url(path + QStringLiteral("?p=1")) + QStringLiteral("\r\n") +
                site.url(path + QStringLiteral("?p=<%s=loop,1,9,1,5%>")) + QStringLiteral("\r\n") +
                site.url(path + QStringLiteral("?p=3")) + QStringLiteral("\r\n"));
    const int plan = insertListPlan(rule, {{"chkmode", 3}});
    // Round by round: p=1, the step line at 5, p=3, then p=1 again and the step line at 6.
    const QString steps[] = {QStringLiteral("?p=1"), QStringLiteral("?p=5"), QStringLiteral("?p=3"),
                             QStringLiteral("?p=1"), QStringLiteral("?p=6")};
    // After each round the stored list starts with the line of the next round.
    const QString nextFirst[] = {QStringLiteral("?p=<"), QStringLiteral("?p=3"), QStringLiteral("?p=1"),
                                 QStringLiteral("?p=<"), QStringLiteral("?p=3")};
    for (int round = 0; round < 5; ++round) {
        // Clearing first makes request 0 the one of this round.
        site.clearRequests();
        runRound(plan);
        ASSERT_EQ(site.requests().size(), 1) << round;
        EXPECT_EQ(site.requests()[0].target, path + steps[round]) << round;
        // The rotated list is read back from the rule table, as the next round takes its address
        // from there.
        const QString stored = baseValue(QStringLiteral("select Urllist from rule_c")).toString();
        EXPECT_TRUE(stored.startsWith(site.url(path) + nextFirst[round])) << round << qPrintable(stored);
        // Two line breaks separate three lines; the one at the end of the original text is gone
        // after the first round.
        EXPECT_EQ(stored.count(QStringLiteral("\r\n")), 2) << "three lines, no empty one";
    }
    // The step line's counter went on in the stored rule: 5 and 6 were taken, 7 is next.
    EXPECT_TRUE(baseValue(QStringLiteral("select Urllist from rule_c"))
                    .toString()
                    .contains(QStringLiteral("?p=<%s=loop,1,9,1,7%>")));
}

// Pins the moment at which the address list is rotated: after the page has been dealt with,
// whether or not it gave any articles.
TEST_F(ListRoundTest, TheListMovesOnWhenTheRoundEndsAlsoWhenItsPageGaveNothing)
{
    FixtureSite site;
    QVariantMap rule = site.utf8ListRule();
    const QString urllist = site.url(QStringLiteral("/empty.html")) + QStringLiteral("\r\n") +
                            site.url(QStringLiteral("/utf8/list.html"));
    rule["Urllist"] = urllist;
    const int plan = insertListPlan(rule);
    const QString stored = QStringLiteral("select Urllist from rule_c");
    // What a crash while the page is fetched would leave: the list as it was, so that page comes again.
    QStringList storedWhileFetching;
    // Reads the stored list at each idle call, which gives a view of the database from inside the
    // round.
    services().idle = [&] { storedWhileFetching.append(baseValue(stored).toString()); };
    runRound(plan);
    ASSERT_FALSE(storedWhileFetching.isEmpty());
    // The first sample counts, as it is taken before the round has finished; later ones may
    // already see the rotated list.
    EXPECT_EQ(storedWhileFetching.first(), urllist);
    EXPECT_EQ(runState().FailedListFetches, 1);
    EXPECT_TRUE(baseValue(stored).toString().startsWith(site.url(QStringLiteral("/utf8/list.html"))))
        << "a page that gave nothing still moves the list on";
    // The callback is removed before the second round, which needs no samples.
    services().idle = nullptr;
    runRound(plan);
    EXPECT_EQ(site.requests().last().path, QStringLiteral("/utf8/list.html"));
    // After two rounds over two lines the list is back in its first order.
    EXPECT_TRUE(baseValue(stored).toString().startsWith(site.url(QStringLiteral("/empty.html"))));
}

// Two automatic rounds over an empty page show when the failure count takes effect: the first
// round raises it, the next one looks at it before fetching.
TEST_F(ListRoundTest, AnEmptyListPageCountsTowardsTheRestart)
{
    FixtureSite site;
    int asked = 0;
    Installed hook(requestRestartHook(), [&] {
        ++asked;
        return true;
    });
    // With a limit of 1 a single failed page is enough, yet the round in which it fails runs to
    // its end.
    iniOptions().RestartAfterErrors = 1;
    runState().AutoMode = true;
    const int plan = insertListPlan(site.utf8ListRule(QStringLiteral("/empty.html")));
    runRound(plan, true);
    EXPECT_TRUE(logged(QStringLiteral("状态：未获得列表内容")));
    EXPECT_TRUE(logged(QStringLiteral("错误：未采集到列表网页源文件！")));
    EXPECT_EQ(runState().FailedListFetches, 1);
    // The count was 0 when this round began, so the restart hook was not called.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(host.closeRequests, 0);

    site.clearRequests();
    runRound(plan, true);
    // Now the count of 1 meets the limit of 1. The hook answers true, the host is asked to close,
    // and the round returns without a request.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(host.closeRequests, 1) << "the window closes through its normal close";
    EXPECT_TRUE(site.requests().isEmpty()) << "the round returns at once";
    // The round must leave this connection open, because the normal close of the window still
    // follows.
    EXPECT_TRUE(DM->FConnbase().isOpen()) << "the settings connection goes with the window";
}

// Checks the conditions of a restart one against another: automatic mode, a connected hook that
// agrees, and either enough failed pages or enough hours. The clock is a variable, so long running
// times cost no waiting.
TEST_F(ListRoundTest, TheRestartIsCountedOnTheMonotonicClock)
{
    FixtureSite site;
    const int plan = insertListPlan(site.utf8ListRule(), {{"chkmode", 3}});
    constexpr qint64 hour = 3600000;
    qint64 now = 0;
    Installed clock(services().monotonicClock, [&] { return now; });
    // The program starts at tick 5000 and not at 0, so code that took the clock value itself for
    // the running time would be off by five seconds.
    Installed start(ProgramStartTick(), qint64(5000));
    struct Case
    {
        const char *name;
        int accerr;
        int reboot;
        int failed;
        qint64 upMs;
        bool autoMode;
        int hookAnswer; // -1 no hook
        bool restarts;
    };
    // The limits work only when above 0. For one hour the boundary is tried at 3,600,001 ms, which
    // restarts, and at 3,599,000 ms, which does not. Fifty days and two hours are 1202 hours, over
    // the limit of 1201, or 4,327,200,000 ms. That is more than 2^32, so a 32-bit millisecond
    // counter would have wrapped and shown about nine hours.
    const Case cases[] = {
        {"1000 hours, one hour up", 0, 1000, 0, hour, true, 1, false},
        {"one hour, just over", 0, 1, 0, hour + 1, true, 1, true},
        {"one hour, not yet", 0, 1, 0, hour - 1000, true, 1, false},
        {"hours off", 0, 0, 0, 10000 * hour, true, 1, false},
        {"hours negative", 0, -3, 0, 10000 * hour, true, 1, false},
        {"fifty days up", 0, 1201, 0, 50 * 24 * hour + 2 * hour, true, 1, true},
        {"failures reached", 2, 0, 2, 0, true, 1, true},
        {"failures not yet", 2, 0, 1, 0, true, 1, false},
        {"failures off", 0, 0, 5, 0, true, 1, false},
        {"failures negative", -1, 0, 5, 0, true, 1, false},
        {"by hand", 2, 0, 2, 0, false, 1, false},
        {"hook not connected", 2, 0, 2, 0, true, -1, false},
        {"hook refuses", 2, 0, 2, 0, true, 0, false},
    };
    for (const Case &c : cases) {
        iniOptions().RestartAfterErrors = c.accerr;
        iniOptions().RestartAfterHours = c.reboot;
        runState().FailedListFetches = c.failed;
        runState().AutoMode = c.autoMode;
        now = 5000 + c.upMs;
        // An empty hook stands for -1. Both branches name the hook type, as the conditional
        // operator needs one common type for an empty hook and a lambda.
        Installed hook(requestRestartHook(), c.hookAnswer < 0
                                                 ? RequestRestartHook()
                                                 : RequestRestartHook([&c] { return c.hookAnswer == 1; }));
        // The counter and the request list add up over rounds, so both go back to nothing for each
        // case.
        host.closeRequests = 0;
        site.clearRequests();
        runRound(plan, c.autoMode);
        EXPECT_EQ(host.closeRequests, c.restarts ? 1 : 0) << c.name;
        // The two outcomes exclude each other: a restart sends no request, and a round without one
        // has to fetch its page.
        EXPECT_EQ(site.requests().isEmpty(), c.restarts) << c.name << ": a round without restart runs";
    }
}

// Sets the stop flag from the idle callback at two points of a round and checks what is kept: no
// failed page is counted during the fetch, and rows already inserted survive during the store.
TEST_F(ListRoundTest, AStopEndsTheRoundDuringTheFetchAndDuringTheStore)
{
    {
        FixtureSite site;
        Installed idle(services().idle, [&] {
            // Waits until the site has seen the request, so the stop falls inside the fetch and
            // not before it.
            if (!site.requestsTo(QStringLiteral("/stall.html")).isEmpty())
                runState().StopRequested = true;
        });
        runRound(insertListPlan(site.utf8ListRule(QStringLiteral("/stall.html"))));
        // A stop during the fetch is logged in blue, the one during the store below in black; the
        // colour tells which step ended.
        EXPECT_TRUE(lines(WorkView::Info, LogColour::Blue).contains(QStringLiteral("状态：操作停止")))
            << qPrintable(log.text(WorkView::Info));
        EXPECT_EQ(runState().FailedListFetches, 0) << "a stopped fetch is no failed page";
        EXPECT_FALSE(host.gridReadOnly);
    }
    // The next callback searches the log for the start of the store, so lines of the first round
    // must not be there.
    log.lines.clear();
    {
        FixtureSite site({.articles = 30});
        int idleInStore = 0;
        Installed idle(services().idle, [&] {
            // The counter stands behind &&, so idle calls before the store do not count. The fifth
            // one within the store sets the stop.
            if (logged(QStringLiteral("执行：开始更新采集列表")) && ++idleInStore == 5)
                runState().StopRequested = true;
        });
        runRound(insertListPlan(site.utf8ListRule()));
        const int stored = int(rows().size());
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, 30);
        EXPECT_TRUE(lines(WorkView::Info, LogColour::Black).contains(QStringLiteral("状态：操作停止")));
        // The closing line has to name the number of rows really in the table, not the 30 found on
        // the page.
        EXPECT_TRUE(logged(countLine(stored))) << "the rows before the stop are committed";
    }
}

// Throws out of the idle callback while the items are being analysed. The round has to catch it,
// report it in red and undo its busy state, since nothing after the throw runs by itself.
TEST_F(ListRoundTest, AnExceptionInTheRoundIsReportedAndStopsTheRun)
{
    FixtureSite site;
    Installed idle(services().idle, [&] {
        if (logged(QStringLiteral("执行：分析列表项")))
            throw std::runtime_error("broken in the middle");
    });
    QList<bool> cursor;
    Installed busy(services().busyCursor, [&](bool on) { cursor.append(on); });
    runRound(insertListPlan(site.utf8ListRule()));
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Red).contains(QStringLiteral("错误：broken in the middle")));
    // The stop flag is set as well, so the failure ends the run and not just this round.
    EXPECT_TRUE(runState().StopRequested);
    EXPECT_FALSE(runState().Working);
    EXPECT_FALSE(host.gridReadOnly);
    EXPECT_FALSE(cursor.last());
    // The throw comes before the store, so no row may have been written.
    EXPECT_TRUE(rows().isEmpty());
}

// Changes the current plan at each idle call. The rows must still carry the number of the plan
// given to runRound, which means the round may not read the current plan again halfway.
TEST_F(ListRoundTest, TheRoundKeepsThePlanItStartedWith)
{
    FixtureSite site;
    // selfchk limits the duplicate test to the rows of the plan itself.
    const int first = insertListPlan(site.utf8ListRule(), {{"selfchk", 1}});
    const int other = insertListPlan(site.gbkListRule(), {{"name", QStringLiteral("另一个方案")}});
    // A click in the plan tree while the round runs changes the current plan.
    Installed idle(services().idle, [&] { runState().CurrentPlanId = QString::number(other); });
    runRound(first);
    EXPECT_EQ(rows(QStringLiteral("where planid=%1").arg(first)).size(), 10);
    EXPECT_TRUE(rows(QStringLiteral("where planid=%1").arg(other)).isEmpty());
}

// Two rounds over an empty page isolate the housekeeping: no article is added, so each change in
// the counts comes from the purge or the reset.
TEST_F(ListRoundTest, PurgeAndResetTouchOnlyThePlansRows)
{
    FixtureSite site;
    const int plan = insertListPlan(site.utf8ListRule(QStringLiteral("/empty.html")),
                                    {{"configs", QStringLiteral(R"({"nosaveclist":1,"autorepost":1})")}});
    const int other = plan + 100;
    // The plan gets one published row, one failed row and one that is neither. The other number
    // gets a published and a failed row, which would vanish or change if a statement forgot its
    // plan condition.
    const struct
    {
        int planid;
        int postflag;
        int errflag;
    } seeded[] = {{plan, 1, 0}, {plan, 0, 5}, {plan, 0, 0}, {other, 1, 0}, {other, 0, 5}};
    for (const auto &s : seeded) {
        // The seeds start with actionflag 1, so a row found at 0 later was put back by the round.
        ASSERT_GT(insertTestRow(DM->FconnData(), QStringLiteral("list"),
                                {{"planid", s.planid},
                                 {"postflag", s.postflag},
                                 {"errflag", s.errflag},
                                 {"actionflag", 1},
                                 {"link", QStringLiteral("seed")}}),
                  0);
    }
    runRound(plan, false);
    // Three rows were seeded, and the purge takes the published one even in a round by hand.
    EXPECT_EQ(rows(QStringLiteral("where planid=%1").arg(plan)).size(), 2)
        << "published rows of the plan deleted";
    EXPECT_EQ(rows(QStringLiteral("where errflag>0 and planid=%1").arg(plan)).size(), 1)
        << "a round by hand resets nothing";
    runRound(plan, true);
    EXPECT_TRUE(rows(QStringLiteral("where errflag>0 and planid=%1").arg(plan)).isEmpty());
    // The condition names no plan on purpose: one row in the whole table proves that neither the
    // plan's third row nor the other plan's failed row was reset.
    EXPECT_EQ(rows(QStringLiteral("where actionflag=0")).size(), 1) << "the failed row is pending again";
    EXPECT_EQ(rows(QStringLiteral("where planid=%1").arg(other)).size(), 2) << "another plan's rows stay";
}

// Breaks the data database in two ways before a round. The error of the database must reach the
// log in purple, and the closing line with a row count must not appear, as nothing was stored.
TEST_F(ListRoundTest, ADatabaseThatCannotTakeTheRowsLosesNothingAndReportsIt)
{
    FixtureSite site;
    const int plan = insertListPlan(site.utf8ListRule());
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        const char *message;
    };
    // The order matters: the second case drops the table for good, so the read-only case has to
    // come first.
    const Case cases[] = {
        {"read-only",
         [] {
             // The false fetches the connection without opening it. Connect options take effect at
             // opening, hence the close before and the open after.
             QSqlDatabase db = QSqlDatabase::database(DM->dataConnectionName(), false);
             db.close();
             db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
             ASSERT_TRUE(db.open());
         },
         "readonly"},
        {"no table list",
         [] {
             // The connection is still read-only from the case before, and dropping a table needs
             // a writable one.
             ASSERT_TRUE(DM->ConnectDataDb());
             ASSERT_TRUE(QSqlQuery(DM->FconnData()).exec(QStringLiteral("drop table list")));
         },
         "no such table"},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        c.spoil();
        runRound(plan);
        EXPECT_TRUE(lines(WorkView::Info, LogColour::Purple).join(u'\n').contains(QLatin1String(c.message)))
            << c.name << qPrintable(log.text(WorkView::Info));
        EXPECT_FALSE(logged(QStringLiteral("入库数量"))) << c.name;
        // This line shows that the round got as far as the store and failed there, not at an
        // earlier step.
        EXPECT_TRUE(logged(QStringLiteral("执行：开始更新采集列表")))
            << c.name << ": the round itself went on";
    }
}

// A second process holds the write lock while the round tries to store 20 items. The first refusal
// has to end the store, otherwise each item would wait for the lock again.
TEST_F(ListRoundTest, ADatabaseLockedByAnotherProcessEndsTheStoreAtOnce)
{
    FixtureSite site({.articles = 20});
    const int plan = insertListPlan(site.utf8ListRule());
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With isolation_level=None Python opens no transaction of its own, so "begin immediate" takes
    // the write lock at that point. The script prints a word once it holds the lock, then blocks
    // on its input until the test closes the channel.
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3,sys\n"
                                 "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                 "c.execute('begin immediate')\n"
                                 "c.execute('insert into list(link) values(\\'held\\')')\n"
                                 "print('held',flush=True)\n"
                                 "sys.stdin.read()\n"),
                  folder.dataDb()});
    // Without this wait the round could store its rows before the lock is taken.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "the other process holds the database";
    QElapsedTimer clock;
    clock.start();
    runRound(plan);
    // The time is read before the helper is told to leave, so its exit is not counted.
    const qint64 took = clock.elapsed();
    // Closing the channel ends the read in the script. It exits without a commit, so its own row
    // is rolled back and the table can be expected empty below.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Purple).join(u'\n').contains(QStringLiteral("locked")))
        << qPrintable(log.text(WorkView::Info));
    EXPECT_FALSE(logged(QStringLiteral("入库数量")));
    // The bound is 60,000 ms, 20 items at 3000 ms each; a store that waited for each item would
    // reach it.
    EXPECT_LT(took, 20 * 3000) << "one busy wait, not one per item";
    EXPECT_TRUE(rows().isEmpty());
}

// Makes the commit fail after inserts that succeeded one by one. The round must look at the result
// of the commit before it reports a count.
TEST_F(ListRoundTest, AFailedCommitIsAFailure)
{
    FixtureSite site;
    const int plan = insertListPlan(site.utf8ListRule());
    // A constraint checked only at the commit: every insert passes, the commit does not.
    QSqlDatabase db = DM->FconnData();
    for (const char *sql :
         {"pragma foreign_keys=on", "create table parent(id integer primary key)",
          "create table child(p integer references parent(id) deferrable initially deferred)",
          "create trigger guard after insert on list begin insert into child values(1); end"})
        ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(sql))) << sql;
    runRound(plan);
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Purple).join(u'\n').contains(QStringLiteral("FOREIGN KEY")))
        << qPrintable(log.text(WorkView::Info));
    EXPECT_FALSE(logged(QStringLiteral("入库数量")));
    QSqlQuery(db).exec(QStringLiteral("pragma foreign_keys=off"));
    // Rows of the failed commit must not remain visible on this same connection either.
    EXPECT_TRUE(rows().isEmpty());
}

// updatesoft switches automatic mode off during the check and restores it afterwards. The test
// clicks stop in between, when restoring the mode would undo the user's click.
TEST_F(ListRoundTest, UpdatesoftKeepsAStopClickedDuringTheCheck)
{
    struct StoppingControl : RunControl
    {
        void stopAuto() override
        {
            runState().StopRequested = true;
            runState().AutoMode = false;
        }
    } control;
    // The cast gives the pointer the base type, as the address of a local struct has the derived
    // type.
    Installed installed(services().runControl, static_cast<RunControl *>(&control));
    bool clickStop = false;
    QString extra;
    Installed hook(checkForUpdateHook(), [&](int mode, const QString &argument, const QString &word) {
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(word, QStringLiteral("ov3base"));
        EXPECT_FALSE(runState().AutoMode) << "automatic mode is off during the check";
        extra = argument;
        // The flag is cleared before the click, so a stop seen afterwards can only be the one made
        // during the check.
        runState().StopRequested = false; // the check's fetch clears it
        if (clickStop)
            runControl().stopByHand();
        return true;
    });

    runState().AutoMode = true;
    updatesoft(true);
    EXPECT_EQ(extra, QStringLiteral("/auto"));
    // Nothing was clicked in this first call, so the mode returns to what it was; the second call
    // below starts from it.
    EXPECT_TRUE(runState().AutoMode) << "without a stop the mode comes back";

    clickStop = true;
    updatesoft(true);
    EXPECT_FALSE(runState().AutoMode) << "the stop is not undone";
    EXPECT_TRUE(runState().StopRequested);
    EXPECT_TRUE(logged(QStringLiteral("状态：操作停止")));

    // A marker the hook would overwrite: if it is still there, the check was not started.
    extra = QStringLiteral("unchanged");
    BaseSettings.autoupdate = false;
    updatesoft(false);
    EXPECT_EQ(extra, QStringLiteral("unchanged")) << "switched off in the settings";
}

TEST_F(ListRoundTest, TheRulesCookiesStayWithTheRulesSite)
{
    FixtureSite site({.articles = 2});
    QVariantMap rule = site.multiListRule(QStringLiteral("/multi/mixed.html"), true);
    // The rule holds a cookie of the name the other host sets as well.
    rule.insert("lgcookies", QStringLiteral("login=rulesecret123;from_name=mine;"));
    runRound(insertListPlan(rule));
    // The list page, section 1, section 2 under the other name, section 1 again.
    const QList<FixtureSite::Request> seen = site.requests();
    ASSERT_EQ(seen.size(), 4) << qPrintable(log.text(WorkView::Info));
    EXPECT_EQ(seen[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(seen[0].cookie, QStringLiteral("login=rulesecret123; from_name=mine"));
    // from_ip was not in the rule; it came with the answer to the list page and joins the rule's
    // two cookies.
    EXPECT_EQ(seen[1].cookie, QStringLiteral("login=rulesecret123; from_name=mine; from_ip=127.0.0.1"))
        << "the site's own answers update the rule's cookies";
    EXPECT_EQ(seen[2].host, QStringLiteral("localhost"));
    EXPECT_EQ(seen[2].cookie, QString()) << "another host gets none of the rule's cookies";
    // Section 1 is asked again after the other host has answered. A cookie jar shared by both
    // hosts would show a changed from_name here.
    EXPECT_EQ(seen[3].cookie, QStringLiteral("login=rulesecret123; from_name=mine; from_ip=127.0.0.1"))
        << "the other host's cookie neither slipped into the rule nor replaced the rule's own";
    // Two sections of two articles give 4 rows; the repeated section adds none.
    EXPECT_EQ(rows().size(), 4) << "section 1 twice stores its articles once";

    // Attachments follow the same rule.
    QTemporaryDir dir;
    // For attachments the list address in the job says which site the cookies belong to.
    TRDataFile job;
    job.datacj.Urllist = site.url(QStringLiteral("/multi/mixed.html"));
    job.datacj.lgcookies = QStringLiteral("login=rulesecret123;");
    site.clearRequests();
    for (const QString &url :
         {site.url(QStringLiteral("/files/a.jpg")), site.otherHostUrl(QStringLiteral("/files/b.jpg"))}) {
        QString written;
        DownloadAttachment(job, {.url = url, .folder = dir.path(), .name = QStringLiteral("f")}, written);
    }
    ASSERT_EQ(site.requests().size(), 2);
    EXPECT_TRUE(site.requests()[0].cookie.contains(QStringLiteral("login=rulesecret123")));
    EXPECT_EQ(site.requests()[1].cookie, QString());
}

// Covers list addresses whose text does not name a host directly. The site of the cookies has to
// come from the expanded address, and without any host no request may carry them.
TEST_F(ListRoundTest, ARuleWhoseAddressesNameNoHostAsWrittenKeepsItsCookiesToItsSite)
{
    FixtureSite site({.articles = 2});
    QTemporaryDir dir;
    // A local list page whose sections are on the web.
    const QString localList = dir.filePath(QStringLiteral("list.html"));
    writeTestFile(localList, QStringLiteral("<p class=\"sec\"><a href=\"%1\">一</a></p>\r\n"
                                            "<p class=\"sec\"><a href=\"%2\">二</a></p>")
                                 .arg(site.url(QStringLiteral("/multi/s/1.html")),
                                      site.otherHostUrl(QStringLiteral("/multi/s/2.html")))
                                 .toUtf8());
    const struct
    {
        const char *name;
        QString urllist;
        bool ownHostGetsThem; // 127.0.0.1, the host the list address names once expanded
    } cases[] = {
        {"a value template in the host",
         QStringLiteral("http://127.0.0.<%s=loop,1,1,1,1%>:%1/multi/mixed.html").arg(site.port()), true},
        {"a local list file and no login address", localList, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearRequests();
        QVariantMap rule = site.multiListRule(QStringLiteral("/multi/mixed.html"), true);
        rule["Urllist"] = c.urllist;
        rule.insert("lgcookies", QStringLiteral("login=rulesecret123;"));
        runRound(insertListPlan(rule));
        const QList<FixtureSite::Request> seen = site.requests();
        int otherHost = 0;
        for (const FixtureSite::Request &request : seen) {
            const bool own = request.host == QLatin1String("127.0.0.1");
            otherHost += own ? 0 : 1;
            // Compares two truth values, so a cookie missing where it belongs fails just like one
            // sent where it does not.
            EXPECT_EQ(request.cookie.contains(QStringLiteral("login=rulesecret123")),
                      own && c.ownHostGetsThem)
                << qPrintable(request.host + request.path);
        }
        // Exactly one request to the other host proves that the check above was really tried
        // there.
        EXPECT_EQ(otherHost, 1) << qPrintable(log.text(WorkView::Info));
        EXPECT_GE(seen.size(), 2);
    }
}

// Stores a web page whose links include local files. Those are refused with a red line each, while
// odd but resolvable links are kept.
TEST_F(ListRoundTest, LocalLinksOfAWebListAreNeverStored)
{
    FixtureSite site;
    runRound(insertListPlan(site.utf8ListRule(QStringLiteral("/local/list.html"))));
    QStringList links = column(rows(), "link");
    links.sort();
    // Text such as javascript:x is taken as a name relative to the page's folder, and the blank in
    // "bro ken" stays as written.
    QStringList expected = {QStringLiteral("http://other/x"), site.url(QStringLiteral("/local/javascript:x")),
                            site.url(QStringLiteral("/local/a/bro ken")),
                            site.otherHostUrl(QStringLiteral("/utf8/a/1.html"))};
    // Both lists are sorted, as this test is about which links are stored and not about their
    // order.
    expected.sort();
    EXPECT_EQ(links, expected);
    const QStringList refused = lines(WorkView::Info, LogColour::Red)
                                    .filter(QStringLiteral("错误：网页中的本地文件地址不允许读取："));
    // Two refusals are logged, one per local link, so a dropped link does not vanish silently.
    EXPECT_EQ(refused.size(), 2) << qPrintable(refused.join(u'\n'));
}

// Sends the list request through a redirect to the other host. The cookies must be dropped on the
// way there and be back, unchanged, for the next request to the rule's own site.
TEST_F(ListRoundTest, ARedirectThatLeavesTheSiteDropsTheCookies)
{
    FixtureSite site({.articles = 2});
    // The list address sends the request on to the other host, which sets a cookie of the rule's name.
    QVariantMap rule = site.multiListRule(QStringLiteral("/multi/list.html"), true);
    // The target is percent-encoded because it travels as a value inside the query of another
    // address.
    rule["Urllist"] = site.url(
        QStringLiteral("/redirect?to=") +
        QString::fromLatin1(QUrl::toPercentEncoding(site.otherHostUrl(QStringLiteral("/multi/list.html")))));
    rule.insert("lgcookies", QStringLiteral("login=rulesecret123;from_name=mine;"));
    runRound(insertListPlan(rule));
    const QList<FixtureSite::Request> seen = site.requests();
    ASSERT_EQ(seen.size(), 4) << qPrintable(log.text(WorkView::Info));
    EXPECT_EQ(seen[0].cookie, QStringLiteral("login=rulesecret123; from_name=mine"));
    EXPECT_EQ(seen[1].host, QStringLiteral("localhost"));
    EXPECT_EQ(seen[1].cookie, QString()) << "the redirect to another host dropped the cookies";
    EXPECT_EQ(seen[2].host, QStringLiteral("127.0.0.1"));
    // The only earlier answer from the rule's own host was the redirect itself, so from_ip shows
    // that cookies set by a redirect are kept too.
    EXPECT_EQ(seen[2].cookie, QStringLiteral("login=rulesecret123; from_name=mine; from_ip=127.0.0.1"))
        << "the other host's cookie of the same name did not replace the rule's";
}
