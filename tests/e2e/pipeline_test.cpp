// The whole pipeline in the built program: OV3base started with "/auto" from a copy of the program folder
// collects two checked plans from the loopback fixture site (a GBK and a UTF-8 section, articles of two
// pages with paging and a picture each) and publishes them to a loopback endpoint; then it is ended by
// SIGTERM, or killed in the middle of a run and started again.
#include "engine/data/tdm.h"
#include "support/fixturesite.h"
#include "support/pipelineplans.h"
#include "support/programfolder.h"
#include "support/programprocess.h"
#include "support/publishingendpoint.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>

namespace {

// The one endpoint path these tests count and script; posts to it are the only evidence used of
// what reached the site.
const QString Post = QStringLiteral("/post");
const QStringList Auto = {QStringLiteral("/auto")};
// Guards against a hang only: a run of six articles takes about 15 seconds.
constexpr int RunGuardMs = 90000;

// Polls rather than being notified: done() is tried first and the clock is read only after it
// fails, so a condition that already holds passes even with ms at 0. This thread sleeps 20 ms
// between tries and runs no event loop here, so done() must not depend on events queued for this
// thread.
bool waitUntil(const std::function<bool()> &done, int ms = RunGuardMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class PipelineEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.copyProgram());
        // Plans and groups already in the settings are removed, so nothing but the two plans below
        // can collect. Both are put in group 1, which therefore has to exist as a row of glist.
        ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from glist; delete from plan;"
                                                                "insert into glist(g_id,g_name,g_type) "
                                                                "values(1,'资讯','plan');")));
        const QString downloads = folder.path() + QStringLiteral("upload/");
        planA = insertPipelinePlan(site, endpoint,
                                   {.gbk = true, .downloadFolder = downloads, .planColumns = {{"g_id", 1}}});
        planB = insertPipelinePlan(site, endpoint,
                                   {.gbk = false, .downloadFolder = downloads, .planColumns = {{"g_id", 1}}});
        // The ids go into recplansel next, so a failed insert has to stop the test here.
        ASSERT_TRUE(planA > 0 && planB > 0);
        // The checked plans are stored as ids with a comma before each one: plans 1 and 2 give
        // ",1,2". As in the first-run test, isproxy=4 keeps a proxy of the environment away from
        // the loopback servers.
        ASSERT_TRUE(folder.exec(folder.baseDb(),
                                QStringLiteral("update base set recplansel=',%1,%2', isproxy=4, delaytime=0, "
                                               "readtimeout=10")
                                    .arg(planA)
                                    .arg(planB)));
    }

    // A failed query or a missing row gives -1, which no expected count equals. A poll that cannot
    // read the database at that moment thus counts as "not yet" and is tried again by waitUntil(),
    // and a check for 0 cannot pass by accident.
    int scalar(const QString &sql) const
    {
        QSqlQuery query(DM->FconnData());
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }
    int publishedRows() const { return scalar(QStringLiteral("select count(*) from list where postflag=1")); }
    int allRows() const { return scalar(QStringLiteral("select count(*) from list")); }
    // First column of each row. A failed query gives an empty list, just as no rows do, so a
    // caller that needs rows has to check for them.
    QStringList column(const QString &sql) const
    {
        QStringList values;
        QSqlQuery query(DM->FconnData());
        query.exec(sql);
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }
    // How often each title reached the site.
    QHash<QString, int> postsByTitle() const
    {
        QHash<QString, int> posts;
        for (const PublishingEndpoint::Request &post : endpoint.requests(Post))
            ++posts[post.value("title")];
        return posts;
    }
    QString integrity(const QString &db) const
    {
        return folder.value(db, QStringLiteral("pragma integrity_check")).toString();
    }
    static QStringList allTitles()
    {
        QStringList titles;
        for (const bool gbk : {true, false})
            for (int i = 1; i <= 3; ++i)
                titles.append(FixtureSite::pipelineTitle(gbk, 1, i));
        return titles;
    }
    // Two plans of three articles make 6. The total is compared as well as the published count, so
    // an article stored twice gives 7 rows and the wait runs out instead of passing.
    bool allPublished() const { return allRows() == 6 && publishedRows() == 6; }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    // The 3 here is repeated in the loops over the articles and, doubled, in the expected 6;
    // change them together.
    FixtureSite site{FixtureSite::Options{.articles = 3}};
    PublishingEndpoint endpoint;
    int planA = 0;
    int planB = 0;
};

} // namespace

TEST_F(PipelineEndToEnd, EveryPendingRowIsPublishedOnceAndTheProgramEndsCleanly)
{
    ProgramProcess program(folder.path(), Auto);
    ASSERT_TRUE(program.waitRunning()) << qPrintable(program.stderrText());
    ASSERT_TRUE(waitUntil([this] { return allPublished(); })) << qPrintable(program.stderrText());
    QThread::msleep(2500); // a few more seconds of the scheduler: nothing more goes out

    const QList<PublishingEndpoint::Request> posts = endpoint.requests(Post);
    // Exactly six posts, together with each of the six titles being found below, leaves no room
    // for a title posted twice.
    ASSERT_EQ(posts.size(), 6);
    for (const bool gbk : {true, false}) {
        for (int i = 1; i <= 3; ++i) {
            const QString title = FixtureSite::pipelineTitle(gbk, 1, i);
            const auto post =
                std::find_if(posts.begin(), posts.end(),
                             [&](const PublishingEndpoint::Request &r) { return r.value("title") == title; });
            ASSERT_NE(post, posts.end()) << qPrintable(title);
            EXPECT_TRUE(QRegularExpression(pipelineContentPattern(gbk, 1, i))
                            .match(post->value("content"))
                            .hasMatch())
                << qPrintable(post->value("content"));
            EXPECT_EQ(post->value("author"), FixtureSite::pipelineAuthor(gbk, 1, i));
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from list where actionflag=1 and errflag=0")), 6);
    // Compared in SQL because scalar() returns an int. A hash of 3000000000 kept as a signed
    // 32-bit number would read -1294967296 and be counted here; the next check needs at least one
    // value above the signed range, so that this one proves something.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from list where hashlink<0 or hashtitle<0")), 0);
    EXPECT_GT(
        scalar(QStringLiteral("select count(*) from list where hashlink>2147483647 or hashtitle>2147483647")),
        0)
        << "hashes are stored as unsigned 32-bit values";

    // The program has to be gone before the exit code and both databases are examined; the checked
    // plans must still be stored after a normal end.
    ASSERT_TRUE(program.terminate(SIGTERM));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select recplansel from base")).toString(),
              QStringLiteral(",%1,%2").arg(planA).arg(planB));
    EXPECT_EQ(integrity(folder.baseDb()), QStringLiteral("ok"));
    EXPECT_EQ(integrity(folder.dataDb()), QStringLiteral("ok"));
}

TEST_F(PipelineEndToEnd, AKillInTheMiddleOfARunLosesNoCommittedRowAndPostsNothingPublishedAgain)
{
    // One point at which to kill the program: the answers the endpoint gives to posts, and the
    // condition polled until the kill. The endpoint's record of posts goes on over both moments,
    // hence postsBefore.
    struct Moment
    {
        const char *name;
        QList<PublishingEndpoint::Answer> answers;
        std::function<bool(const PublishingEndpoint &, qsizetype postsBefore)> killNow;
    };
    const Moment moments[] = {
        {"while the site holds the answer to a post",
         {PublishingEndpoint::page(QStringLiteral("1")), PublishingEndpoint::held(QStringLiteral("1")),
          PublishingEndpoint::page(QStringLiteral("1"))},
         [](const PublishingEndpoint &site, qsizetype) { return site.heldNow() > 0; }},
        {"right after the site answered a post",
         {},
         [](const PublishingEndpoint &site, qsizetype postsBefore) {
             const QList<PublishingEndpoint::Request> posts = site.requests(Post);
             // Counts from this moment's start: with 7 posts made earlier, the kill waits for the
             // 10th and its answer. Whether the program has recorded that answer by then is left
             // open.
             return posts.size() >= postsBefore + 3 && posts.last().answered;
         }},
    };
    for (const Moment &moment : moments) {
        SCOPED_TRACE(moment.name);
        // Six published rows left by the previous moment would satisfy allPublished() at once.
        QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list"));
        endpoint.setAnswers(Post, moment.answers);
        const qsizetype postsBefore = endpoint.count(Post);
        {
            ProgramProcess program(folder.path(), Auto);
            ASSERT_TRUE(program.waitRunning()) << qPrintable(program.stderrText());
            ASSERT_TRUE(waitUntil([&] { return moment.killNow(endpoint, postsBefore); }));
            // SIGKILL cannot be caught, so no closing code runs and the database stays as the last
            // commit left it. The block ends the first process before the second starts, since a
            // program folder runs only one copy.
            ASSERT_TRUE(program.terminate(SIGKILL));
        }
        // Only after the kill: released earlier, the held answer would reach the program and the
        // post would complete normally.
        endpoint.releaseHeld();
        // Taken between the two runs, these lists are the measure for what the restart must keep
        // and must not post again.
        const QStringList rowsAtKill = column(QStringLiteral("select id from list order by id"));
        const QStringList publishedAtKill = column(QStringLiteral("select title from list where postflag=1"));
        EXPECT_FALSE(rowsAtKill.isEmpty());
        EXPECT_EQ(integrity(folder.dataDb()), QStringLiteral("ok"));

        // Drops the scripted answers, so the restarted program does not meet the held one.
        endpoint.setAnswers(Post, {});
        ProgramProcess again(folder.path(), Auto);
        ASSERT_TRUE(again.waitRunning()) << qPrintable(again.stderrText());
        ASSERT_TRUE(waitUntil([this] { return allPublished(); })) << qPrintable(again.stderrText());
        // Leaves time for a surplus post to arrive before the posts are counted.
        QThread::msleep(1500);
        ASSERT_TRUE(again.terminate(SIGTERM));
        EXPECT_EQ(again.exitCode(), 0);

        // Kept in a variable because both iterators of the set's constructor must come from the
        // same list.
        const QStringList ids = column(QStringLiteral("select id from list"));
        const QSet<QString> rowsNow(ids.begin(), ids.end());
        for (const QString &id : rowsAtKill)
            EXPECT_TRUE(rowsNow.contains(id)) << "row " << qPrintable(id) << " was committed before the kill";
        QHash<QString, int> posts;
        // Skips the posts of earlier moments but spans both the killed and the restarted run.
        for (const PublishingEndpoint::Request &post : endpoint.requests(Post).mid(postsBefore))
            ++posts[post.value("title")];
        // Suppose article A was recorded and B was held at the kill: A counts 1, B counts 2 and
        // the other four 1 each, 7 posts in all. A second title posted twice would mean that a
        // recorded article went out again.
        int postedTwice = 0;
        for (const QString &title : allTitles()) {
            EXPECT_GE(posts.value(title), 1) << qPrintable(title);
            EXPECT_LE(posts.value(title), 2) << qPrintable(title);
            postedTwice += posts.value(title) == 2 ? 1 : 0;
        }
        EXPECT_LE(postedTwice, 1) << "only the article whose acceptance was not yet recorded";
        for (const QString &title : publishedAtKill)
            EXPECT_EQ(posts.value(title), 1)
                << "recorded as published before the kill: " << qPrintable(title);
        EXPECT_EQ(integrity(folder.baseDb()), QStringLiteral("ok"));
        EXPECT_EQ(integrity(folder.dataDb()), QStringLiteral("ok"));
    }
}

TEST_F(PipelineEndToEnd, AListRoundKilledAfterItsPageCameTakesThatPageAgain)
{
    // The list page comes at once; its one section never answers, so the round is in its walk when killed.
    QVariantMap rule = site.multiListRule(QStringLiteral("/multi/held.html"));
    // List pages are taken in turn, one a round, so a second address is needed: with only one,
    // asking for the same page again would show nothing.
    rule["Urllist"] = QString(site.url(QStringLiteral("/multi/held.html")) + QStringLiteral("\r\n") +
                              site.url(QStringLiteral("/multi/list.html")));
    const int plan = insertListPlan(rule, {{"g_id", 1}});
    ASSERT_GT(plan, 0);
    // Replaces the two plans checked in SetUp(), so the requests seen come from this plan alone.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update base set recplansel=',%1'").arg(plan)));
    const QString storedList =
        QStringLiteral("select Urllist from rule_c where id=(select rulecj from plan where id=%1)").arg(plan);
    const QString before = folder.value(folder.baseDb(), storedList).toString();
    // The second run starts from what the first kill left behind, and must ask for held.html
    // again, not list.html.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Otherwise the first run's request for /stall.html would end the second run's wait at
        // once, and two list requests would be counted.
        site.clearRequests();
        ProgramProcess program(folder.path(), Auto);
        ASSERT_TRUE(program.waitRunning()) << qPrintable(program.stderrText());
        // A request for the section shows that the list page has arrived and its walk has begun,
        // while the round cannot finish.
        ASSERT_TRUE(waitUntil([this] { return !site.requestsTo(QStringLiteral("/stall.html")).isEmpty(); }))
            << qPrintable(program.stderrText());
        ASSERT_TRUE(program.terminate(SIGKILL));
        const QList<FixtureSite::Request> lists = site.requestsTo(QStringLiteral("/multi/"));
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists[0].path, QStringLiteral("/multi/held.html")) << "the page of the round cut short";
        // The stored addresses, order included, must not change for a round that was cut short.
        EXPECT_EQ(folder.value(folder.baseDb(), storedList).toString(), before);
    }
    // Only after both runs, as the second one needs the section to stall too.
    site.releaseStalls();
}
