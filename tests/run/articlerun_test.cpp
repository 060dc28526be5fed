// The article run against the fixture site and a loopback publishing endpoint, on real SQLite files.
#include "articletestbase.h"

#include "engine/data/tdm.h"
#include "run/hooks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrl>

#include <new>
#include <stdexcept>

namespace {

using Answer = PublishingEndpoint::Answer;
// These paths key the endpoint's canned answers and its recorded requests. Post receives the
// article, Check is asked for duplicates and Reply receives the replies, so each stage can be
// counted or made to fail on its own.
const QString Post = QStringLiteral("/post");
const QString Reply = QStringLiteral("/reply");
const QString Check = QStringLiteral("/check");

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // Listening on port 0 lets the system pick a free port. The number has to be read before
    // close(), because serverPort() is 0 once the server no longer listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Adds to the shared fixture what the article tests compare: which article a row holds, the posted
// fields, the files left on disk, and a stop tied to a log line.
class ArticleRunTest : public ArticleTestBase
{
protected:
    // The article that row id (of the first list) holds: the list round stores the last item first.
    static int articleOfRow(int rowId, int articles = 3) { return articles + 1 - rowId; }

    // Title and author must be equal, while the body is matched against a pattern. The posted body
    // is streamed on failure, since a failed match alone would not show what differed.
    void expectPosted(const PublishingEndpoint::Request &post, bool gbk, int i)
    {
        EXPECT_EQ(post.value("title"), FixtureSite::pipelineTitle(gbk, 1, i));
        EXPECT_TRUE(
            QRegularExpression(pipelineContentPattern(gbk, 1, i)).match(post.value("content")).hasMatch())
            << post.value("content").toStdString();
        EXPECT_EQ(post.value("author"), FixtureSite::pipelineAuthor(gbk, 1, i));
    }
    // Looks only at the folder that planWithRows fills in when a plan names none. Files of a plan
    // with its own downloadFolder are therefore not counted here.
    QStringList downloadedFiles() const
    {
        return QDir(downloads.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // Turns the failure line of the stage into a stop: the stop lands exactly there.
    TriggeringLogSink &stopAt(WorkView view, const QString &text)
    {
        // The sink compares the whole line for equality, so text must include any trailing "\r\n".
        // The action is moved out before it is called, so one call of stopAt gives one stop and
        // has to be repeated for the next.
        trigger.triggerView = view;
        trigger.triggerText = text;
        trigger.what = [] { runState().StopRequested = true; };
        return trigger;
    }
};

} // namespace

// Runs two plans one after the other against the same endpoint and download folder. Requests and
// files add up, so the expected totals are 3 after the GBK plan and 6 after the UTF-8 plan.
TEST_F(ArticleRunTest, EveryPendingRowIsPublishedOnceThenThePlansTurnEnds)
{
    for (const bool gbk : {true, false}) {
        SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
        const int plan = planWithRows({.gbk = gbk});
        // The rows of one list round have consecutive ids, which is why first + n addresses the
        // row of the n-th run below.
        const int first = firstPendingRow(plan);
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(article()) << n;
        const QList<PublishingEndpoint::Request> posts = endpoint.requests(Post);
        ASSERT_EQ(posts.size(), gbk ? 3 : 6);
        for (int n = 0; n < 3; ++n) {
            const int rowId = first + n;
            // Only the last three requests belong to this plan: in the second pass size is 6, so n
            // = 0 reads index 3. Rows run in id order but hold the articles backwards;
            // articleOfRow(1) is 3 + 1 - 1 = 3, so article 3 is posted first.
            expectPosted(posts[posts.size() - 3 + n], gbk, articleOfRow(n + 1));
            EXPECT_EQ(flags(rowId), QList<int>({0, 1, 1, 0}));
            EXPECT_FALSE(row(rowId).value("posttime").toString().isEmpty());
        }
        EXPECT_EQ(downloadedFiles().size(), gbk ? 3 : 6) << "a published article keeps its picture";
        EXPECT_EQ(endpoint.requests(Check).size(), gbk ? 3 : 6);

        // No row left: the plan's turn is over.
        trigger.lines.clear();
        // Finding no row counts as success: the run returns true and signals the end of the turn
        // through WaitingForNextPlan instead.
        EXPECT_TRUE(article());
        EXPECT_TRUE(runState().WaitingForNextPlan);
        EXPECT_TRUE(trigger.contains(QStringLiteral("状态：没有待处理的文章")));
        EXPECT_EQ(endpoint.count(Post), gbk ? 3 : 6);
        // Cleared by hand so that the second pass cannot meet its own check with the value the
        // first pass left behind.
        runState().WaitingForNextPlan = false;
    }
    // Two plans of three articles each give at least 6 refreshes; further ones are allowed.
    EXPECT_GE(host.refreshes, 6) << "the grid is read again after every article";
}

// Follows a login written into the list address through three places: it must be absent from the
// stored row, present as a header when the article's page is fetched, and absent again from the
// posted fields.
TEST_F(ArticleRunTest, AListBehindALoginKeepsItOutOfTheRowAndTheArticle)
{
    const QString list = site.pipelineListUrl(true, 1);
    const QString withLogin =
        QString(list).replace(QStringLiteral("http://"), QStringLiteral("http://me:secret@"));
    // Each <@name@>…<@/name@> pair becomes a posted field of that name, which is how the list
    // address, the link and the true address can be read back one by one from the request below.
    const QString addresses =
        QStringLiteral("<@author@><[作者]><@/author@><@list@><[列表网址]><@/list@>"
                       "<@link@><[列表文章网址]><@/link@><@true@><[文章真实网址]><@/true@>");
    const int plan = planWithRows(
        {.postColumns = {{"paralistvalue", addresses}}, .ruleColumns = {{"Urllist", withLogin}}});
    const int rowId = firstPendingRow(plan);
    // firstPendingRow gives 0 when no row was stored. row(0) would then be an empty map and the
    // check for "secret" would pass without testing a link.
    ASSERT_GT(rowId, 0);
    const QString link = row(rowId).value("link").toString();
    EXPECT_FALSE(link.contains(QStringLiteral("secret"))) << link.toStdString();

    ASSERT_TRUE(article());
    // HTTP Basic authentication sends the base64 form of user:password, so the expected header is
    // built from the same pair that was put into the list address.
    const QString basic = QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("me:secret").toBase64());
    const QString firstPage = QUrl(link).path();
    bool fetchedWithLogin = false;
    // The value is assigned for each matching request, not accumulated, so the last fetch of this
    // path decides. If the path was not requested at all, the flag stays false and the test fails.
    for (const FixtureSite::Request &request : site.requests())
        if (request.path == firstPage)
            fetchedWithLogin = request.authorization == basic;
    EXPECT_TRUE(fetchedWithLogin) << "the article's page gets the list page's login back";
    const QList<PublishingEndpoint::Request> posts = endpoint.requests(Post);
    ASSERT_EQ(posts.size(), 1);
    // Compared with the address as it was before the login was inserted, so a posted user name or
    // password would show up as a difference.
    EXPECT_EQ(posts.front().value("list"), list);
    EXPECT_EQ(posts.front().value("link"), link);
    EXPECT_EQ(posts.front().value("true"), link);
}

TEST_F(ArticleRunTest, ARowAndItsPlanAreTheRunsOwn)
{
    const int plan = planWithRows();
    const int other = planWithRows({.gbk = false});
    // A double click names the row; the plan in work becomes the row's plan.
    const int otherRow = firstPendingRow(other);
    // planWithRows leaves the plan it made last as the current one, here other. It is set back to
    // plan so that the row given by id really belongs to a different plan.
    runState().CurrentPlanId = QString::number(plan);
    ASSERT_TRUE(article(QString::number(otherRow)));
    EXPECT_EQ(runState().CurrentPlanId, QString::number(other));
    EXPECT_EQ(flags(otherRow), QList<int>({0, 1, 1, 0}));
    // Without an id the run takes the current plan's first pending row from the table, whatever the grid
    // holds, and never one of another plan.
    runState().CurrentPlanId = QString::number(plan);
    ASSERT_TRUE(article());
    // The run has moved the plan's first pending row on by one, so the id just before it is the
    // row that was published.
    EXPECT_EQ(flags(firstPendingRow(plan) - 1), QList<int>({0, 1, 1, 0}));
    EXPECT_EQ(endpoint.requests(Post).last().value("title"), FixtureSite::pipelineTitle(true, 1, 3));
    // Without a current plan there is no row to take.
    runState().CurrentPlanId.clear();
    EXPECT_TRUE(article());
    EXPECT_TRUE(runState().WaitingForNextPlan);
    // One post came from the named row and one from the current plan; the run without a plan added
    // none.
    EXPECT_EQ(endpoint.count(Post), 2);
}

// Drives one article per case to a different end and checks everything the run leaves behind: the
// row's four flags, the return value, the requests sent, the files kept and the lines logged.
TEST_F(ArticleRunTest, TheOutcomeOfEachWayARunEnds)
{
    struct Case
    {
        const char *name;
        PipelinePlan plan;
        // Called after the plan and its rows exist, so it can still change the stored rows, the
        // endpoint's answers or the timeout for this one run. It is empty where the plan alone
        // brings about the outcome.
        std::function<void(ArticleRunTest &)> arrange;
        QList<int> flags; // errflag, actionflag, postflag, chkflag
        // True does not mean that something was published: a remote duplicate and a title that is
        // too short also return true, both without a post.
        bool result;
        // posts and filesLeft are increases over the state before the run, because the endpoint
        // and the download folder are shared by all cases.
        int posts;
        int filesLeft;
        // Left empty where no particular line is required; the check is then skipped.
        QString line;
        bool red = false; // an error line in the work record
    };
    // /proc is a kernel file system in which no ordinary folder can be created, not even by root,
    // so storing a picture there fails on whatever account the tests run.
    const QString filesGone = QStringLiteral("/proc/orvinta-no-such-folder/");
    const int deadFtp = closedPort();
    // Upload settings that lead to the closed port. The same map serves both upload cases, so only
    // the order of upload and publication differs between them.
    const QVariantMap deadUpload{{"FTP", 1},
                                 {"FTPserver", QStringLiteral("127.0.0.1")},
                                 {"FTPport", deadFtp},
                                 {"FTPuser", QStringLiteral("u")},
                                 {"FTPpsw", QStringLiteral("p")}};
    // With postsort 1 the upload comes before the publication. Its failure then leaves postflag 0
    // and no post, where the default order gives the same errflag 8 but postflag 1 and one post.
    QVariantMap deadUploadFirst = {{"postsort", 1}};
    const Case cases[] = {
        {"published", {}, {}, {0, 1, 1, 0}, true, 1, 1, QStringLiteral("状态：文章处理结束")},
        {"page fetch failed",
         {},
         [](ArticleRunTest &t) {
             // Without a where clause this changes the link of every stored row, including
             // finished ones of earlier cases. That does no harm, since each case looks only at
             // its own plan's rows.
             QSqlQuery(DM->FconnData())
                 .exec(QStringLiteral("update list set link='") +
                       t.site.url(QStringLiteral("/art/fail.html")) + QStringLiteral("'"));
         },
         {2, 1, 0, 0},
         false,
         0,
         0,
         QString(),
         true},
        {"item chain refused",
         {.ruleColumns = {{"configs",
                           PageConfig::WriteRuleConfigs(
                               false, false, QString(), QString(),
                               QStringLiteral(R"({"内容页":{"url":"","items":{"标题":{"mod":0,)"
                                              R"("rule":"<h2><%content%></h2>","isnonull":true}}}})"))}}},
         {},
         {6, 1, 0, 0},
         false,
         0,
         0,
         QString(),
         true},
        {"keyword test refused the body",
         {.keyColumns = {{"key_content", QStringLiteral("没有这个词")}}},
         {},
         {6, 1, 0, 1},
         false,
         0,
         0,
         QString()},
        {"remote duplicate",
         {},
         [](ArticleRunTest &t) { t.endpoint.setAnswers(Check, {PublishingEndpoint::page("1")}); },
         {1, 1, 1, 0},
         true,
         0,
         0,
         QStringLiteral("状态：目标网站已有该文章")},
        {"title too short",
         {.postColumns = {{"iscut", 1}, {"Len_t_s", 100}}},
         {},
         {3, 1, 0, 0},
         true,
         0,
         0,
         QStringLiteral("错误：标题字数小于发布设置"),
         true},
        {"duplicate check failed",
         {},
         [](ArticleRunTest &t) { t.endpoint.setAnswers(Check, {PublishingEndpoint::page("garbage")}); },
         {4, 1, 0, 0},
         false,
         0,
         0,
         QStringLiteral("错误：访问检查网址返回值无效"),
         true},
        {"downloads failed", {.downloadFolder = filesGone}, {}, {7, 1, 0, 0}, false, 0, 0, QString(), true},
        {"downloads failed, forcepost",
         {.downloadFolder = filesGone, .planColumns = {{"forcepost", 1}}},
         {},
         {0, 1, 1, 0},
         true,
         1,
         0,
         QString(),
         true},
        {"upload failed before publishing",
         {.planColumns = deadUploadFirst, .postColumns = deadUpload},
         {},
         {8, 1, 0, 0},
         false,
         0,
         0,
         QString(),
         true},
        {"upload failed after publishing",
         {.postColumns = deadUpload},
         {},
         {8, 1, 1, 0},
         false,
         1,
         0,
         QString(),
         true},
        {"publishing answered garbage",
         {},
         [](ArticleRunTest &t) { t.endpoint.setAnswers(Post, {PublishingEndpoint::page("garbage")}); },
         {9, 1, 0, 0},
         false,
         1,
         0,
         QString(),
         true},
        {"publishing answered 500",
         {},
         [](ArticleRunTest &t) {
             // The body comes with status 500 and gives the same flags as the unreadable answer
             // with a normal status: errflag 9 and postflag 0.
             t.endpoint.setAnswers(Post, {PublishingEndpoint::page("Internal Server Error", 500)});
         },
         {9, 1, 0, 0},
         false,
         1,
         0,
         QString(),
         true},
        {"publishing stalled",
         {},
         [](ArticleRunTest &t) {
             // Shortens the wait for the stalled answer from the fixture's 10 seconds to 1. The
             // end of the loop sets it back, so that later cases are not cut off early.
             runState().ReadTimeoutSeconds = 1;
             t.endpoint.setAnswers(Post, {PublishingEndpoint::stall()});
         },
         {9, 1, 0, 0},
         false,
         1,
         0,
         QString(),
         true},
        {"article taken, replies failed",
         {.postColumns = {{"isreply", 1}, {"URLreply", endpoint.replyUrl()}}},
         [](ArticleRunTest &t) {
             // This answer accepts the article and carries the data for the replies. With the
             // reply connection reset, the row gets errflag 10 but keeps postflag 1. In the next
             // case the article itself is refused: errflag is 10 as well, and only postflag 0
             // tells the two apart.
             t.endpoint.setAnswers(Post, {PublishingEndpoint::page("[reply]tid=7[/reply]")});
             t.endpoint.setAnswers(Reply, {PublishingEndpoint::reset()});
         },
         {10, 1, 1, 0},
         false,
         1,
         0,
         QString(),
         true},
        {"article refused with replies",
         {.postColumns = {{"isreply", 1}, {"URLreply", endpoint.replyUrl()}}},
         [](ArticleRunTest &t) { t.endpoint.setAnswers(Post, {PublishingEndpoint::page("garbage")}); },
         {10, 1, 0, 0},
         false,
         1,
         0,
         QString(),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int plan = planWithRows(c.plan);
        const int rowId = firstPendingRow(plan);
        // The counts are taken after the list round and before the run, so that the differences
        // below belong to this article alone.
        const qsizetype postsBefore = endpoint.count(Post);
        const QStringList filesBefore = downloadedFiles();
        // Drops what the list round logged; otherwise a red line from there would be taken for one
        // of the article's.
        trigger.lines.clear();
        if (c.arrange)
            c.arrange(*this);
        EXPECT_EQ(article(), c.result);
        EXPECT_EQ(flags(rowId), c.flags);
        EXPECT_EQ(endpoint.count(Post) - postsBefore, c.posts);
        EXPECT_EQ(downloadedFiles().size() - filesBefore.size(), c.filesLeft) << "this article's files";
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(trigger.contains(c.line));
        }
        // Checked in both directions: a case with red false fails if the run logs any red line in
        // this view.
        EXPECT_EQ(!trigger.texts(WorkView::Info, LogColour::Red).isEmpty(), c.red);
        // The run must take one row only, whatever its end. rowId + 1 is the same plan's next
        // article.
        EXPECT_EQ(flags(rowId + 1), QList<int>({0, 0, 0, 0})) << "the next row waits";
        // Answers set by one case, and the shortened timeout, must not reach the next case.
        endpoint.setAnswers(Check, {});
        endpoint.setAnswers(Post, {});
        endpoint.setAnswers(Reply, {});
        runState().ReadTimeoutSeconds = 10;
    }
}

// Covers failures found before the article is really under way. The row stays pending, so in
// automatic mode the run has to end the plan's turn itself, or the same row would be picked again
// and again.
TEST_F(ArticleRunTest, AnArticleThatCannotStartLeavesItsRowAndEndsTheTurnInAutomaticMode)
{
    struct Case
    {
        const char *name;
        std::function<QString(ArticleRunTest &, int plan)> arrange; // the id to run, empty for the next row
        QString line;
    };
    const Case cases[] = {
        {"no such row", [](ArticleRunTest &, int) { return QStringLiteral("99999"); },
         QStringLiteral("未找到该文章")},
        {"no title",
         [](ArticleRunTest &, int plan) {
             // The row still exists and is still pending, but without a title it is reported in
             // the same way as an id that is not in the table.
             QSqlQuery(DM->FconnData())
                 .exec(QStringLiteral("update list set title=null where planid=%1").arg(plan));
             return QString();
         },
         QStringLiteral("未找到该文章")},
        {"plan deleted",
         [](ArticleRunTest &, int plan) {
             // Plans and rules are in the base database, the article rows in the data database.
             // Deleting the plan there leaves its rows pending.
             QSqlQuery(DM->FConnbase()).exec(QStringLiteral("delete from plan where id=%1").arg(plan));
             return QString();
         },
         QStringLiteral("未找到选中的方案")},
        {"publishing rule deleted",
         [](ArticleRunTest &, int) {
             QSqlQuery(DM->FConnbase()).exec(QStringLiteral("delete from rule_post"));
             return QString();
         },
         QString()},
        {"page configuration not JSON",
         [](ArticleRunTest &, int) {
             // pageconfig is a string that itself holds JSON. The outer text stays valid here and
             // only the inner "{not json" cannot be parsed, so the failure comes from the second
             // parse.
             QSqlQuery(DM->FConnbase())
                 .exec(QStringLiteral("update rule_c set configs='{\"pageconfig\":\"{not json\"}'"));
             return QString();
         },
         QStringLiteral("的采集页或数据项配置无效，请修改！")},
        {"page configuration not pages",
         [](ArticleRunTest &, int) {
             // The inner text "[1]" is valid JSON, but an array and not an object of named pages.
             // It gets past the parser and has to be refused by its shape, with a different
             // message.
             QSqlQuery(DM->FConnbase())
                 .exec(QStringLiteral("update rule_c set configs='{\"pageconfig\":\"[1]\"}'"));
             return QString();
         },
         QStringLiteral("\r\n错误：采集规则中的采集页和数据项配置无效，请修改")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int plan = planWithRows();
        const int rowId = firstPendingRow(plan);
        const QString id = c.arrange(*this, plan);
        // The same row is tried by hand and then automatically. The second attempt is possible
        // only because the first one left the row pending.
        for (const bool automatic : {false, true}) {
            runState().AutoMode = automatic;
            runState().WaitingForNextPlan = false;
            trigger.lines.clear();
            EXPECT_FALSE(article(id));
            EXPECT_EQ(runState().WaitingForNextPlan, automatic) << "no livelock on the same row";
            if (!c.line.isEmpty()) {
                EXPECT_TRUE(trigger.contains(c.line)) << trigger.text(WorkView::Info).toStdString();
            }
        }
        runState().AutoMode = false;
        EXPECT_EQ(flags(rowId), QList<int>({0, 0, 0, 0})) << "the row is left as it was";
        // The count is never reset, so it stays 0 only if no case before this one posted anything
        // either.
        EXPECT_EQ(endpoint.count(Post), 0);
        QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list"));
    }
}

// Stops the run just as the site's answer is shown and then tries to get the article posted a
// second time, by a retrying list round and by running all remaining rows.
TEST_F(ArticleRunTest, TheSitesAcceptanceIsRecordedBeforeAnythingElseCanFail)
{
    // A stop the moment the site's answer is shown: the article is published and stays so.
    struct Case
    {
        const char *name;
        PipelinePlan plan;
        WorkView view;
        QString line; // the stop lands when it is shown
        // postflag is 1 in all three cases. errflag names the stage that was cut off: 8 for the
        // upload, 10 for the replies, and 0 where nothing was left to do.
        QList<int> flags;
        int replies;
    };
    const int deadFtp = closedPort();
    const Case cases[] = {
        {"stop right after the answer",
         {},
         WorkView::codeview_result,
         QStringLiteral("1\r\n"),
         {0, 1, 1, 0},
         0},
        {"stop before the upload after publishing",
         {.postColumns = {{"FTP", 1}, {"FTPserver", QStringLiteral("127.0.0.1")}, {"FTPport", deadFtp}}},
         WorkView::codeview_result,
         QStringLiteral("1\r\n"),
         {8, 1, 1, 0},
         0},
        {"stop during the replies",
         {.postColumns = {{"isreply", 1}, {"URLreply", endpoint.replyUrl()}}},
         WorkView::codeview_result,
         QStringLiteral("[reply]tid=7[/reply]\r\n"),
         {10, 1, 1, 0},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int plan = planWithRows(c.plan);
        // A plan with replies needs the answer that carries the reply data, the others a plain
        // "1". Both must match the case's line apart from the "\r\n" that the log adds, or the
        // stop would not fire.
        endpoint.setAnswers(Post, {PublishingEndpoint::page(c.plan.postColumns.contains("isreply")
                                                                ? QStringLiteral("[reply]tid=7[/reply]")
                                                                : QStringLiteral("1"))});
        const int rowId = firstPendingRow(plan);
        const qsizetype posts = endpoint.count(Post);
        stopAt(c.view, c.line);
        // A stopped run returns false even though the article is online; the flags, not the
        // result, tell whether it was published.
        EXPECT_FALSE(article());
        EXPECT_EQ(flags(rowId), c.flags);
        EXPECT_EQ(endpoint.count(Reply), c.replies);
        EXPECT_TRUE(downloadedFiles().isEmpty()) << "a stopped article's files go";

        // No later run posts it again: not the next article, not a round that retries failed articles.
        QSqlQuery(DM->FConnbase()).exec(QStringLiteral("update plan set configs='{\"autorepost\":1}'"));
        runState().CurrentPlanId = QString::number(plan);
        WorkStateStart();
        // Passing true asks for a round that also retries failed articles, unlike the false in
        // planWithRows. The flags must come out unchanged, so the row has not become pending
        // again.
        workcjlist(true);
        WorkStateStop();
        EXPECT_EQ(flags(rowId), c.flags);
        // Ends because each run marks its row with actionflag 1 even when it fails, as the closed
        // upload port makes it do in the second case.
        while (firstPendingRow(plan) != 0)
            article();
        QStringList titles;
        for (const PublishingEndpoint::Request &post : endpoint.requests(Post).mid(posts))
            titles.append(post.value("title"));
        // One post from the stopped run and one for each of the two remaining rows make 3.
        // mid(posts) has skipped the requests of earlier cases.
        EXPECT_EQ(titles.size(), 3);
        // removeDuplicates returns how many entries it removed, so 0 means that no title was
        // posted twice.
        EXPECT_EQ(titles.removeDuplicates(), 0) << "each article once";
        endpoint.setAnswers(Post, {});
        QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list"));
        // The later runs may leave pictures behind. They have to go, because the next case expects
        // an empty folder after its stop.
        for (const QString &file : downloadedFiles())
            QFile::remove(downloads.filePath(file));
    }
}

// Throws at the start of chosen steps and checks that the exception does not leave the run: it
// becomes a red line, and the row gets the errflag of the step that was reached.
TEST_F(ArticleRunTest, AnExceptionInAStageRecordsItsStepCode)
{
    struct Case
    {
        int throwAt;
        // Selects the standard library's own exception type, whose message is fixed, in place of a
        // runtime_error with a text of the test's choosing.
        bool badAlloc;
        QList<int> flags;
        int posts;
    };
    // No request is made in any of these cases, not even for StepPublish: the hook is called
    // before the article is sent, so postflag stays 0.
    const Case cases[] = {
        {StepBeforePages, false, {2, 1, 0, 0}, 0}, // never "正常"
        {StepFetchPage, true, {2, 1, 0, 0}, 0},    {StepAnalyseItems, false, {6, 1, 0, 0}, 0},
        {StepTitleCheck, false, {4, 1, 0, 0}, 0},  {StepDownload, true, {7, 1, 0, 0}, 0},
        {StepPublish, false, {9, 1, 0, 0}, 0},
    };
    Installed<ArticleStageHook> hook(articleStageHook(), ArticleStageHook());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.throwAt);
        const int plan = planWithRows();
        const int rowId = firstPendingRow(plan);
        // The hook is called for every step, and all but the chosen one pass through. c refers to
        // an element of cases, which outlives the hook, so holding a reference is valid.
        articleStageHook() = [&c](int step) {
            if (step != c.throwAt)
                return;
            if (c.badAlloc)
                throw std::bad_alloc();
            throw std::runtime_error("阶段出错");
        };
        trigger.lines.clear();
        EXPECT_FALSE(article());
        EXPECT_EQ(flags(rowId), c.flags);
        EXPECT_EQ(endpoint.count(Post), c.posts);
        // The logged line is the prefix followed by the exception's what() text, for both types.
        EXPECT_TRUE(trigger.texts(WorkView::Info, LogColour::Red)
                        .contains(c.badAlloc ? QStringLiteral("错误：std::bad_alloc")
                                             : QStringLiteral("错误：阶段出错")));
        EXPECT_TRUE(downloadedFiles().isEmpty());
        QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list"));
    }

    // After the site took the article an exception keeps the publication.
    const int plan = planWithRows(
        {.postColumns = {{"FTP", 1}, {"FTPserver", QStringLiteral("127.0.0.1")}, {"FTPport", closedPort()}}});
    const int rowId = firstPendingRow(plan);
    // The steps up to the publication now pass, and the exception comes just before the upload.
    // Since the site has already answered, errflag 8 must stand beside postflag 1.
    articleStageHook() = [](int step) {
        if (step == StepUpload)
            throw std::runtime_error("上传前出错");
    };
    EXPECT_FALSE(article());
    EXPECT_EQ(flags(rowId), QList<int>({8, 1, 1, 0}));
    // The cases above posted nothing, so the total of 1 is this article's single request.
    EXPECT_EQ(endpoint.count(Post), 1);
}

// Locks the article database between the last preparation and the publication, so the site
// receives the article but its row cannot be updated.
TEST_F(ArticleRunTest, ALockedDatabaseFailsTheRunAndEndsAutomaticMode)
{
    const int plan = planWithRows();
    const int rowId = firstPendingRow(plan);
    // Another process takes the article database for itself just before the publication.
    QProcess holder;
    // The lock is taken only at this step, because the earlier ones still need the database.
    Installed<ArticleStageHook> hook(articleStageHook(), [&](int step) {
        if (step != StepPublish)
            return;
        // isolation_level=None stops the Python module from opening transactions of its own, so
        // "begin exclusive" takes effect as written. The script reports "locked" only once it
        // holds the lock and keeps it until a line arrives on its input.
        holder.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3,sys\n"
                                     "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                     "c.execute('begin exclusive')\n"
                                     "print('locked',flush=True)\n"
                                     "sys.stdin.readline()\n"
                                     "c.execute('rollback')\n"),
                      folder.dataDb()});
        // Without waiting for that output the run could write the row before the lock exists.
        // ASSERT_TRUE leaves only this lambda; the run itself goes on.
        ASSERT_TRUE(holder.waitForReadyRead(10000));
    });
    runState().AutoMode = true;
    EXPECT_FALSE(article());
    // The row is still pending although it was posted once. With automatic mode off, it is not
    // simply taken and posted again.
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_TRUE(trigger.texts(WorkView::Info, LogColour::Red).first().startsWith(QStringLiteral("错误：")));
    EXPECT_EQ(endpoint.count(Post), 1);
    holder.write("\n");
    // The helper has to have ended before the row is read, or the query below could meet its lock.
    holder.waitForFinished(10000);
    EXPECT_EQ(flags(rowId), QList<int>({0, 0, 0, 0})) << "nothing could be written";
}

TEST_F(ArticleRunTest, AutomaticModeCountsArticlesAndDrawsTheNextDelay)
{
    // postnum limits the turn to 2 of the 3 stored articles. plandelay 3 and plandelaymax 7 set
    // the range of the delay, with the upper end excluded: 3, 4, 5 or 6.
    const int plan = planWithRows({.planColumns = {{"postnum", 2}, {"plandelay", 3}},
                                   .planConfigs = QStringLiteral(R"({"plandelaymax":7})")});
    (void)plan;
    runState().AutoMode = true;
    DataConfig.postsucceed = 0;
    ASSERT_TRUE(article());
    EXPECT_EQ(DataConfig.postsucceed, 1);
    EXPECT_FALSE(runState().WaitingForNextPlan);
    EXPECT_GE(runState().NextArticleDelay, 3);
    EXPECT_LT(runState().NextArticleDelay, 7);
    ASSERT_TRUE(article());
    // The second article reaches postnum, so the turn ends although a third row is still pending.
    EXPECT_TRUE(runState().WaitingForNextPlan);
    EXPECT_TRUE(trigger.contains(QStringLiteral("\r\n状态：已达到本次方案文章发布最大执行数量")));
}

TEST_F(ArticleRunTest, ChangedCookiesGoBackIntoTheRules)
{
    planWithRows();
    // The collection rule keeps its site's cookies; the publishing rule logs in by no form, so its cookies
    // are emptied.
    QSqlQuery(DM->FConnbase())
        .exec(QStringLiteral("update rule_c set configs=json_set(configs,'$.syncookies',1)"));
    // A value that is not empty is needed here, or finding the column empty afterwards would prove
    // nothing.
    ASSERT_TRUE(QSqlQuery(DM->FConnbase()).exec(QStringLiteral("update rule_post set postcookies='old=1'")));
    ASSERT_TRUE(article());
    QSqlQuery query(DM->FConnbase());
    // exec leaves the query in front of the first record; next() moves onto it and also fails if
    // there is no rule.
    ASSERT_TRUE(query.exec(QStringLiteral("select lgcookies from rule_c")) && query.next());
    EXPECT_TRUE(query.value(0).toString().contains(QStringLiteral("from_ip=127.0.0.1")));
    ASSERT_TRUE(query.exec(QStringLiteral("select postcookies from rule_post")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QString());
}

// Sets the number of failed list fetches equal to the limit before the run starts, so the restart
// is due at once, before any article is posted.
TEST_F(ArticleRunTest, AnArmedRestartClosesTheWindowAndTheRunEndsAtOnce)
{
    const int plan = planWithRows();
    (void)plan;
    // The hook takes the place of the real restart and reports success, so the test can go on and
    // count the host's close requests.
    Installed<RequestRestartHook> restart(requestRestartHook(), [] { return true; });
    iniOptions().RestartAfterErrors = 1;
    runState().FailedListFetches = 1;
    runState().AutoMode = true;
    EXPECT_FALSE(article());
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_EQ(endpoint.count(Post), 0);
    runState().AutoMode = false; // by hand no restart
    // Limit and failure count are unchanged, so automatic mode alone makes the difference: the
    // article is processed normally and no second close is requested.
    EXPECT_TRUE(article());
    EXPECT_EQ(host.closeRequests, 1);
}

// Only files marked as written by this article may go, besides the transfer files, and names with
// spaces or commas must be handled whole.
TEST(DeleteArticleFiles, OnlyWhatThisArticleWroteAndTheTransferFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    // "a" and "b.jpg" are the pieces that splitting "a b.jpg" at the space would give. They exist
    // so that such a split would delete them and be noticed.
    for (const char *name : {"a b.jpg", "c,d.png", "b.jpg", "a", "old.jpg", "x._tmp", "other.png"})
        writeTestFile(folder + QString::fromUtf8(name), "x");
    TRDataFile job;
    job.datacj.down = true;
    job.savepath = folder;
    job.upfiles = QStringLiteral("http://s/a b.jpg,http://s/c,d.png,http://s/old.jpg");
    // old.jpg is listed but not marked as written, so it belongs to something else and must stay,
    // although upfiles names it too.
    job.downfiles = {{.name = QStringLiteral("a b.jpg"), .written = true},
                     {.name = QStringLiteral("c,d.png"), .written = true},
                     {.name = QStringLiteral("old.jpg"), .written = false}};
    DeleteArticleFiles(job, TRDataPlan());
    // x._tmp is gone without being named in the job: its ending alone marks it as a transfer file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"a", "b.jpg", "old.jpg", "other.png"}));
}

TEST(DeleteArticleFiles, TransferFilesGoByNameAndTheFolderIsSweptOnceASession)
{
    // The folder must be a new one, since the sweep under test happens once and must not have been
    // done here before.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    writeTestFile(folder + QStringLiteral("crashed.jpg._tmp"), "x"); // an earlier session's
    writeTestFile(folder + QStringLiteral("cut.jpg._tmp"), "x");
    TRDataFile job;
    job.datacj.down = true;
    job.savepath = folder;
    // Only cut.jpg._tmp is named. That crashed.jpg._tmp disappears as well shows that the first
    // call sweeps the folder.
    job.transferFiles = {folder + QStringLiteral("cut.jpg._tmp")};
    DeleteArticleFiles(job, TRDataPlan());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());

    // Later articles delete their own transfer files and leave the folder's listing alone.
    writeTestFile(folder + QStringLiteral("theirs._tmp"), "x");
    writeTestFile(folder + QStringLiteral("cut2.png._tmp"), "x");
    job.transferFiles = {folder + QStringLiteral("cut2.png._tmp")};
    DeleteArticleFiles(job, TRDataPlan());
    // Both files have the same ending, but only the named one is deleted. The sweep is not
    // repeated, so a transfer file that someone else has in progress survives.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({QStringLiteral("theirs._tmp")}));
}
