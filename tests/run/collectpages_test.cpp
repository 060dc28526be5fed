// Collection pages and paging against the loopback fixture site.
#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/pageconfig.h"
#include "pagedocumenttest.h"
#include "run/collectpages.h"
#include "run/dataitems.h"
#include "run/listround.h"
#include "run/pagedocument.h"
#include "run/paging.h"
#include "support/fixturesite.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString value(const Json &document, const char *page, const char *item)
{
    return JsonText::readText(document[page]["items"][item], "value");
}

class CollectPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Cookie values sent by earlier tests (the site's "127.0.0.1") would be masked in every line.
        ClearLogSecrets();
        LoadBaseSettings();
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        runState().Working = true;
        job.listlink = site.url(QStringLiteral("/utf8/list.html"));
        job.datacj.Urllist = job.listlink;
        job.datacj.urlattr = QStringLiteral("src|href");
    }
    void TearDown() override
    {
        BaseSettings = TRDATABASE();
        ClearLogSecrets();
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
    }

    // The article's pages as the article run takes them: each page fetched (the first from the article's
    // link, found on its list page), its items cut and processed, its paging, its quoting items, then the
    // address of the next page. False when a page could not be fetched or an item was refused.
    bool collectArticle(Json &document)
    {
        QString address = job.link;
        QString origin = job.listlink;
        for (int i = 0; i < int(PageDocument::pageCount(document)); ++i) {
            Json &page = *PageDocument::pageAt(document, i);
            PageDocument::setText(page, "url", address);
            QString html;
            if (!FetchCollectPage(job, page, html, origin))
                return false;
            if (i == 0)
                job.truelink = JsonText::readText(page, "url");
            AnalysePageItems(job, document, html, i);
            if (ProcessDataItems(job, page, {.main = true}) != ItemsAccepted)
                return false;
            if (JsonText::readBool(page, "isspparent"))
                CollectPaging(job, document, html);
            if (ProcessDataItems(job, page, {.paging = true}) != ItemsAccepted)
                return false;
            if (QuotePageItems(job, document, i, JsonText::readText(page, "url")) != ItemsAccepted)
                return false;
            origin = JsonText::readText(page, "url");
            address = FetchLowerPage(job, document, i, html);
            if (address.isEmpty())
                break;
        }
        return true;
    }

    QStringList lines(WorkView view, quint32 colour) const { return log.texts(view, colour); }
    qsizetype hits(const QString &path) const { return site.requestsTo(path).size(); }

    // A one-page document with data paging and the paging items of both kinds.
    Json pagingDocument(const QString &pageUrl) const
    {
        Json document = parsedDocument(
            QStringLiteral(R"({"内容页":{"url":"","rule":"","urlrule":"","isspparent":true,"items":{)"
                           R"("标题":{"mod":1,"rulefix":"<[列表标题]>"},)"
                           R"("正文":{"mod":0,"rule":"<div class=\"text\"><%content%></div>","issp":true},)"
                           R"("后页":{"mod":2,"ruleregex":"第0?[23]页","regexsp":true}}}})"));
        document["内容页"]["url"] = pageUrl.toStdString();
        return document;
    }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingLogSink log;
    FixtureSite site;
    TRDataFile job;
};

const QString TwoPages = QStringLiteral(
    R"({"内容页":{"url":"","rule":"data-next=\"<%fileid%>\"","urlrule":"<%fileid%>.html","isspparent":false,)"
    R"("items":{"标题":{"mod":0,"rule":"<h1 class=\"title\"><%content%></h1>","isnonull":true},)"
    R"("正文":{"mod":0,"rule":"<div class=\"content\"><%content%></div>","isreviseurl":true}}},)"
    R"("作者页":{"url":"","rule":"","urlrule":"","isspparent":false,)"
    R"("items":{"作者":{"mod":0,"rule":"<div class=\"author\"><%content%></div>"},)"
    R"("摘要":{"mod":1,"rulefix":"<[标题]> / <[作者]> / <[列表标题]>"}}}})");

TEST_F(CollectPagesTest, ArticlesOfTwoPagesInBothCodePages)
{
    for (const bool gbk : {true, false}) {
        SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
        site.clearRequests();
        log.lines.clear();
        job.link = site.articleUrl(gbk);
        job.listtitle = QStringLiteral("列表标题");
        Json document = parsedDocument(TwoPages);
        ASSERT_TRUE(collectArticle(document));
        const QString title = FixtureSite::articleTitle(gbk);
        EXPECT_EQ(value(document, "内容页", "标题"), title);
        EXPECT_EQ(value(document, "内容页", "正文"), QStringLiteral("<p>") + FixtureSite::articleBody(gbk) +
                                                         QStringLiteral("</p><img src=\"") +
                                                         site.articleImageUrl(gbk) + QStringLiteral("\">"));
        EXPECT_EQ(value(document, "作者页", "作者"), FixtureSite::articleAuthor(gbk));
        EXPECT_EQ(value(document, "作者页", "摘要"), title + QStringLiteral(" / ") +
                                                         FixtureSite::articleAuthor(gbk) +
                                                         QStringLiteral(" / 列表标题"));

        // The second page's name held "#": it went out as "%23", and came as part of the path.
        const QString folderPath = gbk ? QStringLiteral("/art/gbk/") : QStringLiteral("/art/utf8/");
        const QList<FixtureSite::Request> second =
            site.requestsTo(folderPath + QStringLiteral("part#2.html"));
        ASSERT_EQ(second.size(), 1);
        EXPECT_TRUE(second[0].target.endsWith(QStringLiteral("part%232.html")));
        EXPECT_EQ(QUrl::fromPercentEncoding(second[0].referer.toUtf8()),
                  site.url(folderPath + QStringLiteral("part#2.html")))
            << "each page is its own referer";
        EXPECT_EQ(document["作者页"]["url"],
                  site.url(folderPath + QStringLiteral("part%232.html")).toStdString());
        EXPECT_EQ(job.truelink, job.link);
        EXPECT_EQ(lines(WorkView::Info, LogColour::Black).count(QStringLiteral("状态：采集页面完成")), 2);
        EXPECT_TRUE(lines(WorkView::codeview, LogColour::Blue)
                        .contains(QStringLiteral(">>") + job.link + QStringLiteral("页面源文件:")));
        EXPECT_TRUE(
            lines(WorkView::codeview_fx, LogColour::Blue).contains(QStringLiteral(">>下级采集页网址合成:")));
    }
}

TEST_F(CollectPagesTest, RuleCookiesStayWithTheRulesSite)
{
    job.datacj.lgcookies = QStringLiteral("sid=secret-login");
    job.datacj.syncookies = true;
    Json document = parsedDocument(TwoPages);
    // The same article under the other name of the server: another site as far as cookies go.
    job.link = site.otherHostUrl(QStringLiteral("/art/utf8/1.html"));
    ASSERT_TRUE(collectArticle(document));
    for (const FixtureSite::Request &request : site.requestsTo(QStringLiteral("/art/")))
        EXPECT_FALSE(request.cookie.contains(QStringLiteral("sid="))) << request.path.toStdString();
    EXPECT_FALSE(job.datacj.lgcookies.contains(QStringLiteral("from_name")));

    site.clearRequests();
    job.link = site.articleUrl(false);
    Json again = parsedDocument(TwoPages);
    ASSERT_TRUE(collectArticle(again));
    const QList<FixtureSite::Request> own = site.requestsTo(QStringLiteral("/art/"));
    ASSERT_EQ(own.size(), 2);
    EXPECT_TRUE(own[0].cookie.contains(QStringLiteral("sid=secret-login")));
    EXPECT_TRUE(own[1].cookie.contains(QStringLiteral("from_ip=127.0.0.1"))) << "the first answer's cookie";
    EXPECT_TRUE(job.datacj.lgcookies.contains(QStringLiteral("from_ip")));
}

TEST_F(CollectPagesTest, AddressesAreLoggedWithoutTheirPasswords)
{
    // Pages, next pages and paging pages of a site that takes its login in the address.
    const QString login = QStringLiteral("http://reader:pa55word@127.0.0.1:%1").arg(site.port());
    job.link = login + QStringLiteral("/art/utf8/1.html");
    Json document = parsedDocument(TwoPages);
    ASSERT_TRUE(collectArticle(document));
    job.datacj.subpageflag = 2;
    job.datacj.subpageRL2 = QStringLiteral("<%var%>/art/pn/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    job.datacj.subpagestart = QStringLiteral("01");
    job.datacj.subpageend = QStringLiteral("03");
    job.datacj.subpagestep = 1;
    Json paging = pagingDocument(login + QStringLiteral("/art/pn/a.html"));
    CollectPaging(job, paging, QString());
    EXPECT_EQ(value(paging, "内容页", "正文"), QStringLiteral("#-^-#第01页#-^-##-0-#第02页"));
    // The addresses the steps log (the values of the items are the page's text, links made absolute in it).
    for (const RecordingLogSink::Line &line : log.lines) {
        if (line.view == WorkView::Info || line.colour == LogColour::Blue ||
            line.text.startsWith(QStringLiteral("http"))) {
            EXPECT_FALSE(line.text.contains(QStringLiteral("pa55word"))) << line.text.toStdString();
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("执行：开始采集分页: http://reader:***@127.0.0.1")));
}

TEST_F(CollectPagesTest, AttemptsWithTheAccessDelayBeforeEach)
{
    runState().NetAttempts = 3;
    job.datacj.accessdelay = 1;
    Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
    page["url"] = site.url(QStringLiteral("/art/fail.html")).toStdString();
    QString html = QStringLiteral("old");
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    EXPECT_FALSE(FetchCollectPage(job, page, html, job.listlink));
    EXPECT_TRUE(html.isEmpty());
    const QList<FixtureSite::Request> tries = site.requestsTo(QStringLiteral("/art/fail.html"));
    ASSERT_EQ(tries.size(), 3);
    EXPECT_GE(tries[0].receivedMs - started, 900);
    EXPECT_GE(tries[1].receivedMs - tries[0].receivedMs, 900);
    EXPECT_GE(tries[2].receivedMs - tries[1].receivedMs, 900);
    EXPECT_EQ(
        lines(WorkView::Info, LogColour::Green).count(QStringLiteral("状态：访问网页失败，尝试重新访问")), 2);
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Red).contains(QStringLiteral("错误：访问采集页网址失败！")));
    EXPECT_EQ(runState().FailedListFetches, 1);
    EXPECT_TRUE(runState().Working);
}

TEST_F(CollectPagesTest, FailuresOutsideARunStopTheWork)
{
    runState().Working = false;
    Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
    page["url"] = site.url(QStringLiteral("/art/fail.html")).toStdString();
    QString html;
    EXPECT_FALSE(FetchCollectPage(job, page, html, QString()));
    EXPECT_TRUE(runState().StopRequested);
    EXPECT_EQ(runState().FailedListFetches, 0);
    EXPECT_FALSE(
        lines(WorkView::Info, LogColour::Red).contains(QStringLiteral("错误：访问采集页网址失败！")));

    runState().StopRequested = false;
    EXPECT_EQ(FetchPagingPage(job, site.url(QStringLiteral("/art/fail.html")), QString(), QString()),
              QString());
    EXPECT_TRUE(runState().StopRequested);
}

TEST_F(CollectPagesTest, PagesThatGiveNothing)
{
    Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
    QString html;
    EXPECT_FALSE(FetchCollectPage(job, page, html, QString()));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Green), QStringList{QStringLiteral("状态：无有效采集页网址")});
    EXPECT_EQ(hits(QStringLiteral("/")), 0);

    log.lines.clear();
    page["url"] = site.url(QStringLiteral("/empty.html")).toStdString();
    EXPECT_FALSE(FetchCollectPage(job, page, html, QString()));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Red), QStringList{QStringLiteral("错误：采集结果为空！")});
    EXPECT_EQ(runState().FailedListFetches, 0) << "an empty page was fetched";

    // A stop before the first attempt fetches nothing.
    runState().StopRequested = true;
    page["url"] = site.articleUrl(false).toStdString();
    EXPECT_FALSE(FetchCollectPage(job, page, html, QString()));
    EXPECT_EQ(hits(QStringLiteral("/art/")), 0);
}

TEST_F(CollectPagesTest, HijackedAnswersAreFetchedAgain)
{
    BaseSettings.Trojancode = FixtureSite::hijackSignature().toLower();
    Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
    QString html;
    page["url"] = site.url(QStringLiteral("/hijack/first.html")).toStdString();
    ASSERT_TRUE(FetchCollectPage(job, page, html, QString()));
    EXPECT_EQ(hits(QStringLiteral("/hijack/first.html")), 3);
    EXPECT_FALSE(html.contains(FixtureSite::hijackSignature()));

    // Six series at most; the sixth page is used as it came.
    page["url"] = site.url(QStringLiteral("/hijack/always.html")).toStdString();
    ASSERT_TRUE(FetchCollectPage(job, page, html, QString()));
    EXPECT_EQ(hits(QStringLiteral("/hijack/always.html")), 6);
    EXPECT_TRUE(html.contains(FixtureSite::hijackSignature()));
}

// List pages, lower-level list pages and collection pages fetch through one series of attempts: the same
// counts, the same retry line, the cookies of every answer so far on the next attempt. Only how a stop is
// heard differs: an article's page ends the work, the list round only looks and ends itself.
TEST_F(CollectPagesTest, ListAndCollectionPagesShareOneSeriesOfAttempts)
{
    BaseSettings.Trojancode = FixtureSite::hijackSignature().toLower();
    job.datacj.syncookies = true;
    struct Fetcher
    {
        const char *name;
        std::function<QString(const QString &url)> fetch;
        bool stopEndsTheWork;
    };
    const Fetcher fetchers[] = {
        {"list page",
         [this](const QString &url) {
             job.listlink = url;
             return FetchListPage(job);
         },
         false},
        {"lower list page", [this](const QString &url) { return FetchSubListPage(job, job.listlink, url); },
         false},
        {"collection page",
         [this](const QString &url) {
             Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
             page["url"] = url.toStdString();
             QString html;
             FetchCollectPage(job, page, html, job.listlink);
             return html;
         },
         true},
    };
    for (const Fetcher &fetcher : fetchers) {
        SCOPED_TRACE(fetcher.name);
        FixtureSite own;
        job.listlink = own.url(QStringLiteral("/utf8/list.html"));
        job.datacj.Urllist = job.listlink;
        job.datacj.lgcookies = QStringLiteral("sid=secret-login");

        // Two hijacked answers: three series of one attempt, each sending what the answers before set.
        runState().NetAttempts = 1;
        const QString page = fetcher.fetch(own.url(QStringLiteral("/hijack/first.html")));
        EXPECT_FALSE(page.isEmpty());
        EXPECT_FALSE(page.contains(FixtureSite::hijackSignature()));
        const QList<FixtureSite::Request> series = own.requestsTo(QStringLiteral("/hijack/first.html"));
        ASSERT_EQ(series.size(), 3);
        EXPECT_FALSE(series[0].cookie.contains(QStringLiteral("from_ip")));
        EXPECT_TRUE(series[1].cookie.contains(QStringLiteral("from_ip=127.0.0.1")));
        EXPECT_TRUE(series[2].cookie.contains(QStringLiteral("sid=secret-login")));

        // A failing site: every attempt of the series, the retry line between them.
        log.lines.clear();
        runState().NetAttempts = 3;
        EXPECT_EQ(fetcher.fetch(own.url(QStringLiteral("/art/fail.html"))), QString());
        EXPECT_EQ(own.requestsTo(QStringLiteral("/art/fail.html")).size(), 3);
        EXPECT_EQ(
            lines(WorkView::Info, LogColour::Green).count(QStringLiteral("状态：访问网页失败，尝试重新访问")),
            2);

        // A stop before the first attempt asks nothing.
        own.clearRequests();
        runState().StopRequested = true;
        EXPECT_EQ(fetcher.fetch(own.url(QStringLiteral("/utf8/list.html"))), QString());
        EXPECT_TRUE(own.requests().isEmpty());
        EXPECT_EQ(runState().Working, !fetcher.stopEndsTheWork);
        runState().StopRequested = false;
        runState().Working = true;
    }
}

TEST_F(CollectPagesTest, LocalFilesAsCollectionPages)
{
    QTemporaryDir local;
    ASSERT_TRUE(writeTestFile(
        local.filePath(QStringLiteral("1.html")),
        QStringLiteral("<meta charset=\"utf-8\"><h1 class=\"title\">本地</h1><a data-next=\"2\">").toUtf8()));
    ASSERT_TRUE(writeTestFile(
        local.filePath(QStringLiteral("2.html")),
        QStringLiteral("<meta charset=\"utf-8\"><div class=\"author\">本地作者</div>").toUtf8()));
    const QString file = QStringLiteral("file://") + local.filePath(QStringLiteral("1.html"));
    struct Case
    {
        QString origin;
        bool read;
    } cases[] = {
        {QString(), true}, // the rule's own configuration
        {QStringLiteral("file://") + local.filePath(QStringLiteral("list.html")), true},
        {site.url(QStringLiteral("/utf8/list.html")), false},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        Json page = parsedDocument(QStringLiteral(R"({"url":""})"));
        page["url"] = file.toStdString();
        QString html;
        EXPECT_EQ(FetchCollectPage(job, page, html, c.origin), c.read) << c.origin.toStdString();
        EXPECT_EQ(html.contains(QStringLiteral("本地")), c.read);
        EXPECT_EQ(lines(WorkView::Info, LogColour::Red)
                      .contains(QStringLiteral("错误：网页中的本地文件地址不允许读取：") + file),
                  !c.read);
    }
    // A local page may name the next local page; the chain then reads it.
    job.link = file;
    job.listlink.clear();
    Json document = parsedDocument(TwoPages);
    ASSERT_TRUE(collectArticle(document));
    EXPECT_EQ(value(document, "作者页", "作者"), QStringLiteral("本地作者"));
}

TEST_F(CollectPagesTest, PagingByLinks)
{
    job.datacj.subpageflag = 1;
    job.datacj.subpagemax = 10;
    job.datacj.RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>");
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    job.link = site.url(QStringLiteral("/art/pl/1.html"));
    job.listtitle = QStringLiteral("分页文章");
    Json document = pagingDocument(QString());
    Json &page = document["内容页"];
    page["url"] = job.link.toStdString();
    QString html;
    ASSERT_TRUE(FetchCollectPage(job, page, html, job.listlink));
    AnalysePageItems(job, document, html, 0);
    ASSERT_EQ(ProcessDataItems(job, page, {.main = true}), ItemsAccepted);
    CollectPaging(job, document, html);
    // Before the chain, each paging page's part is marked; page 1 (linked back) and page 2 (linked from
    // every page) are fetched once.
    EXPECT_EQ(value(document, "内容页", "正文"), QStringLiteral("第1页#-^-##-0-#第2页#-^-##-0-#第3页"));
    EXPECT_EQ(value(document, "内容页", "后页"), QStringLiteral("#-^-#第2页#-^-##-0-#第3页"));
    EXPECT_EQ(hits(QStringLiteral("/art/pl/1.html")), 1);
    EXPECT_EQ(hits(QStringLiteral("/art/pl/2.html")), 1);
    const QList<FixtureSite::Request> third = site.requestsTo(QStringLiteral("/art/pl/3.html"));
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].referer, site.url(QStringLiteral("/art/pl/2.html")));
    ASSERT_EQ(ProcessDataItems(job, page, {.paging = true}), ItemsAccepted);
    EXPECT_EQ(value(document, "内容页", "正文"), QStringLiteral("第1页#-0-#第2页#-0-#第3页"));
    EXPECT_EQ(value(document, "内容页", "后页"), QStringLiteral("第2页#-0-#第3页"));
    EXPECT_EQ(value(document, "内容页", "标题"), QStringLiteral("分页文章"));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Black).count(QStringLiteral("状态：分页采集完成")), 2);
}

TEST_F(CollectPagesTest, PagingByLinksEnds)
{
    job.datacj.subpageflag = 1;
    job.datacj.RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>");
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    QString manyLinks = QStringLiteral("<div class=\"text\">第1页</div><div class=\"pages\">");
    for (int k = 2; k <= 100001; ++k)
        manyLinks += QStringLiteral("<a href=\"%1.html\">%1</a>").arg(k);
    manyLinks += QStringLiteral("</div>");
    struct Case
    {
        const char *path;
        int subpagemax;
        QString html; // the paging page's own source; empty: as fetched
        QStringList fetched;
        QString body;
        QString line;
        bool neverRuns = false; // the green hint that a maximum below 2 fetches no paging page
    } cases[] = {
        {"/art/pl/1.html", 1, QString(), {}, QStringLiteral("第1页"), QString(), true},
        // As a rule made before new rules got a maximum stores it.
        {"/art/pl/1.html", 0, QString(), {}, QStringLiteral("第1页"), QString(), true},
        {"/art/pl/chain/1.html",
         5,
         QString(),
         {"/art/pl/chain/2.html", "/art/pl/chain/3.html", "/art/pl/chain/4.html", "/art/pl/chain/5.html"},
         QStringLiteral("第1页#-0-#第2页#-0-#第3页#-0-#第4页#-0-#第5页"),
         QString()},
        // A paging page that is a 404 gives no items and no further links.
        {"/art/pl/gone.html",
         10,
         QString(),
         {"/art/pl/missing.html"},
         QStringLiteral("第1页"),
         QStringLiteral("提示：数据分页-分析分页区域无匹配")},
        // 100,000 links, of which the rule's limit takes three.
        {"/art/pl/chain/1.html",
         4,
         manyLinks,
         {"/art/pl/chain/2.html", "/art/pl/chain/3.html", "/art/pl/chain/4.html"},
         QStringLiteral("第1页#-0-#第2页#-0-#第3页#-0-#第4页"),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        site.clearRequests();
        log.lines.clear();
        job.datacj.subpagemax = c.subpagemax;
        Json document = pagingDocument(site.url(QString::fromUtf8(c.path)));
        QString html = c.html;
        if (html.isEmpty()) {
            ASSERT_TRUE(FetchCollectPage(job, document["内容页"], html, QString()));
            site.clearRequests();
        }
        AnalysePageItems(job, document, html, 0);
        CollectPaging(job, document, html);
        QStringList fetched;
        for (const FixtureSite::Request &request : site.requests())
            fetched.append(request.path);
        EXPECT_EQ(fetched, c.fetched);
        ASSERT_EQ(ProcessDataItems(job, document["内容页"], {.paging = true}), ItemsAccepted);
        EXPECT_EQ(value(document, "内容页", "正文"), c.body);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(lines(WorkView::Info, LogColour::Black).contains(c.line));
        }
        EXPECT_EQ(
            lines(WorkView::Info, LogColour::Green)
                .count(QStringLiteral("提示：数据分页-采集方式中最大分页数小于2，不采集分页，请检查采集规则-"
                                      "数据分页-采集方式中的最大分页数")),
            c.neverRuns ? 1 : 0);
    }
}

TEST_F(CollectPagesTest, APagingPageThatStalls)
{
    runState().ReadTimeoutSeconds = 1;
    job.datacj.subpageflag = 1;
    job.datacj.subpagemax = 5;
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    Json document = pagingDocument(site.url(QStringLiteral("/art/pl/x.html")));
    const QString html = QStringLiteral("<div class=\"text\">第1页</div><a href=\"/stall.html\">2</a>");
    AnalysePageItems(job, document, html, 0);
    CollectPaging(job, document, html);
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Black)
                    .contains(QStringLiteral("提示：未访问到分页网址，请检查分页网址是否正确")));
    EXPECT_EQ(value(document, "内容页", "正文"), QStringLiteral("第1页"));
    EXPECT_TRUE(runState().Working) << "paging never fails the article";
    EXPECT_FALSE(runState().StopRequested);
}

TEST_F(CollectPagesTest, PagingByNumbers)
{
    job.datacj.subpageflag = 2;
    job.datacj.subpageRL2 = QStringLiteral("<%var%>/art/pn/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    job.datacj.subpagestart = QStringLiteral("01");
    job.datacj.subpageend = QStringLiteral("10");
    job.datacj.subpagestep = 1;
    const auto pagesTo = [](int last) {
        QStringList parts;
        for (int n = 0; n <= last; ++n)
            parts.append(QStringLiteral("第%1页").arg(n, 2, 10, QLatin1Char('0')));
        return parts.join(QStringLiteral("#-0-#"));
    };
    struct Case
    {
        const char *name;
        QString validCode;
        int validWhenHeld;
        QString endCode;
        int endWhenHeld;
        QString body;
        QString line;
    } cases[] = {
        {"no codes", QString(), 0, QString(), 0, pagesTo(9), QString()},
        {"end code held", QString(), 0, QStringLiteral("末页"), 1, pagesTo(7),
         QStringLiteral("提示：已到达尾页")},
        {"end code missing", QString(), 0, QStringLiteral("下一页"), 0, pagesTo(7),
         QStringLiteral("提示：已到达尾页")},
        {"valid code must be missing", QStringLiteral("<!--ad-->"), 0, QString(), 0, pagesTo(4),
         QStringLiteral("提示：非有效分页")},
        {"valid code held by all", QStringLiteral("class=\"TEXT\""), 1, QString(), 0, pagesTo(9), QString()},
        // An empty valid-page code is never held: with "valid when held" no page is valid.
        {"empty valid code", QString(), 1, QString(), 0, pagesTo(0), QStringLiteral("提示：非有效分页")},
        // The paging page itself is already the last.
        {"first page is last", QString(), 0, QStringLiteral("第00页"), 1, pagesTo(0), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearRequests();
        log.lines.clear();
        job.datacj.subpagecode = c.validCode;
        job.datacj.spcodevalid = c.validWhenHeld;
        job.datacj.subpageendcode = c.endCode;
        job.datacj.spendcodevalid = c.endWhenHeld;
        Json document = pagingDocument(site.url(QStringLiteral("/art/pn/a.html")));
        QString html;
        ASSERT_TRUE(FetchCollectPage(job, document["内容页"], html, QString()));
        AnalysePageItems(job, document, html, 0);
        CollectPaging(job, document, html);
        ASSERT_EQ(ProcessDataItems(job, document["内容页"], {.paging = true}), ItemsAccepted);
        EXPECT_EQ(value(document, "内容页", "正文"), c.body);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(lines(WorkView::Info, LogColour::Black).contains(c.line));
        }
        for (const FixtureSite::Request &request : site.requestsTo(QStringLiteral("/art/pn/a_"))) {
            EXPECT_EQ(request.cookie.isEmpty(), true) << "the rule keeps no cookies";
        }
    }
}

TEST_F(CollectPagesTest, PagingSettingsThatCannotWork)
{
    const QString html = QStringLiteral("<div class=\"text\">第1页</div>");
    struct Case
    {
        int mode;
        std::function<void(TRDataCj &)> set;
        QStringList lines;
    } cases[] = {
        {1,
         [](TRDataCj &r) { r.RLpage = QStringLiteral("<div>"); },
         {"错误：数据分页-采集方式中分页区域规则无效",
          "提示：请检查采集规则-数据分页-采集方式中的分页区域规则"}},
        {1,
         [](TRDataCj &r) { r.subpageRL = QStringLiteral("<a href=\"<%content%>\">"); },
         {"错误：数据分页-采集方式中分页链接规则无效",
          "提示：请检查采集规则-数据分页-采集方式中的分页链接规则"}},
        {2,
         [](TRDataCj &r) { r.subpageRL2 = QStringLiteral("  "); },
         {"错误：数据分页-逻辑方式中当前网址分解规则未填或无效",
          "提示：请检查采集规则-数据分页-逻辑方式中的当前网址分解栏"}},
        {2,
         [](TRDataCj &r) { r.subpagestart.clear(); },
         {"错误：数据分页-逻辑方式中分页增量起始编号未填",
          "提示：请检查采集规则-数据分页-逻辑方式中的分页增量起始编号栏"}},
        {2,
         [](TRDataCj &r) { r.subpageend.clear(); },
         {"错误：数据分页-逻辑方式中分页增量结束编号未填",
          "提示：请检查采集规则-数据分页-逻辑方式中的分页增量结束编号栏"}},
        {2,
         [](TRDataCj &r) { r.subpageurl2 = QStringLiteral("a_<%step%>.html"); },
         {"错误：数据分页-逻辑方式中分页网址合成规则未填或无效",
          "提示：请检查采集规则-数据分页-逻辑方式中的分页网址合成栏"}},
    };
    for (const Case &c : cases) {
        TRDataCj rule;
        rule.subpageflag = c.mode;
        rule.subpagemax = 5;
        rule.subpageRL2 = QStringLiteral("<%var%>/<%fileid%>.html");
        rule.subpagestart = QStringLiteral("1");
        rule.subpageend = QStringLiteral("3");
        rule.subpagestep = 1;
        rule.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
        c.set(rule);
        job.datacj = rule;
        log.lines.clear();
        site.clearRequests();
        Json document = pagingDocument(site.url(QStringLiteral("/art/pn/a.html")));
        CollectPaging(job, document, html);
        QStringList shown;
        for (const RecordingLogSink::Line &line : log.lines)
            shown.append(line.text);
        EXPECT_EQ(shown, c.lines);
        EXPECT_TRUE(site.requests().isEmpty());
    }
    // Without a page that owns the paging there is nothing to page.
    log.lines.clear();
    job.datacj.subpageflag = 1;
    Json document = parsedDocument(QStringLiteral(R"({"内容页":{"url":"http://x.test/","items":{}}})"));
    CollectPaging(job, document, html);
    EXPECT_EQ(lines(WorkView::Info, LogColour::Purple),
              QStringList{QStringLiteral("警告：分页所属采集页网址无效，不能采集分页")});
}

TEST_F(CollectPagesTest, ARuleRowOfTheSettingsDatabase)
{
    // A rule as the editor stores it: two pages, numbered paging on the first, cleaning groups.
    QString pageconfig = QStringLiteral(
        R"({"内容页":{"url":"","rule":"","urlrule":"","isspparent":true,"items":{)"
        R"("正文":{"mod":0,"rule":"<div class=\"text\"><%content%></div>","issp":true,"zlgroup":"页码",)"
        R"("hzlgroup":"署名","istotrim":true}}}})");
    const QString zhengliitem =
        CleaningGroupBlock(QStringLiteral("页码"),
                           QStringLiteral("<%~%>第<%itemdata%>页<%=%>P<%itemdata%><%~%>")) +
        QStringLiteral("\r\n") +
        CleaningGroupBlock(QStringLiteral("署名"), QStringLiteral("<%~%>P00<%=%><[列表标题]>:P00<%~%>"));
    const int id = insertTestRow(
        DM->FConnbase(), QStringLiteral("rule_c"),
        {{"name", QStringLiteral("数字分页")},
         {"Urllist", site.url(QStringLiteral("/utf8/list.html"))},
         {"subpageflag", 2},
         {"subpageRL2", QStringLiteral("<%var%>/art/pn/<%fileid%>.html")},
         {"subpageurl2", QStringLiteral("<%fileid%>_<%step%>.html")},
         {"subpagestart", QStringLiteral("01")},
         {"subpageend", QStringLiteral("03")},
         {"subpagestep", QStringLiteral("1")},
         {"zhengliname", QStringLiteral("页码\r\n署名")},
         {"zhengliitem", zhengliitem},
         {"configs", PageConfig::WriteRuleConfigs(false, false, QString(), QString(), pageconfig)}});
    ASSERT_GT(id, 0);
    ASSERT_TRUE(LoadCjRule(job.datacj, QString::number(id)));
    job.listtitle = QStringLiteral("数字文章");
    job.link = site.url(QStringLiteral("/art/pn/a.html"));
    Json document;
    ASSERT_TRUE(JsonText::parseObject(job.datacj.pageconfig, &document));
    ASSERT_TRUE(collectArticle(document));
    EXPECT_EQ(value(document, "内容页", "正文"), QStringLiteral("数字文章:P00#-0-#P01#-0-#P02"));

    // The step is read in 64 bits.
    const int wide = insertTestRow(
        DM->FConnbase(), QStringLiteral("rule_c"),
        {{"name", QStringLiteral("大步长")}, {"subpagestep", QStringLiteral("999999999999999")}});
    TRDataCj rule;
    ASSERT_TRUE(LoadCjRule(rule, QString::number(wide)));
    EXPECT_EQ(rule.subpagestep, Q_INT64_C(999999999999999));
}

} // namespace
