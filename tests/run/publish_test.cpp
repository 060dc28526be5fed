/*
 * Runs PublishArticle against a test site and checks three things: the request that arrived, the
 * verdict that came back and the lines shown in the log. A test shapes the fixture's job, sets the
 * site's answer and publishes. Length limits, translation, accounts and encoding are applied
 * before the POST, so a failure in the tested limits, translation or encoding must leave the
 * site's request count unchanged. Site, log and job keep their contents between posts of one test,
 * which is why loops compare counts from before and after, clear the log or build a new job.
 */
#include "engine/net/curltransfer.h"
#include "engine/net/nethttp.h"
#include "engine/text/random.h"
#include "publishfixture.h"
#include "run/publish.h"
#include "support/rawserver.h"

#include <QSet>

namespace {

using Answer = PublishingEndpoint::Answer;

// Adds account handling to the publishing fixture; the job, the site and the log checks come from
// the base class.
class PublishArticleTest : public PublishFixture
{
protected:
    // The account parameters, the list of accounts and the uploaded files, with the grid listing "user".
    void useAccounts(const QString &userlist)
    {
        // puser and ppsw hold the names of the parameters, not the account itself; the account
        // comes from userlist, one name=password per line. The grid line is inserted at index 1,
        // between title and content, so a test can tell replacing it in place from appending it.
        TRDataPost &post = job.datapost;
        post.puser = QStringLiteral("user");
        post.ppsw = QStringLiteral("psw");
        post.userlist = userlist;
        job.postparas.insert(1, {.name = QStringLiteral("user"), .value = QStringLiteral("template-user")});
    }
};

TEST_F(PublishArticleTest, SendsEveryParameterOnceInTheRuleCodePage)
{
    // Code page 936 is GBK, so the same Chinese text travels as different bytes in the two passes
    // and must still be read back equal.
    for (const int codePage : {936, 0}) {
        SCOPED_TRACE(codePage);
        // A new job per pass keeps the parameters appended below from piling up.
        newJob(QStringLiteral("标题 A"), QStringLiteral("<p>正文</p>\r\n第二#-0-#行#-^-#尾\n"));
        job.datapost.codepage = codePage;
        job.datapost.postreferer = QStringLiteral("http://my.site/admin/");
        // Unescaped, the ampersand, equals sign, plus and blank would split or alter the form
        // field.
        job.postparas.append({.name = QStringLiteral("tag"), .value = QStringLiteral("a&b=c+d 中")});
        job.postparas.append({.name = QString(), .value = QStringLiteral("nameless lines are dropped")});
        useAccounts(QStringLiteral("bob=s3cret"));
        job.datapost.pfiles = QStringLiteral("files");
        job.upfiles = QStringLiteral("http://my.site/up/a.jpg,http://my.site/up/b.jpg");
        // The site has to decode with the code page the job encodes with, or the comparisons below
        // would fail on correct data.
        site.setCodePage(codePage);
        const qsizetype before = site.count(QStringLiteral("/post"));

        const PublishResult result = PublishArticle(job);

        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.accepted);
        // The site counts over both passes, so the difference is what shows one POST per article.
        // It is an ASSERT because last() needs a request.
        ASSERT_EQ(site.count(QStringLiteral("/post")), before + 1);
        const PublishingEndpoint::Request sent = site.requests(QStringLiteral("/post")).last();
        // The account replaces the grid's line in place; password and files are added once each.
        EXPECT_EQ(sent.names(), QStringList({"title", "user", "content", "tag", "psw", "files"}));
        EXPECT_EQ(sent.value("title"), QStringLiteral("标题 A"));
        EXPECT_EQ(sent.value("user"), QStringLiteral("bob"));
        EXPECT_EQ(sent.value("psw"), QStringLiteral("s3cret"));
        // Line breaks go (only CR LF), separators go.
        EXPECT_EQ(sent.value("content"), QStringLiteral("<p>正文</p>第二行尾\n"));
        EXPECT_EQ(sent.value("tag"), QStringLiteral("a&b=c+d 中"));
        EXPECT_EQ(sent.value("files"), job.upfiles);
        EXPECT_EQ(sent.referer, QStringLiteral("http://my.site/admin/"));
    }
    // One call for each of the two code pages.
    EXPECT_EQ(acceptedCalls, 2);
    EXPECT_TRUE(hasInfo(LogColour::Black, QStringLiteral("执行：文章发布开始")));
    EXPECT_TRUE(hasInfo(LogColour::Black, QStringLiteral("状态：文章发布完成")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Green, QStringLiteral(">>发布参数项：")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("user=bob")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("psw=******")));
    EXPECT_TRUE(hasLine(WorkView::codeview_result, LogColour::Green, QStringLiteral(">>发布返回信息：")));
    EXPECT_TRUE(hasLine(WorkView::codeview_result, LogColour::Black, QStringLiteral("1\r\n")));
    // The real password reached the site, as checked above, but no view may show it; the plan's
    // own post log is checked separately in the next line.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(PlanLogPost.contains(QStringLiteral("psw=******")));
}

TEST_F(PublishArticleTest, CollectedTextReachesTheSiteAsCollected)
{
    Json document;
    // The text of the second item looks like tags and item references. It is collected data and
    // has to arrive unchanged, even though it names a real item.
    ASSERT_TRUE(JsonText::parse(QStringLiteral(R"({"内容页": {"items": {
        "标题": {"value": "T"},
        "正文": {"value": "<p>ASP：<%= Now() %> <% x %> <[标题]></p>#-0-#<p>二</p>"},
        "图片": {"isurl": true, "splitcode": "<br>", "value": "a.jpg#-0-#b.jpg"}}}})"),
                                &document));
    // The unknown tag stands in the rule itself and vanishes, unlike the same kind of text inside
    // a collected value. Values put in must therefore not be scanned again.
    job.postparas[0].rule = QStringLiteral("<[标题]><%leftover%>");
    // Two kinds of joining meet here: the parts of the text are joined with nothing between them,
    // those of the picture item with its splitcode, giving a.jpg<br>b.jpg.
    job.postparas[1].rule = QStringLiteral("<[正文]><[图片]>");
    // Fills the parameter values from their rules, so it has to run before PublishArticle, which
    // sends the values.
    MergePageItems(document, job);
    ASSERT_TRUE(PublishArticle(job).ok);
    const PublishingEndpoint::Request sent = site.requests().last();
    EXPECT_EQ(sent.value("title"), QStringLiteral("T"));
    EXPECT_EQ(sent.value("content"),
              QStringLiteral("<p>ASP：<%= Now() %> <% x %> <[标题]></p><p>二</p>a.jpg<br>b.jpg"));
}

TEST_F(PublishArticleTest, AnswersAndTheirVerdicts)
{
    // Without simulated posting and without a code, success is an answer that is just 1 after
    // trimming, or one that contains [ok] in either case or [Reply]; "11" is no success, and the
    // HTTP status does not matter. A code is searched for anywhere in the answer, ignoring case.
    // Simulated posting without a code expects an empty answer and then does look at the status:
    // empty with 500 fails.
    struct Case
    {
        bool simulated;
        const char *okCode;
        Answer answer;
        bool ok;
        const char *red; // the error line of a refusal
    };
    const QList<Case> cases = {
        {false, "", PublishingEndpoint::page(" 1 \r\n"), true, ""},
        {false, "", PublishingEndpoint::page("[OK]"), true, ""},
        {false, "", PublishingEndpoint::page("<b>[Reply]</b>"), true, ""},
        {false, "", PublishingEndpoint::page("1", 500), true, ""},
        {false, "", PublishingEndpoint::page("11"), false, "错误：未返回成功标志，发布失败"},
        {false, "", PublishingEndpoint::page(""), false, "错误：未返回成功标志，发布失败"},
        {false, "10", PublishingEndpoint::page("10"), true, ""},
        {false, "发表成功", PublishingEndpoint::page("<p>发表成功</p>"), true, ""},
        {false, "SUCCESS", PublishingEndpoint::page("success!"), true, ""},
        {false, "xyz", PublishingEndpoint::page("10"), false, "错误：返回代码未包含成功特征码，发布失败"},
        {true, "发表成功", PublishingEndpoint::page("发表成功"), true, ""},
        {true, "发表成功", PublishingEndpoint::page("1"), false, "错误：返回代码未包含成功特征码，发布失败"},
        {true, "", PublishingEndpoint::page(""), true, ""},
        {true, "", PublishingEndpoint::page("", 500), false, "错误：返回HTTP状态500，发布失败"},
        {true, "", PublishingEndpoint::page("", 404), false, "错误：返回HTTP状态404，发布失败"},
        {true, "", PublishingEndpoint::page("[ok]"), false,
         "错误：返回代码非空值，与成功特征码不符，发布失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer.body.constData()) + " / " + std::to_string(c.answer.status));
        log.lines.clear();
        // Counter and log are set back for each case, since both are checked for this case alone.
        acceptedCalls = 0;
        job.datapost.isloginpost = c.simulated;
        job.datapost.postokcode = QString::fromUtf8(c.okCode);
        site.setAnswers(QStringLiteral("/post"), {c.answer});
        const qsizetype before = site.count(QStringLiteral("/post"));

        const PublishResult result = PublishArticle(job);

        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.accepted, c.ok);
        EXPECT_EQ(acceptedCalls, c.ok ? 1 : 0);
        // Refused articles too are posted exactly once; a bad verdict does not lead to a second
        // attempt.
        EXPECT_EQ(site.count(QStringLiteral("/post")), before + 1);
        EXPECT_EQ(hasInfo(LogColour::Black, QStringLiteral("状态：文章发布完成")), c.ok);
        if (c.ok) {
            EXPECT_EQ(redLines(), 0);
            continue;
        }
        EXPECT_TRUE(hasInfo(LogColour::Red, QString::fromUtf8(c.red)));
        // The hint follows the same order as the verdict: simulated posting first, then whether a
        // success code is set. Dereferencing okCode tests for a non-empty string, as "" starts
        // with the terminating zero.
        const QString hint =
            c.simulated
                ? QStringLiteral("提示：1.如果是使用接口发布，请检查是否错误的开启了发布规则-模拟发布功能")
            : *c.okCode ? QStringLiteral("提示：1.请查看信息栏-返回信息窗内容获取更多信息")
                        : QStringLiteral("提示：请查看信息栏-返回信息窗内容获取更多信息");
        EXPECT_TRUE(hasInfo(LogColour::Green, hint));
    }
}

TEST_F(PublishArticleTest, TheSiteCookiesServeOnlySimulatedPosting)
{
    // Cookies are set although simulated posting is off: they must not be sent, and PublishArticle
    // also clears them and the syncookies flag in the job.
    job.datapost.postcookies = QStringLiteral("sid=old");
    job.datapost.syncookies = true;
    site.setAnswers(QStringLiteral("/post"), {{.body = "1", .setCookie = "sid=new; Path=/"}});
    ASSERT_TRUE(PublishArticle(job).ok);
    EXPECT_EQ(site.requests().last().cookie, QString());
    EXPECT_EQ(job.datapost.postcookies, QString());
    EXPECT_FALSE(job.datapost.syncookies);

    job.datapost.isloginpost = true;
    // The site still answers 1, and simulated posting without a code would take any non-empty
    // answer as a failure.
    job.datapost.postokcode = QStringLiteral("1");
    // Has to be set again because the first call emptied it.
    job.datapost.postcookies = QStringLiteral("sid=old");
    job.datapost.syncookies = true;
    ASSERT_TRUE(PublishArticle(job).ok);
    // The request carries the old cookie; the new one from the answer is taken into the job
    // afterwards, for later requests.
    EXPECT_EQ(site.requests().last().cookie, QStringLiteral("sid=old"));
    EXPECT_TRUE(job.datapost.postcookies.contains(QStringLiteral("sid=new")));
}

TEST_F(PublishArticleTest, NoAnswerFailsAfterExactlyOnePost)
{
    // The connection is dropped without an answer, so the site may or may not have stored the
    // article. Posting again could publish it twice.
    site.setAnswers(QStringLiteral("/post"), {PublishingEndpoint::reset()});
    PublishResult result = PublishArticle(job);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(acceptedCalls, 0);
    EXPECT_EQ(site.count(QStringLiteral("/post")), 1) << "a publishing POST is never repeated";
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：未接收到有效返回信息，请检查网络连接")));
    EXPECT_TRUE(
        hasInfo(LogColour::Green, QStringLiteral("提示：4.请在系统-基本设置窗口设置适当的访问网络超时时间")));
    // A network failure concerns this article only and must not be turned into a stop of the run.
    EXPECT_FALSE(runState().StopRequested);

    // A stop while the site keeps the request waiting: no error line, the stop stays for the run to see.
    log.lines.clear();
    site.setAnswers(QStringLiteral("/post"), {PublishingEndpoint::stall()});
    // Waits for the second request, the first being the one that was reset, so that the stop
    // arrives while the POST is already waiting for its answer.
    services().idle = [this] {
        if (site.count(QStringLiteral("/post")) == 2)
            runState().StopRequested = true;
    };
    result = PublishArticle(job);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.accepted);
    // A stop asked for by the user is no publishing error, so the red line of the first half must
    // not come back.
    EXPECT_EQ(redLines(), 0);
    EXPECT_TRUE(runState().StopRequested);
    // The site is still holding the unanswered request and is let go only after the call has
    // returned.
    site.releaseStalls();
}

TEST_F(PublishArticleTest, AKeptConnectionThatDiesUnderThePostGetsItOnce)
{
    // The site's picture came over a connection that is still open when the article is posted.
    PostSwallowingSite swallowing;
    PageReply picture;
    // This download leaves the open connection the test depends on, so a failure here must end the
    // test.
    ASSERT_TRUE(HttpGetPage({.url = swallowing.url(QStringLiteral("/pic.png"))}, picture));
    // Same host and port as the picture, so the POST goes out over the kept connection. On its
    // own, curl resends a request when a reused connection dies before any answer, which would
    // post the article twice.
    job.datapost.URLpost = swallowing.url(QStringLiteral("/post"));
    const PublishResult result = PublishArticle(job);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(acceptedCalls, 0);
    EXPECT_EQ(swallowing.posts(), 1) << "a publishing POST is never repeated";
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：未接收到有效返回信息，请检查网络连接")));
    // The connections are closed while the site object still exists; it is destroyed at the end of
    // the test.
    closeIdleConnections();
}

TEST_F(PublishArticleTest, ThePostAndItsTranslationsCarryTheAgentTheRulePicked)
{
    // Two different agents are set so the result tells them apart: the one picked by the rule wins
    // over the settings, for the POST as well as for the translation request.
    BaseSettings.userAgent = QStringLiteral("SettingsAgent/1.0");
    job.datacj.pickedUserAgent = QStringLiteral("RuleAgent/2.0");
    connectTranslation();
    // Only content is listed, so exactly one translation request is expected.
    job.datapost.TransParas = QStringLiteral(",content,");
    EXPECT_TRUE(PublishArticle(job).ok);
    ASSERT_EQ(site.count(QStringLiteral("/post")), 1);
    EXPECT_EQ(site.requests(QStringLiteral("/post")).last().userAgent, QStringLiteral("RuleAgent/2.0"));
    ASSERT_EQ(translation.requestCount(), 1);
    EXPECT_EQ(translation.requests().last().userAgent, QStringLiteral("RuleAgent/2.0"));
    BaseSettings.userAgent.clear();
}

TEST_F(PublishArticleTest, LengthLimits)
{
    // With cut, the value is trimmed and shortened to the upper limit, and the lower limit is
    // checked on what is left: " ab " counts 2, below 3. Without cut, nothing is shortened and
    // blanks count, so "    1234" is 8 long and exceeds 4. Length is counted in UTF-16 units: the
    // emoji takes units 3 and 4, so a cut at 3 would split it and gives "ab". The last upper limit
    // does not fit 32 bits.
    struct Case
    {
        bool cut;
        bool title; // the title's limits, else the body's
        qint64 lower;
        qint64 upper;
        QString value;
        QString sent; // null: refused
        QString red;
    };
    const QString longTitle(100000, QLatin1Char('t'));
    const QList<Case> cases = {
        {true, true, 0, 5, "1234567", "12345", ""},
        {true, true, 0, 80, longTitle, longTitle.left(80), ""},
        {true, true, 0, 3, QString::fromUtf8("ab😀c"), "ab", ""},
        {true, true, 3, 10, " ab ", QString(), "错误：title的字数小于发布设置"},
        {true, true, 3, 10, " \r\n ", QString(), "错误：title无内容"},
        {false, true, 0, 5, "1234567", QString(), "错误：title的字数大于或小于发布设置"},
        {false, true, 3, 10, "ab", QString(), "错误：title的字数大于或小于发布设置"},
        {false, true, 0, 4, "    1234", QString(), "错误：title的字数大于或小于发布设置"},
        {true, false, 0, 100, QString(150, QLatin1Char('b')), QString(100, QLatin1Char('b')), ""},
        {false, false, 0, 100, QString(150, QLatin1Char('b')), QString(),
         "错误：content的字数大于或小于发布设置"},
        {false, false, 1, 9999999999, "body", "body", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.red.isEmpty() ? c.sent.left(20) : c.red).toStdString());
        log.lines.clear();
        newJob(QStringLiteral("title"), QStringLiteral("body"));
        TRDataPost &post = job.datapost;
        post.iscut = c.cut;
        (c.title ? post.Len_t_s : post.Len_c_s) = c.lower;
        (c.title ? post.Len_t_l : post.Len_c_l) = c.upper;
        // Index 0 is the title and index 1 the content, as newJob lays them out.
        job.postparas[c.title ? 0 : 1].value = c.value;
        const qsizetype before = site.count(QStringLiteral("/post"));

        const PublishResult result = PublishArticle(job);

        EXPECT_EQ(result.ok, !c.sent.isNull());
        // Relies on a null QString being distinct from an empty one; rows that are refused use
        // QString().
        if (c.sent.isNull()) {
            EXPECT_EQ(site.count(QStringLiteral("/post")), before);
            EXPECT_TRUE(hasInfo(LogColour::Red, c.red));
            const QString name = c.title ? QStringLiteral("title") : QStringLiteral("content");
            // An empty value points to the collecting rules, a wrong length to the range in the
            // publishing rule, so the two errors lead the user to different settings.
            const QString hint = c.red.endsWith(QStringLiteral("无内容"))
                                     ? QStringLiteral("提示：请检查并修改采集配置-数据项设置中参数") + name +
                                           QStringLiteral("所对应数据项的采集规则或关联整理组")
                                     : QStringLiteral("提示：1.请检查发布规则-基本设置中的") + name +
                                           QStringLiteral("字数范围设置");
            EXPECT_TRUE(hasInfo(LogColour::Green, hint));
            continue;
        }
        ASSERT_EQ(site.count(QStringLiteral("/post")), before + 1);
        EXPECT_EQ(site.requests().last().value(c.title ? "title" : "content"), c.sent);
    }
}

TEST_F(PublishArticleTest, ListedParametersAreTranslatedButNotTheTitle)
{
    connectTranslation();
    // Names stand between commas and are compared without regard to case, so Content selects
    // content. The title is listed on purpose and must still be sent untranslated.
    job.datapost.TransParas = QStringLiteral(",TITLE,Content,tag,");
    job.postparas.append({.name = QStringLiteral("tag"), .value = QStringLiteral("标签")});
    job.postparas.append({.name = QStringLiteral("blank"), .value = QStringLiteral("  ")});
    ASSERT_TRUE(PublishArticle(job).ok);
    const PublishingEndpoint::Request sent = site.requests().last();
    EXPECT_EQ(sent.value("title"), QStringLiteral("标题"));
    EXPECT_EQ(sent.value("content"), QStringLiteral("EN[正文]"));
    EXPECT_EQ(sent.value("tag"), QStringLiteral("EN[标签]"));
    // One request each for content and tag; the title causes none.
    EXPECT_EQ(translation.requestCount(), 2);
    EXPECT_TRUE(hasLine(WorkView::codeview_fx, LogColour::Blue, QStringLiteral(">>正文翻译结果：")));
    EXPECT_TRUE(hasLine(WorkView::codeview_fx, LogColour::Black, QStringLiteral("EN[正文]")));

    // A service that fails, or no translation at all, fails the article before anything is posted.
    const qsizetype posts = site.count(QStringLiteral("/post"));
    translation.answerWith(TranslationStandIn::Answer::ServerError);
    EXPECT_FALSE(PublishArticle(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：content翻译失败")));
    // An empty hook means that no translation is available at all. The article fails just as with
    // a failing service, so it is never published untranslated.
    translateHook() = TranslateHook();
    // The expected error text is the same in both halves, so the earlier line has to go for the
    // check to mean anything.
    log.lines.clear();
    EXPECT_FALSE(PublishArticle(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：content翻译失败")));
    EXPECT_EQ(site.count(QStringLiteral("/post")), posts);
}

TEST_F(PublishArticleTest, UbbLineBreaksAndCodePages)
{
    // isubb turns the HTML tags into square brackets, and iscrlf keeps the CR LF that is dropped
    // in the first test. The blanks around the text go.
    job.datapost.isubb = true;
    job.datapost.iscrlf = true;
    job.postparas[1].value = QStringLiteral("  <b>粗</b>\r\n<i>斜</i>  ");
    ASSERT_TRUE(PublishArticle(job).ok);
    EXPECT_EQ(site.requests().last().value("content"), QStringLiteral("[b]粗[/b]\r\n[i]斜[/i]"));

    // A character the rule's code page cannot carry fails the article; nothing is sent.
    log.lines.clear();
    job.datapost.codepage = 936;
    // GBK has no emoji. The article is given up instead of being sent with a replacement
    // character; the count of 1 below is the earlier post.
    job.postparas[1].value = QString::fromUtf8("表情😀");
    EXPECT_FALSE(PublishArticle(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Black, QStringLiteral("状态：发布参数编码转换失败")));
    EXPECT_EQ(site.count(QStringLiteral("/post")), 1);
}

TEST_F(PublishArticleTest, AccountLines)
{
    // A line is split at its first equals sign, so "a=b=c" gives user a with password b=c. If one
    // side is blank, the other is taken as the user and no password is sent. If both are blank,
    // the value from the grid stays and a warning is shown.
    struct Case
    {
        const char *userlist;
        const char *user;
        const char *password; // null: no password line was given
        bool warned;
    };
    const QList<Case> cases = {
        {"bob=pw", "bob", "pw", false}, {"a=b=c", "a", "b=c", false}, {"a==b", "a", "=b", false},
        {" =x ", "x", nullptr, false},  {"y=", "y", nullptr, false},  {"=", "template-user", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userlist);
        log.lines.clear();
        newJob(QStringLiteral("t"), QStringLiteral("c"));
        useAccounts(QString::fromUtf8(c.userlist));
        ASSERT_TRUE(PublishArticle(job).ok);
        const PublishingEndpoint::Request sent = site.requests().last();
        EXPECT_EQ(sent.value("user"), QString::fromUtf8(c.user));
        // Without a password the parameter has to be missing altogether, not sent as an empty one.
        if (c.password)
            EXPECT_EQ(sent.value("psw"), QString::fromUtf8(c.password));
        else
            EXPECT_EQ(sent.count("psw"), 0);
        EXPECT_EQ(hasInfo(LogColour::Purple, QStringLiteral("警告：帐号密码队列中的帐号行无效，沿用原帐号")),
                  c.warned);
    }

    // Blank lines between two accounts: always one of the two, with its own password.
    QSet<QString> seen;
    // The account is drawn at random. With two equally likely accounts, 24 draws miss one of them
    // about once in 8 million runs (2 to the power of 23).
    for (int draw = 0; draw < 24; ++draw) {
        newJob(QStringLiteral("t"), QStringLiteral("c"));
        useAccounts(QStringLiteral("ann=1\r\n\r\n   \r\nben=2"));
        ASSERT_TRUE(PublishArticle(job).ok);
        const PublishingEndpoint::Request sent = site.requests().last();
        // User and password are kept as a pair, so a mix such as ann/2, or template-user from a
        // blank line, would show up as an extra entry.
        seen.insert(sent.value("user") + QLatin1Char('/') + sent.value("psw"));
    }
    EXPECT_EQ(seen, QSet<QString>({QStringLiteral("ann/1"), QStringLiteral("ben/2")}));
}

TEST_F(PublishArticleTest, PasswordsStayMaskedAlsoWhenShortOrEchoed)
{
    // The password has just two letters, and its parameter line must still be masked.
    useAccounts(QStringLiteral("bob=pw"));
    site.setAnswers(QStringLiteral("/post"), {PublishingEndpoint::page("1")});
    ASSERT_TRUE(PublishArticle(job).ok);
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("psw=******")));
    EXPECT_FALSE(PlanLogPost.contains(QStringLiteral("psw=pw")));

    // A large answer that echoes the password is judged and shown, the password masked.
    newJob(QStringLiteral("t"), QStringLiteral("c"));
    useAccounts(QStringLiteral("bob=Secret-77"));
    // The password and the success mark come after five megabytes of filler, so both the verdict
    // and the masking have to reach the end of the answer.
    const QByteArray large = QByteArray(5 * 1024 * 1024, 'x') + " login Secret-77 [ok]";
    site.setAnswers(QStringLiteral("/post"), {{.body = large}});
    ASSERT_TRUE(PublishArticle(job).ok);
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Secret-77")));
    // The text around the password is kept; only the password itself is replaced.
    EXPECT_TRUE(PlanLogResult.contains(QStringLiteral("login ****** [ok]")));
}

} // namespace
