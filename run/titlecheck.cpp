/*
 * Decides whether an article may go on by working out the title to be published and asking the
 * site about it. Translation comes first, because the length limits and the question apply to the
 * translated title. The request is then built once and posted in series, repeated only while the
 * answer looks hijacked, and the last answer is judged. A step that fails sets job.errflag itself
 * before returning false, while a stop leaves it alone.
 */
#include "run/titlecheck.h"

#include "engine/data/settings.h"
#include "engine/net/fetch.h"
#include "engine/net/translate.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"
#include "run/pagefetch.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString TitleTag = QStringLiteral("<%title%>");
// The check is asked again when the answer carries the ISP's hijack text, at most this many times in all.
constexpr int CheckSeries = 6;

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

// The publication sends the title translated only when it posts with replies and the rule names the title
// among the parameters it translates; the site is asked about the title it will receive.
bool publicationTranslatesTitle(const TRDataPost &post)
{
    // The commas around the parameter name make it match a whole entry of the list, not a part of
    // a longer name.
    return post.isreply && !post.TransLang_s.isEmpty() &&
           FindText(QLatin1Char(',') + post.ptitle + QLatin1Char(','), post.TransParas, false) > 0;
}

// Replaces title only on success; after a failure it still holds the untranslated text.
bool translateTitle(TRDataFile &job, QString &title)
{
    const TRDataPost &post = job.datapost;
    const Translation translated =
        TranslateText(post.transmod, post.TransLang_s, post.TransLang_d, title, job.datacj.accessdelay,
                      post.codepage, job.datacj.pickedUserAgent);
    if (!translated.ok) {
        // A translation that failed because of a stop is no error of the job, so nothing is logged
        // and errflag stays.
        if (runState().StopRequested)
            return false;
        info(QStringLiteral("错误：标题翻译失败"), LogColour::Red);
        info(QStringLiteral("提示：请查看信息栏-采集源码了解翻译信息"), LogColour::Green);
        job.errflag = 4;
        return false;
    }
    title = translated.text;
    AddBlankLine(WorkView::codeview_fx);
    AddWorkLog(WorkView::codeview_fx, QStringLiteral(">>标题翻译结果："), LogColour::Blue);
    AddWorkLog(WorkView::codeview_fx, title, LogColour::Black);
    AddBlankLine(WorkView::codeview_fx);
    return true;
}

// With iscut the title must reach the lower limit and is cut at the upper one, as the publication does.
bool fitTitleLength(TRDataFile &job, QString &title)
{
    const TRDataPost &post = job.datapost;
    if (!post.iscut)
        return true;
    const QString trimmed = TrimAll(title);
    // The lower limit counts the trimmed title, so blanks cannot fill it up. With a limit of 0 an
    // empty title passes, as 0 < 0 is false.
    if (trimmed.size() < post.Len_t_s) {
        if (!trimmed.isEmpty()) {
            info(QStringLiteral("错误：标题字数小于发布设置"), LogColour::Red);
            info(QStringLiteral(
                     "提示：1.请检查发布规则-基本设置中的标题字数范围设置或查看信息栏-采集源码了解翻译信息"),
                 LogColour::Green);
            info(QStringLiteral(
                     "提示：2.请查看信息栏-分析数据了解标题采集情况，以确认采集配置标题数据项设置正确"),
                 LogColour::Green);
            info(QStringLiteral(
                     "提示：3.请查看信息栏-发送代码了解标题参数情况，以确认发布配置标题参数设置正确"),
                 LogColour::Green);
        } else {
            info(QStringLiteral("错误：标题无内容"), LogColour::Red);
            info(QStringLiteral("提示：请检查并修改采集配置-数据项设置中标题数据项的采集规则或关联整理组"),
                 LogColour::Green);
        }
        job.errflag = 3;
        return false;
    }
    // The upper limit counts the untrimmed title, blanks included: with a limit of 20, 19
    // characters and 3 trailing blanks lose the last 2 blanks.
    if (title.size() > post.Len_t_l)
        title = title.left(qsizetype(post.Len_t_l));
    return true;
}

// Built once per check and sent unchanged by each attempt of each series.
struct CheckRequest
{
    QString address{};
    QString body{};
};

// The check address with the title in it, form-encoded in the site's code page; the query (when there is
// one) is also the POST body.
CheckRequest checkRequestFor(const TRDataPost &post, const QString &title)
{
    CheckRequest request{.address =
                             ReplaceAllNoCase(post.URLchk, QStringLiteral("&amp;"), QStringLiteral("&"))};
    const QString encodedTitle = UrlEncodeForm(title, post.codepage);
    AddWorkLog(WorkView::codeview_post, QStringLiteral(">>检查参数项："), LogColour::Green);
    if (request.address.contains(QLatin1Char('?'))) {
        // The query is taken while the tag is still in the address, so the log can show the
        // readable title and the body can carry the encoded one. Without a question mark the body
        // stays empty and the request is still a POST.
        const QString query = UrlQuery(request.address);
        AddWorkLog(WorkView::codeview_post,
                   ReplaceAllNoCase(query, TitleTag, title).replace(QLatin1Char('&'), CrLf),
                   LogColour::Black);
        request.body = EncodeQueryForCodePage(ReplaceAllNoCase(query, TitleTag, encodedTitle), post.codepage);
    }
    request.address = ReplaceAllNoCase(request.address, TitleTag, encodedTitle);
    AddBlankLine(WorkView::codeview_post);
    AddWorkLog(WorkView::codeview_result, QStringLiteral(">>检查返回信息："), LogColour::Green);
    return request;
}

// One series: up to NetAttempts POSTs until one answers. False on a stop.
bool askOnce(TRDataFile &job, const CheckRequest &request, QString &answer)
{
    TRDataPost &post = job.datapost;
    // Drops the answer of the series before; otherwise a series that fails throughout would hand
    // back the old hijacked text.
    answer.clear();
    // A setting of 0 or less still gives one attempt.
    const int attempts = qMax(1, runState().NetAttempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (runState().StopRequested)
            return false;
        PageReply reply;
        const bool fetched = FetchPost({.url = request.address,
                                        .userAgent = job.datacj.pickedUserAgent,
                                        .cookies = post.postcookies,
                                        .useCookies = post.syncookies,
                                        .codepage = post.codepage,
                                        .urlEncode = true,
                                        .allowCompression = false,
                                        .allowCaching = false,
                                        .postData = request.body,
                                        .noProxy = BaseSettings.proxyget},
                                       reply);
        // Cookies are kept before success is looked at, so the next attempt sends what this one
        // left in the reply.
        if (post.syncookies)
            post.postcookies = reply.cookies;
        if (runState().StopRequested)
            return false;
        // A fetched but empty page also ends the series; only a failed fetch is retried.
        if (fetched) {
            answer = reply.text;
            return true;
        }
        if (attempt < attempts)
            info(QStringLiteral("执行：重试检查文章重复"), LogColour::Green);
    }
    // True here means only that no stop came: the answer is empty, and the caller has to test for
    // that.
    return true;
}

} // namespace

// Expects trimmed text, since a bare 1 or 0 must be the whole answer: "10" gives -1. The yes mark
// is tested first, so an answer with both marks counts as 1.
int JudgeCheckAnswer(const QString &answer)
{
    if (answer == QLatin1String("1") || answer.contains(QLatin1String("[yes]"), Qt::CaseInsensitive))
        return 1;
    if (answer == QLatin1String("0") || answer.contains(QLatin1String("[no]"), Qt::CaseInsensitive))
        return 0;
    return -1;
}

bool CheckArticleTitle(TRDataFile &job, const QString &originalTitle)
{
    TRDataPost &post = job.datapost;
    QString title = originalTitle;
    if (publicationTranslatesTitle(post) && !translateTitle(job, title))
        return false;
    if (!fitTitleLength(job, title))
        return false;
    info(QStringLiteral("执行：检查文章重复"), LogColour::Black);
    const QString checkUrl = post.URLchk.trimmed();
    // A rule without a check address, or with just the bare scheme, accepts the title once its
    // length has passed.
    if (checkUrl.isEmpty() || checkUrl.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0)
        return true;

    const CheckRequest request = checkRequestFor(post, title);
    // This changes the job's own post data, so the cookies stay cleared and switched off after the
    // check too.
    if (!post.isloginpost) {
        post.postcookies.clear();
        post.syncookies = false;
    }
    QString answer;
    // With 3 attempts per series this makes at most 6 * 3 = 18 requests. If the sixth answer is
    // still hijacked, the loop ends and that text is judged like any other.
    for (int series = 1; series <= CheckSeries; ++series) {
        if (!askOnce(job, request, answer))
            return false;
        answer = answer.trimmed();
        if (answer.isEmpty())
            break;
        const bool hijacked = CarriesHijackSignature(answer);
        if (!hijacked)
            break;
    }
    if (answer.isEmpty()) {
        // No answer is an error only while work goes on. Otherwise it is turned into a stop, and
        // errflag keeps its value.
        if (runState().Working && !runState().StopRequested) {
            info(QStringLiteral("错误：访问检查网址无返回值"), LogColour::Red);
            info(QStringLiteral("提示：1.请检查发布规则-基本设置中的检查网址填写是否正确，网址是否有效"),
                 LogColour::Green);
            job.errflag = 4;
        } else {
            runState().StopRequested = true;
        }
        return false;
    }
    AddWorkLog(WorkView::codeview_result, answer + CrLf, LogColour::Black);
    switch (JudgeCheckAnswer(answer)) {
    case 1:
        info(QStringLiteral("状态：目标网站已有该文章"), LogColour::Green);
        job.errflag = 1;
        return false;
    case 0:
        info(QStringLiteral("状态：文章没有重复"), LogColour::Black);
        return true;
    default:
        info(QStringLiteral("错误：访问检查网址返回值无效"), LogColour::Red);
        info(QStringLiteral("提示：1.请查看信息栏-返回信息窗以了解具体原因"), LogColour::Green);
        info(QStringLiteral("提示：2.请检查发布规则-基本设置中的检查网址填写是否正确"), LogColour::Green);
        job.errflag = 4;
        return false;
    }
}
