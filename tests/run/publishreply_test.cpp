/*
 * Runs PublishWithReply against the loopback site and checks what was posted, what the result says
 * and which log lines appeared. A test sets up the job and the answers for the two paths,
 * publishes, then reads the recorded requests back. The article goes out first; its answer decides
 * whether it counts as accepted and supplies the parameters that the replies, cut from the body or
 * from a parameter of their own, send along. Requests, log lines and the acceptance counter pile
 * up within a test, so those that publish repeatedly clear what they check again or look at the
 * last request.
 */
#include "publishfixture.h"
#include "run/publish.h"
#include "run/publishsteps.h"

namespace {

using Answer = PublishingEndpoint::Answer;

const QString Post = QStringLiteral("/post");
// The fixture's accepted callback counts requests to this same literal. If the two parted, its
// zero would no longer prove that no reply had arrived yet.
const QString Reply = QStringLiteral("/reply");

// Publishing with replies switched on, where the article's answer carries a reply instruction
// unless a test replaces it.
class PublishWithReplyTest : public PublishFixture
{
protected:
    void SetUp() override
    {
        PublishFixture::SetUp();
        job.datapost.isreply = true;
        // The pairs between the tags become extra parameters of the reply posts, here tid=7 and
        // fid=2.
        site.setAnswers(Post, {PublishingEndpoint::page("[reply]tid=7;fid=2[/reply]")});
    }
    // Takes one "name=password" account per line. The values of puser and ppsw are the parameter
    // names under which the chosen account is sent, so requests gain "user" and "psw".
    void useAccounts(const QString &userlist)
    {
        job.datapost.puser = QStringLiteral("user");
        job.datapost.ppsw = QStringLiteral("psw");
        job.datapost.userlist = userlist;
    }
    // Index 1 is the content parameter; title comes before it. The text may hold #-0-# separators,
    // which divide the article from its replies.
    void setBody(const QString &body) { job.postparas[1].value = body; }
};

TEST_F(PublishWithReplyTest, BodyPartsAfterTheFirstAreNumberedRepliesUnderOtherAccounts)
{
    // The doubled separator encloses an empty part, which is dropped without using a number:
    // "second" is reply 1 and "third" is reply 2.
    setBody(QStringLiteral("first#-0-#second#-0-##-0-#third"));
    useAccounts(QStringLiteral("ann=pass-a\r\nben=pass-b\r\ncat=pass-c"));

    const PublishResult result = PublishWithReply(job);

    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(acceptedCalls, 1);
    EXPECT_EQ(repliesWhenAccepted, 0) << "accepted is reported before the first reply";
    const QList<PublishingEndpoint::Request> requests = site.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, Post);
    EXPECT_EQ(requests[0].names(), QStringList({"title", "content", "user", "psw"}));
    EXPECT_EQ(requests[0].value("content"), QStringLiteral("first"));
    // Which account the article gets is not fixed, so it is read from the request instead of being
    // expected by name.
    const QString articleUser = requests[0].value("user");
    const QStringList texts = {QStringLiteral("second"), QStringLiteral("third")};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const PublishingEndpoint::Request &reply = requests[n];
        EXPECT_EQ(reply.path, Reply);
        EXPECT_EQ(reply.names(), QStringList({"title", "content", "user", "psw", "tid", "fid", "replyno"}));
        EXPECT_EQ(reply.value("content"), texts[n - 1]);
        EXPECT_EQ(reply.value("replyno"), QString::number(n));
        EXPECT_EQ(reply.value("tid"), QStringLiteral("7"));
        EXPECT_EQ(reply.value("fid"), QStringLiteral("2"));
        EXPECT_NE(reply.value("user"), articleUser) << "replies come from the other accounts";
        // Each password ends in the first letter of its account, so this proves that name and
        // password came from the same line, such as ben with pass-b.
        EXPECT_EQ(reply.value("psw"), QStringLiteral("pass-") + reply.value("user").left(1));
    }
    EXPECT_FALSE(job.datapost.userlist.contains(articleUser));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Blue, QStringLiteral(">>回复参数项：")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("replyno=2")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("content=third")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("psw=******")));
    EXPECT_TRUE(hasLine(WorkView::codeview_post, LogColour::Black, QStringLiteral("tid=7")));
    EXPECT_TRUE(hasLine(WorkView::codeview_result, LogColour::Green, QStringLiteral(">>回复返回信息：")));
    EXPECT_TRUE(hasInfo(LogColour::Black, QStringLiteral("状态：文章发布完成")));
    // The passwords were sent to the site, but the views and the plan log may show only the masked
    // form.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("pass-")));
}

// Acceptance and success are separate verdicts: an article the site took still gives ok = false
// when its replies cannot be sent for lack of an instruction. A plain [OK] is the exception, as it
// finishes the run as a success without sending the waiting reply.
TEST_F(PublishWithReplyTest, MainAnswersAndTheirVerdicts)
{
    struct Case
    {
        Answer answer;
        bool withReplies;
        bool simulated;
        bool ok;
        bool accepted;
        quint32 colour;
        const char *line;
    };
    const QList<Case> cases = {
        {PublishingEndpoint::page(" 1 "), true, false, false, true, LogColour::Red,
         "错误：未返回标准回复代码，不能回复"},
        {PublishingEndpoint::page("<p>[OK]</p>"), true, false, true, true, LogColour::Black,
         "状态：文章发布完成"},
        {PublishingEndpoint::page("[reply]"), true, false, false, true, LogColour::Green,
         "提示：返回信息无回复指令，不执行回复"},
        {PublishingEndpoint::page("[reply]"), false, false, true, true, LogColour::Black,
         "状态：本文无回复项"},
        {PublishingEndpoint::page("[reply] ; ;[/reply]"), true, false, false, true, LogColour::Green,
         "提示：返回信息无回复指令，不执行回复"},
        {PublishingEndpoint::page("error"), true, false, false, false, LogColour::Red,
         "错误：未返回标准回复代码，不能回复"},
        {PublishingEndpoint::page("已发表"), true, true, false, true, LogColour::Red,
         "错误：未返回标准回复代码，不能回复"},
        {PublishingEndpoint::page("", 500), true, true, false, false, LogColour::Red,
         "错误：未返回标准回复代码，不能回复"},
        {PublishingEndpoint::page("[REPLY]tid=1[/REPLY]"), false, true, true, true, LogColour::Black,
         "状态：本文无回复项"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer.body.constData()) + " / " + std::to_string(c.answer.status));
        log.lines.clear();
        acceptedCalls = 0;
        job.datapost.isloginpost = c.simulated;
        // The success text is set for simulated posts answered with status 200, so the 500 case
        // runs without one. The last case has it set, yet its answer lacks that text and is
        // accepted for its reply block, whose tags match in capitals too.
        job.datapost.postokcode =
            c.simulated && c.answer.status == 200 ? QStringLiteral("已发表") : QString();
        setBody(c.withReplies ? QStringLiteral("body#-0-#reply") : QStringLiteral("body"));
        site.setAnswers(Post, {c.answer});

        const PublishResult result = PublishWithReply(job);

        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(acceptedCalls, c.accepted ? 1 : 0);
        EXPECT_TRUE(hasInfo(c.colour, QString::fromUtf8(c.line)));
        EXPECT_EQ(site.count(Reply), 0);
    }
    // The site's record is not cleared between cases, so this total shows one article post per
    // case, with no repeat after the 500 answer.
    EXPECT_EQ(site.count(Post), cases.size());
}

// A refused reply gives a purple warning, and the remaining replies are still sent: one article
// and four replies make five requests, and the result stays ok.
TEST_F(PublishWithReplyTest, RepliesTheSiteRefusesAreWarnings)
{
    setBody(QStringLiteral("body#-0-#r1#-0-#r2#-0-#r3#-0-#r4"));
    job.datapost.accountmod = true;
    useAccounts(QStringLiteral("ann=pass-a\r\nben=pass-b"));
    site.setAnswers(Reply, {PublishingEndpoint::page("1"), PublishingEndpoint::page("nope"),
                            PublishingEndpoint::page("[ok]"), PublishingEndpoint::page("yes")});
    ASSERT_TRUE(PublishWithReply(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Purple, QStringLiteral("警告：未返回标准成功代码，回复失败")));
    EXPECT_TRUE(hasInfo(LogColour::Black, QStringLiteral("状态：文章发布完成")));
    // With accountmod the replies keep the article's account.
    const QList<PublishingEndpoint::Request> requests = site.requests();
    ASSERT_EQ(requests.size(), 5);
    for (const PublishingEndpoint::Request &request : requests)
        EXPECT_EQ(request.value("user"), requests[0].value("user"));

    log.lines.clear();
    // From here a reply must contain this text, in either case, so "yes" passes. The article's own
    // answer does not contain it and is still accepted.
    job.datapost.postokcode = QStringLiteral("YES");
    site.setAnswers(Reply, {PublishingEndpoint::page("nope"), PublishingEndpoint::page("yes")});
    ASSERT_TRUE(PublishWithReply(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Purple, QStringLiteral("警告：返回代码未包含成功特征码，回复失败")));
    qsizetype warnings = 0;
    for (const RecordingLogSink::Line &line : log.lines)
        warnings += line.colour == LogColour::Purple ? 1 : 0;
    EXPECT_EQ(warnings, 1) << "a reply whose answer holds the success code is no warning";
}

TEST_F(PublishWithReplyTest, AFailedReplyTransferFailsTheRunButNotTheAcceptance)
{
    setBody(QStringLiteral("body#-0-#r1#-0-#r2"));
    site.setAnswers(Reply, {PublishingEndpoint::reset()});
    const PublishResult result = PublishWithReply(job);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(acceptedCalls, 1);
    EXPECT_EQ(site.count(Reply), 1) << "a reply POST is never repeated, and the replies end there";
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：未接收到有效返回信息，请检查网络连接")));
    EXPECT_TRUE(hasInfo(LogColour::Green,
                        QStringLiteral("提示：3.请确认发布规则-基本设置中的回复网址填写正确，能正常访问")));
    EXPECT_FALSE(hasInfo(LogColour::Black, QStringLiteral("状态：文章发布完成")));

    // The article itself without an answer: not accepted.
    log.lines.clear();
    // The first half left this at 1, so without the reset the check for no acceptance below would
    // fail.
    acceptedCalls = 0;
    site.setAnswers(Post, {PublishingEndpoint::reset()});
    const PublishResult lost = PublishWithReply(job);
    EXPECT_FALSE(lost.ok);
    EXPECT_FALSE(lost.accepted);
    EXPECT_EQ(acceptedCalls, 0);
    EXPECT_TRUE(hasInfo(LogColour::Red, QStringLiteral("错误：发布过程出现异常，请检查网络连接")));
}

// Stops the run when the given number of reply answers has been shown.
class StoppingLogSink : public RecordingLogSink
{
public:
    void appendLine(WorkView view, const QString &text, quint32 colour) override
    {
        RecordingLogSink::appendLine(view, text, colour);
        // The counter moves only when the heading matches, because && stops at the first false
        // operand. The base call has already recorded the line by then.
        if (text == QStringLiteral(">>回复返回信息：") && ++answers == stopAfter)
            runState().StopRequested = true;
    }
    int answers = 0;
    int stopAfter = 3;
};

TEST_F(PublishWithReplyTest, AStopEndsTheRepliesBeforeTheNextPost)
{
    // Constructing the sink is enough for it to receive the log lines; it is handed to nothing
    // else here.
    StoppingLogSink stopping;
    QStringList parts = {QStringLiteral("body")};
    // With a thousand replies waiting, exactly three posts can only mean that the stop was noticed
    // between two replies.
    for (int n = 1; n <= 1000; ++n)
        parts.append(QStringLiteral("reply %1").arg(n));
    setBody(parts.join(QStringLiteral("#-0-#")));

    const PublishResult result = PublishWithReply(job);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(site.count(Reply), 3);
    EXPECT_TRUE(runState().StopRequested) << "the stop is left for the run";
}

TEST_F(PublishWithReplyTest, RepliesThatFailTheirLimitsOrTranslationAreSkipped)
{
    // The limits: a short reply uses up its number.
    job.datapost.Len_c_s = 3;
    // "ok" has two characters, below the minimum of three, so it is skipped as number 1 and "long
    // enough" goes out as number 2. The last part is only white space and is not sent, although it
    // has four characters.
    setBody(QStringLiteral("body#-0-#ok#-0-#long enough#-0-# \r\n "));
    ASSERT_TRUE(PublishWithReply(job).ok);
    EXPECT_TRUE(hasInfo(LogColour::Green, QStringLiteral("状态：第1次回复的正文字数大于或小于发布设置")));
    ASSERT_EQ(site.count(Reply), 1);
    EXPECT_EQ(site.requests(Reply).first().value("replyno"), QStringLiteral("2"));
    EXPECT_EQ(site.requests(Reply).first().value("content"), QStringLiteral("long enough"));

    // Translation: the title is translated too; a reply whose translation fails is skipped without a number.
    log.lines.clear();
    job.datapost.Len_c_s = 0;
    connectTranslation();
    job.datapost.TransParas = QStringLiteral(",title,content,");
    // An empty translation counts as a failure, so 坏 is skipped and 好 becomes reply 1, unlike the
    // short reply above, which kept its number.
    translation.setTranslator([](const QString &text) {
        return text == QStringLiteral("坏") ? QString() : QStringLiteral("EN[") + text + QStringLiteral("]");
    });
    setBody(QStringLiteral("正文#-0-#坏#-0-#好"));
    ASSERT_TRUE(PublishWithReply(job).ok);
    const PublishingEndpoint::Request article = site.requests(Post).last();
    EXPECT_EQ(article.value("title"), QStringLiteral("EN[标题]"));
    EXPECT_EQ(article.value("content"), QStringLiteral("EN[正文]"));
    EXPECT_TRUE(hasInfo(LogColour::Purple, QStringLiteral("警告：回复内容翻译失败，跳过此回复")));
    // The last request is taken because those of the first run are still recorded.
    const PublishingEndpoint::Request reply = site.requests(Reply).last();
    EXPECT_EQ(reply.value("content"), QStringLiteral("EN[好]"));
    EXPECT_EQ(reply.value("replyno"), QStringLiteral("1"));
    EXPECT_TRUE(hasLine(WorkView::codeview_fx, LogColour::Blue, QStringLiteral(">>正文回复翻译结果：")));
    EXPECT_TRUE(hasLine(WorkView::codeview_fx, LogColour::Black, QStringLiteral("EN[正文]\r\n")));
}

TEST_F(PublishWithReplyTest, TheArticleAccountLineGoesOnlyAsAWholeLine)
{
    // "bob=pw" is also the tail of "JBOB=pw" when case is ignored, so removing it as plain text
    // would damage the other account's line.
    useAccounts(QStringLiteral("bob=pw\r\nJBOB=pw"));
    setBody(QStringLiteral("body#-0-#r1#-0-#r2"));
    ASSERT_TRUE(PublishWithReply(job).ok);
    const QList<PublishingEndpoint::Request> requests = site.requests();
    ASSERT_EQ(requests.size(), 3);
    const QString other =
        requests[0].value("user") == QStringLiteral("bob") ? QStringLiteral("JBOB") : QStringLiteral("bob");
    for (const PublishingEndpoint::Request &reply : site.requests(Reply)) {
        EXPECT_EQ(reply.value("user"), other);
        EXPECT_EQ(reply.value("psw"), QStringLiteral("pw"));
    }
    EXPECT_EQ(job.datapost.userlist, other + QStringLiteral("=pw"));
}

// Lines are compared trimmed and without regard to case, and every match goes. In the second case
// both spellings of bob=pw disappear while bob=pw2 stays. What is left is joined with \r\n,
// without a trailing break.
TEST(AccountListTest, TheArticleAccountGoesAsWholeLinesInAnyCase)
{
    struct Case
    {
        const char *userlist;
        const char *line;
        const char *left;
    };
    const QList<Case> cases = {
        {"bob=pw\r\njbob=pw", "bob=pw", "jbob=pw"},
        {"BOB=PW\r\n  bob=pw  \r\nann=1\r\nbob=pw2", "bob=pw", "ann=1\r\nbob=pw2"},
        {"ann=1\nbob=pw\n", " bob=pw ", "ann=1"},
        {"bob=pw", "bob=pw", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Publish::RemoveAccountLine(QString::fromUtf8(c.userlist), QString::fromUtf8(c.line)),
                  QString::fromUtf8(c.left))
            << c.userlist;
}

TEST_F(PublishWithReplyTest, AReplyParameterOfItsOwnKeepsLineBreaks)
{
    job.datapost.iscrlf = true;
    job.datapost.replyfield = QStringLiteral("replies");
    setBody(QStringLiteral("line 1\r\nline 2#-0-#still body"));
    job.postparas.append(
        {.name = QStringLiteral("replies"), .value = QStringLiteral("r1\r\nmore#-0-##-0-#r2")});
    ASSERT_TRUE(PublishWithReply(job).ok);
    const PublishingEndpoint::Request article = site.requests(Post).first();
    EXPECT_EQ(article.names(), QStringList({"title", "content"}));
    EXPECT_EQ(article.value("content"), QStringLiteral("line 1\r\nline 2still body"));
    const QList<PublishingEndpoint::Request> replies = site.requests(Reply);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[0].value("content"), QStringLiteral("r1\r\nmore"));
    EXPECT_EQ(replies[1].value("content"), QStringLiteral("r2"));
}

} // namespace
