/*
 * Runs CheckArticleTitle against a loopback server and compares its verdict, the code left in
 * job.errflag, the log lines and the requests that went out. A test queues replies with answer(),
 * makes the call, then reads the records back through requestCount() and lastRequest(). The server
 * handler takes one reply per request and runs outside the test's thread, so the queue and the
 * records share a mutex. Records are kept for the whole test, which is why expected counts add up
 * from call to call.
 */
#include "engine/data/settings.h"
#include "engine/net/curltransfer.h"
#include "engine/text/encoding.h"
#include "run/titlecheck.h"
#include "support/httpserver.h"
#include "support/installers.h"
#include "support/printers.h"
#include "support/recording.h"
#include "support/translationserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace {

// The site's duplicate check on loopback: "/check" answers from a queue (then "0"), "/broken" cuts every
// answer off, and each request's address and body are recorded with the title decoded in GBK.
class TitleCheckTest : public ::testing::Test
{
protected:
    // The handler is registered before the server starts, and the check address is built after
    // that. The address carries &amp; as written in HTML; the requests are expected to have a
    // plain & there.
    void SetUp() override
    {
        auto &s = server.server();
        s.Post(R"(/check.*)", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(mutex);
            Seen seen{QString::fromStdString(request.target), QString::fromStdString(request.body)};
            // The body is split before it is decoded, so an & inside the title, sent as %26, does
            // not cut the field short. The 6 is the length of "title=".
            for (const QString &field : seen.body.split(QLatin1Char('&'))) {
                if (field.startsWith(QLatin1String("title=")))
                    seen.title = UrlDecodeText(field.mid(6), 936);
            }
            seen.cookie = QString::fromStdString(request.get_header_value("Cookie"));
            requests.push_back(seen);
            std::string answer = "0";
            // An exhausted queue answers "0", which counts as no duplicate. A queued empty string
            // is different: it is sent as an empty answer.
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            if (answer == "<cut>") {
                // Announces 100 bytes and then refuses to supply any, so the client sees a broken
                // transfer. The request is already recorded at this point and counts as an
                // attempt.
                response.set_content_provider(100, "text/plain",
                                              [](size_t, size_t, httplib::DataSink &) { return false; });
                return;
            }
            response.set_header("Set-Cookie", "session=fresh");
            response.set_content(answer, "text/plain");
        });
        server.start();
        ASSERT_TRUE(standIn.writeAddresses(iniPath));
        // Two attempts: one cut answer can be made good by the next, two in a row are a failure.
        runState().NetAttempts = 2;
        runState().ReadTimeoutSeconds = 10;
        runState().Working = true;
        job.datapost.URLchk = server.url("/check?act=chk&amp;title=<%title%>");
        job.datapost.codepage = 936;
        job.datapost.ptitle = QStringLiteral("title");
    }
    // Runs before the members are destroyed, so kept connections are closed while the server still
    // exists.
    void TearDown() override { closeIdleConnections(); }

    struct Seen
    {
        QString target;
        QString body;
        QString title{};
        QString cookie{};
    };

    // Replaces the queue, so replies left over from an earlier call in the same test cannot reach
    // the next one.
    void answer(std::initializer_list<std::string> list)
    {
        std::lock_guard lock(mutex);
        answers.assign(list);
    }
    qsizetype requestCount()
    {
        std::lock_guard lock(mutex);
        return qsizetype(requests.size());
    }
    // Returns a copy made under the lock. At least one request must have been recorded, as back()
    // needs an element.
    Seen lastRequest()
    {
        std::lock_guard lock(mutex);
        return requests.back();
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    QTemporaryDir dir;
    // The order of declaration matters: the path is built from dir and then used by the next
    // member.
    QString iniPath = dir.filePath(QStringLiteral("Orvinta.ini"));
    Installed<QString> ini{DataConfig.inipathname, iniPath};
    Installed<int> noProxy{BaseSettings.isproxy, 4};
    Installed<QString> hijack{BaseSettings.Trojancode, QStringLiteral("isp-hijack-page")};
    RecordingLogSink log;
    LoopbackHttpServer server;
    TranslationStandIn standIn;
    std::mutex mutex;
    std::deque<std::string> answers;
    std::vector<Seen> requests;
    TRDataFile job;
};

TEST_F(TitleCheckTest, AnswersAndVerdicts)
{
    // The [yes] and [no] marks count in any case and anywhere in the answer, and blanks around a
    // plain 0 are ignored. Code 1 stands for a duplicate, code 4 for an answer that gives no
    // verdict; both return false, so only the code tells them apart.
    struct Case
    {
        std::string answer;
        bool result;
        int errflag;
        const char *line;
    } cases[] = {
        {"1", false, 1, "状态：目标网站已有该文章"},
        {"[YES]", false, 1, "状态：目标网站已有该文章"},
        {"found it [Yes] here", false, 1, "状态：目标网站已有该文章"},
        {" 0 ", true, 0, "状态：文章没有重复"},
        {"result: [no]", true, 0, "状态：文章没有重复"},
        {"2", false, 4, "错误：访问检查网址返回值无效"},
        {"<html>error</html>", false, 4, "错误：访问检查网址返回值无效"},
        {"", false, 4, "错误：访问检查网址无返回值"},
    };
    for (const Case &c : cases) {
        // Code and log are cleared so that neither can carry over from the case before.
        job.errflag = 0;
        log.lines.clear();
        answer({c.answer});
        EXPECT_EQ(CheckArticleTitle(job, QStringLiteral("标题")), c.result) << c.answer;
        EXPECT_EQ(job.errflag, c.errflag) << c.answer;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << c.answer;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("执行：检查文章重复")));

    // Outside a run an empty answer stops instead of recording a code.
    runState().Working = false;
    job.errflag = 0;
    answer({""});
    EXPECT_FALSE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(job.errflag, 0);
    EXPECT_TRUE(runState().StopRequested);
}

TEST_F(TitleCheckTest, TheTitleTravelsEncodedInTheSitesCodePage)
{
    // The blank, &, = and % all have a meaning in a query, so each must be escaped for the title
    // to arrive whole.
    const QString title = QStringLiteral("中文 标题&x=1%");
    EXPECT_TRUE(CheckArticleTitle(job, title));
    const Seen seen = lastRequest();
    // 中 is D6 D0 and 文 is CE C4 in GBK, the blank becomes +, and & = % become %26 %3d %25.
    EXPECT_EQ(seen.title, title);
    // The query is also the body, with the title in GBK escapes.
    EXPECT_TRUE(seen.body.startsWith("act=chk&title=%d6%d0%ce%c4+%b1%ea%cc%e2%26x%3d1%25"))
        << seen.body.toStdString();
    // The log shows the decoded body with one field per line. The title's own & is broken there as
    // well, so x=1% stands on a line of its own.
    EXPECT_TRUE(log.text(WorkView::codeview_post).contains(QStringLiteral("title=中文 标题\r\nx=1%")));

    // Without a query the body is empty and the title still replaces the tag in the address.
    job.datapost.URLchk = server.url("/check/<%TITLE%>");
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(lastRequest().body, "");
    // The 7 skips "/check/", leaving the title as it was put into the path. The tag is in capitals
    // here, so it is replaced in any case.
    EXPECT_EQ(UrlDecodeText(lastRequest().target.mid(7), 936), QStringLiteral("标题"))
        << lastRequest().target.toStdString();
}

TEST_F(TitleCheckTest, HijackedAnswersAreAskedAgainAtMostSixTimes)
{
    // The signature is found in any case, as in list and article pages.
    answer({"isp-hijack-page", "<p>ISP-Hijack-Page</p>", "0"});
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("标题")));
    // Three requests although NetAttempts is 2: repeats after a hijacked page are not counted as
    // failed attempts.
    EXPECT_EQ(requestCount(), 3);

    // The [no] in the first answer must not be taken as a verdict, because the signature stands
    // beside it. After six requests the repeats end, the [yes] in the last one counts as a
    // duplicate, and the "0" stays unused.
    answer({"isp-hijack-page [no]", "isp-hijack-page", "isp-hijack-page", "isp-hijack-page",
            "isp-hijack-page", "isp-hijack-page [yes]", "0"});
    EXPECT_FALSE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(requestCount(), 3 + 6); // the sixth answer is judged as it came
    EXPECT_EQ(job.errflag, 1);
}

TEST_F(TitleCheckTest, FailedAttemptsAreRetriedThenReported)
{
    answer({"<cut>", "[no]"});
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_TRUE(log.contains(QStringLiteral("执行：重试检查文章重复")));
    EXPECT_EQ(requestCount(), 2);

    // Both attempts are used up by the cut answers, so [no] is never fetched and the total grows
    // from 2 to 4.
    answer({"<cut>", "<cut>", "[no]"});
    EXPECT_FALSE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(job.errflag, 4);
    EXPECT_EQ(requestCount(), 4);

    // A stop before the request: false, nothing asked, no code.
    job.errflag = 0;
    runState().StopRequested = true;
    EXPECT_FALSE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(job.errflag, 0);
    EXPECT_EQ(requestCount(), 4);
}

TEST_F(TitleCheckTest, NoCheckAddressAndCookies)
{
    // An empty address, a bare scheme in capitals and blanks all mean that no check is set up: the
    // title passes without a request.
    for (const QString &address : {QString(), QStringLiteral("HTTP://"), QStringLiteral("  ")}) {
        job.datapost.URLchk = address;
        EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("x")));
    }
    EXPECT_EQ(requestCount(), 0);

    // Without simulated login no cookie goes out; with it the site's cookies come back into the rule.
    job.datapost.URLchk = server.url("/check?title=<%title%>");
    job.datapost.postcookies = QStringLiteral("old=1");
    job.datapost.syncookies = true;
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("x")));
    EXPECT_EQ(lastRequest().cookie, "");
    // The old cookies are dropped from the rule and the sync flag is cleared, so both have to be
    // set again for the second half.
    EXPECT_EQ(job.datapost.postcookies, "");
    EXPECT_FALSE(job.datapost.syncookies);

    job.datapost.isloginpost = true;
    job.datapost.syncookies = true;
    job.datapost.postcookies = QStringLiteral("old=1");
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("x")));
    EXPECT_EQ(lastRequest().cookie, "old=1");
    // session=fresh is the cookie that the handler sets on each complete answer.
    EXPECT_TRUE(job.datapost.postcookies.contains("session=fresh"));
}

TEST_F(TitleCheckTest, LengthLimitsOnlyWithCutting)
{
    struct Case
    {
        QString title;
        bool iscut;
        bool result;
        int errflag;
        // The title the server must receive; it is compared only when the check succeeds. For a
        // refused title the request count must not change.
        QString sent;
        const char *line;
    } cases[] = {
        {"ab", true, false, 3, "", "错误：标题字数小于发布设置"},
        {"  \t ", true, false, 3, "", "错误：标题无内容"},
        {"a", false, true, 0, "a", "状态：文章没有重复"},
        {"abcdefgh", true, true, 0, "abcde", "状态：文章没有重复"},
        {"abcdefgh", false, true, 0, "abcdefgh", "状态：文章没有重复"},
    };
    // With cutting on, "ab" has 2 characters and is refused as shorter than 3, while "abcdefgh"
    // has 8 and is sent as its first 5. With cutting off, both "a" and the long title go out
    // unchanged.
    job.datapost.Len_t_s = 3;
    job.datapost.Len_t_l = 5;
    for (const Case &c : cases) {
        job.errflag = 0;
        log.lines.clear();
        job.datapost.iscut = c.iscut;
        const qsizetype before = requestCount();
        EXPECT_EQ(CheckArticleTitle(job, c.title), c.result) << c.title.toStdString();
        EXPECT_EQ(job.errflag, c.errflag) << c.title.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << c.title.toStdString();
        if (c.result)
            EXPECT_EQ(lastRequest().title, c.sent);
        else
            EXPECT_EQ(requestCount(), before);
    }
}

TEST_F(TitleCheckTest, TheTitleIsTranslatedOnlyWhenThePublicationTranslatesIt)
{
    // A reference into the job, so the changes made to post below reach the later calls.
    TRDataPost &post = job.datapost;
    post.TransLang_s = QStringLiteral("zh-CN");
    post.TransLang_d = QStringLiteral("en");
    post.transmod = 0;
    // The list names TITLE in capitals, and the title is still translated once replies are on, so
    // the name is matched in any case.
    post.TransParas = QStringLiteral(",content,TITLE,");

    // Published untranslated (no replies): checked untranslated, no translation asked.
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(lastRequest().title, QStringLiteral("标题"));
    EXPECT_EQ(standIn.requestCount(), 0);

    // Published with replies, which translate the title: the check asks about the translation.
    post.isreply = true;
    EXPECT_TRUE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(lastRequest().title, QStringLiteral("EN[标题]"));
    EXPECT_TRUE(log.text(WorkView::codeview_fx).contains(QStringLiteral(">>标题翻译结果：")));

    // A translation that fails is not passed off as the title.
    standIn.answerWith(TranslationStandIn::Answer::ServerError);
    // The count is taken before the call to show that a failed translation ends the check before
    // the site is asked at all, not even with the untranslated title.
    const qsizetype before = requestCount();
    EXPECT_FALSE(CheckArticleTitle(job, QStringLiteral("标题")));
    EXPECT_EQ(job.errflag, 4);
    EXPECT_TRUE(log.contains(QStringLiteral("错误：标题翻译失败")));
    EXPECT_TRUE(log.contains(QStringLiteral("提示：请查看信息栏-采集源码了解翻译信息")));
    EXPECT_EQ(requestCount(), before);
}

} // namespace
