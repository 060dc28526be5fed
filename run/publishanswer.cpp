// The POST to the user's site and what its answer means.

#include "engine/data/settings.h"
#include "engine/net/fetch.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/text.h"
#include "run/publishsteps.h"

namespace Publish {

namespace {

void logRed(const QString &text)
{
    AddWorkLog(WorkView::Info, text, LogColour::Red);
}

void logGreen(const QString &text)
{
    AddWorkLog(WorkView::Info, text, LogColour::Green);
}

void simulatedPostingHints()
{
    logGreen(QStringLiteral("提示：1.如果是使用接口发布，请检查是否错误的开启了发布规则-模拟发布功能"));
    logGreen(QStringLiteral("提示：2.请对照信息栏-返回信息窗检查发布规则-模拟发布中的发布成功特征码设置"));
}

} // namespace

void LogInfo(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

void LogPublishingDone()
{
    LogInfo(QStringLiteral("状态：文章发布完成"), LogColour::Black);
}

// Makes one POST with the rule's settings and reports a missing answer itself, so callers only
// have to return on false. Whether the site accepted the content is judged later from the reply
// text.
bool SendForm(TRDataFile &job, const FormPost &post, PageReply &reply)
{
    TRDataPost &rule = job.datapost;
    // A publishing POST is never repeated: the site may have taken the article even when no answer came.
    const bool fetched = FetchPost({.url = post.url,
                                    .referer = rule.postreferer,
                                    .userAgent = job.datacj.pickedUserAgent,
                                    .cookies = rule.postcookies,
                                    .useCookies = rule.syncookies,
                                    .codepage = rule.codepage,
                                    .urlEncode = true,
                                    .allowCompression = post.pageOptions && job.datacj.Compresspage,
                                    .allowCaching = post.pageOptions && job.datacj.cachecontrol,
                                    .postData = post.encoded.join(QStringLiteral("\r\n")),
                                    .noProxy = BaseSettings.proxyget},
                                   reply);
    // Copied back into the rule so that the next POST of the job, such as the first reply, carries
    // these cookies. This happens before the result of the fetch is looked at.
    if (rule.syncookies)
        rule.postcookies = reply.cookies;
    if (fetched)
        return true;
    // A failed fetch counts as an error only during a run that nobody is stopping. Otherwise it is
    // put down to the stop: no red line appears, and StopRequested is set for the callers that
    // test it.
    if (runState().Working && !runState().StopRequested) {
        logRed(post.noAnswerError);
        for (const QString &hint : post.noAnswerHints)
            logGreen(hint);
    } else {
        runState().StopRequested = true;
    }
    return false;
}

// The whole trimmed answer must be "1": "1" followed by a line break passes, "10" does not.
bool AnswerIsOne(const QString &answer)
{
    return TrimAll(answer) == QLatin1String("1");
}

bool AnswerHasOk(const QString &answer)
{
    return answer.contains(QLatin1String("[ok]"), Qt::CaseInsensitive);
}

// Looks for the opening tag only. The instructions behind it are read later and need the closing
// tag too, so an answer can pass here and still yield none.
bool AnswerHasReply(const QString &answer)
{
    return answer.contains(QLatin1String("[reply]"), Qt::CaseInsensitive);
}

// The test for an empty code is needed because a string search finds an empty text in any answer.
bool AnswerHasOkCode(const TRDataPost &post, const QString &answer)
{
    return !post.postokcode.isEmpty() && answer.contains(post.postokcode, Qt::CaseInsensitive);
}

// An interface answer passes by one of the fixed marks or by the rule's success code. In simulated
// posting the fixed marks count for nothing: the code decides, or, when none is set, an empty
// answer. So a plain "1" is accepted from an interface, but gives SimulatedNotEmpty when
// isloginpost is set without a code.
MainVerdict JudgeMainAnswer(const TRDataPost &post, const PageReply &reply)
{
    const QString &answer = reply.text;
    if (!post.isloginpost) {
        if (AnswerIsOne(answer) || AnswerHasOk(answer) || AnswerHasReply(answer))
            return MainVerdict::Accepted;
        if (post.postokcode.isEmpty())
            return MainVerdict::NoSuccessMark;
        return AnswerHasOkCode(post, answer) ? MainVerdict::Accepted : MainVerdict::SuccessCodeMissing;
    }
    if (!post.postokcode.isEmpty())
        return AnswerHasOkCode(post, answer) ? MainVerdict::Accepted : MainVerdict::SimulatedCodeMissing;
    // The answer is not trimmed here, so one made of blanks alone counts as not empty.
    if (!answer.isEmpty())
        return MainVerdict::SimulatedNotEmpty;
    // An empty answer means success only when it is not an error page.
    return reply.status >= 400 ? MainVerdict::ErrorStatus : MainVerdict::Accepted;
}

// Each refusal has its own text because the user has to look in a different place; status is used
// for ErrorStatus alone. The switch has no default, which lets a compiler warn when a new verdict
// lacks its case.
void ReportRefusal(MainVerdict verdict, int status)
{
    switch (verdict) {
    case MainVerdict::Accepted:
        return;
    case MainVerdict::NoSuccessMark:
        logRed(QStringLiteral("错误：未返回成功标志，发布失败"));
        logGreen(QStringLiteral("提示：请查看信息栏-返回信息窗内容获取更多信息"));
        return;
    case MainVerdict::SuccessCodeMissing:
        logRed(QStringLiteral("错误：返回代码未包含成功特征码，发布失败"));
        logGreen(QStringLiteral("提示：1.请查看信息栏-返回信息窗内容获取更多信息"));
        logGreen(QStringLiteral("提示：2.请检查发布规则-模拟发布中的发布成功特征码设置"));
        return;
    case MainVerdict::SimulatedCodeMissing:
        logRed(QStringLiteral("错误：返回代码未包含成功特征码，发布失败"));
        simulatedPostingHints();
        return;
    case MainVerdict::SimulatedNotEmpty:
        logRed(QStringLiteral("错误：返回代码非空值，与成功特征码不符，发布失败"));
        simulatedPostingHints();
        return;
    case MainVerdict::ErrorStatus:
        logRed(QStringLiteral("错误：返回HTTP状态") + QString::number(status) + QStringLiteral("，发布失败"));
        simulatedPostingHints();
        return;
    }
}

// The account goes into the fields first, because the encoded lines are built from them. On false,
// encoded may hold the lines finished before the failing one, so it must not be sent.
bool PrepareArticle(TRDataFile &job, Fields &fields, Routine routine, QStringList &encoded,
                    QString &accountLine)
{
    LogInfo(QStringLiteral("执行：文章发布开始"), LogColour::Black);
    accountLine = ApplyAccountAndFiles(job, fields);
    AddWorkLog(WorkView::codeview_post, QStringLiteral(">>发布参数项："), LogColour::Green);
    return EncodeFields(job, fields, routine, encoded);
}

// Posts the prepared lines for both routines, which differ in page options and in the texts shown
// when no answer comes.
bool SendArticle(TRDataFile &job, Routine routine, const QStringList &encoded, PageReply &reply)
{
    AddBlankLine(WorkView::codeview_post);
    AddWorkLog(WorkView::codeview_result, QStringLiteral(">>发布返回信息："), LogColour::Green);
    if (!job.datapost.isloginpost) {
        // An interface needs no login: the rule keeps no cookies of the site.
        job.datapost.postcookies.clear();
        // With syncookies off, SendForm neither uses cookies nor copies back those of the answer.
        // The change stays in the job's rule, so replies posted afterwards go without cookies too.
        job.datapost.syncookies = false;
    }
    const bool article = routine == Routine::Article;
    QStringList hints = {
        QStringLiteral("提示：1.请确认发布接口文件已经正确上传"),
        QStringLiteral(
            "提示：2.请确认网站程序版本与接口文件版本一致且网站程序未做其他修改，包括插件、补丁等"),
        QStringLiteral("提示：3.请确认发布规则-基本设置中的发布网址填写正确，能正常访问")};
    if (article)
        hints.append(QStringLiteral("提示：4.请在系统-基本设置窗口设置适当的访问网络超时时间"));
    // When replies follow, pageOptions is false, so compression and caching stay off whatever the
    // job's settings say.
    const FormPost post{.url = job.datapost.URLpost,
                        .encoded = encoded,
                        .pageOptions = article,
                        .noAnswerError = article
                                             ? QStringLiteral("错误：未接收到有效返回信息，请检查网络连接")
                                             : QStringLiteral("错误：发布过程出现异常，请检查网络连接"),
                        .noAnswerHints = hints};
    return SendForm(job, post, reply);
}

void ShowArticleAnswer(const PageReply &reply)
{
    AddWorkLog(WorkView::codeview_result, reply.text + QStringLiteral("\r\n"), LogColour::Black);
}

// The callback is optional. Callers invoke it right after judging the answer, before they show it
// or send a reply.
void ReportAccepted(const TRDataFile &job)
{
    if (job.accepted)
        job.accepted();
}

} // namespace Publish
