// Posting an article and then its replies, as forums take them: the site's answer to the article names the
// thread the replies go to, and each reply is one more POST, under another account when the rule lists
// several.

#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/ubb.h"
#include "engine/text/encoding.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "run/publish.h"
#include "run/publishsteps.h"

using namespace Publish;

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Kept line breaks travel through the split at the match separator under this tag.
const QString BreakTag = QStringLiteral("<%br%>");
const QString MatchSeparator = QStringLiteral("#-0-#");

// The parameter list of the article and the texts of its replies.
struct ReplyPlan
{
    Fields fields;
    QStringList replies;
};

ReplyPlan replyPlan(const TRDataFile &job)
{
    const TRDataPost &post = job.datapost;
    ReplyPlan plan;
    std::optional<QString> body;
    for (const TRpostpara &parameter : job.postparas) {
        QString value = parameter.value;
        if (!post.iscrlf)
            value.remove(CrLf);
        const bool isBody = !post.pcontent.isEmpty() && parameter.name == post.pcontent;
        const bool isReplies = !post.replyfield.isEmpty() && parameter.name == post.replyfield;
        if (post.iscrlf && (isBody || isReplies))
            value.replace(CrLf, BreakTag);
        if (isBody) {
            if (isReplies) {
                const QStringList parts = value.split(MatchSeparator, Qt::SkipEmptyParts);
                body = parts.value(0);
                plan.replies += parts.mid(1);
            } else {
                body = StripSeparatorMarks(value);
            }
            plan.fields.append({parameter.name, value});
        } else if (isReplies) {
            plan.replies += value.split(MatchSeparator, Qt::SkipEmptyParts);
        } else {
            plan.fields.append({parameter.name, value});
        }
    }
    if (body) {
        QString text = *body;
        if (post.iscrlf)
            text.replace(BreakTag, CrLf);
        if (text.isEmpty())
            plan.fields.removeIf([&post](const Field &field) { return field.name == post.pcontent; });
        else
            setField(plan.fields, post.pcontent, text);
    }
    return plan;
}

// The instructions of the first "[reply]...[/reply]" block, as the site wrote them; none when they are
// all blank.
QStringList replyInstructions(const QString &answer)
{
    const QString block = RegexFirst(QStringLiteral("\\[reply\\]([\\s\\S]*?)\\[\\/reply\\]"), answer, false);
    const QStringList instructions = block.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &instruction : instructions) {
        if (!TrimAll(instruction).isEmpty())
            return instructions;
    }
    return {};
}

FormPost replyPost(const TRDataFile &job, const QStringList &encoded)
{
    return {.url = job.datapost.URLreply,
            .encoded = encoded,
            .noAnswerError = QStringLiteral("错误：未接收到有效返回信息，请检查网络连接"),
            .noAnswerHints = {
                QStringLiteral("提示：1.请确认回复接口文件已经正确上传"),
                QStringLiteral(
                    "提示：2.请确认网站程序版本与接口文件版本一致且网站程序未做其他修改，包括插件、补丁等"),
                QStringLiteral("提示：3.请确认发布规则-基本设置中的回复网址填写正确，能正常访问"),
                QStringLiteral("提示：4.请在系统-基本设置中设置适当的访问网络超时时间")}};
}

// name=value form-encoded in the rule's code page; false when the code page cannot carry them.
bool encodePair(const TRDataPost &post, const QString &name, const QString &value, QString &encodedName,
                QString &encodedValue)
{
    bool nameOk = false;
    bool valueOk = false;
    encodedName = UrlEncodeForm(name, post.codepage, &nameOk);
    encodedValue = UrlEncodeForm(value, post.codepage, &valueOk);
    return nameOk && valueOk;
}

// Another account of the list for the next reply, unless replies keep the article's account. False only
// when the account cannot be encoded.
bool rotateAccount(const TRDataFile &job, QStringList &encoded)
{
    const TRDataPost &post = job.datapost;
    if (post.accountmod || post.puser.isEmpty() || post.ppsw.isEmpty() || post.userlist.isEmpty())
        return true;
    const QStringList lines = AccountLines(post.userlist);
    if (lines.isEmpty())
        return true; // the previous account stays
    const Account account = SplitAccountLine(lines.at(RandomBelow(int(lines.size()))));
    if (!account.user) {
        WarnInvalidAccountLine();
        return true;
    }
    if (account.password)
        AddLogSecret(*account.password);
    QList<std::pair<QString, QString>> values = {{post.puser, *account.user}};
    AddWorkLog(WorkView::codeview_post, post.puser + QLatin1Char('=') + *account.user, LogColour::Black);
    if (account.password) {
        values.append({post.ppsw, *account.password});
        AddWorkLog(WorkView::codeview_post, post.ppsw + QLatin1Char('=') + MaskedPassword, LogColour::Black);
    }
    for (const auto &[name, value] : values) {
        QString encodedName;
        QString encodedValue;
        if (!encodePair(post, name, value, encodedName, encodedValue)) {
            LogInfo(QStringLiteral("发布参数编码转换失败"), LogColour::Black);
            return false;
        }
        setEncodedLine(encoded, encodedName, encodedValue);
    }
    return true;
}

// A reply text as it is sent: line breaks back, translated and converted as the rule asks. Nothing when
// the text is blank or its translation failed.
std::optional<QString> replyText(const TRDataFile &job, const QString &part)
{
    const TRDataPost &post = job.datapost;
    QString text = part;
    text.replace(BreakTag, CrLf);
    if (TrimAll(text).isEmpty())
        return std::nullopt;
    if (!post.TransLang_s.isEmpty() && TranslatesParameter(post, post.pcontent)) {
        const std::optional<QString> translated = TranslateValue(job, text);
        if (!translated) {
            LogInfo(QStringLiteral("警告：回复内容翻译失败，跳过此回复"), LogColour::Purple);
            return std::nullopt;
        }
        text = *translated;
        AddBlankLine(WorkView::codeview_fx);
        AddWorkLog(WorkView::codeview_fx, QStringLiteral(">>正文回复翻译结果："), LogColour::Blue);
        AddWorkLog(WorkView::codeview_fx, text, LogColour::Black);
        AddBlankLine(WorkView::codeview_fx);
    }
    if (post.isubb)
        text = TrimAll(HtmlToUbb(text));
    if (TrimAll(text).isEmpty())
        return std::nullopt;
    return text;
}

// A reply the site did not confirm is a warning; the replies go on.
void judgeReplyAnswer(const TRDataPost &post, const QString &answer)
{
    if (AnswerIsOne(answer) || AnswerHasOk(answer) || AnswerHasReply(answer))
        return;
    if (post.postokcode.isEmpty())
        LogInfo(QStringLiteral("警告：未返回标准成功代码，回复失败"), LogColour::Purple);
    else if (!AnswerHasOkCode(post, answer))
        LogInfo(QStringLiteral("警告：返回代码未包含成功特征码，回复失败"), LogColour::Purple);
}

enum class ReplyStep
{
    Sent,
    Skipped,
    Failed
};

// One reply, numbered counter: shown, checked, put under the next account and posted.
ReplyStep postReply(TRDataFile &job, QString text, int counter, const QStringList &instructions,
                    QStringList &encoded)
{
    const TRDataPost &post = job.datapost;
    setEncodedLine(encoded, post.prlyno, QString::number(counter));
    AddWorkLog(WorkView::codeview_post, QStringLiteral(">>回复参数项："), LogColour::Blue);
    AddWorkLog(WorkView::codeview_post, post.prlyno + QLatin1Char('=') + QString::number(counter),
               LogColour::Black);
    text = StripSeparatorMarks(text);
    AddWorkLog(WorkView::codeview_post, post.pcontent + QLatin1Char('=') + text, LogColour::Black);
    if (!FitLength(text, post.Len_c_s, post.Len_c_l, post.iscut)) {
        LogInfo(
            QStringLiteral("状态：第") + QString::number(counter) + QStringLiteral("次回复的") +
                QStringLiteral("正文") +
                (post.iscut ? QStringLiteral("字数小于发布设置") : QStringLiteral("字数大于或小于发布设置")),
            LogColour::Green);
        AddBlankLine(WorkView::codeview_post);
        return ReplyStep::Skipped;
    }
    if (!rotateAccount(job, encoded))
        return ReplyStep::Failed;
    QString bodyName;
    QString bodyValue;
    if (!encodePair(post, post.pcontent, text, bodyName, bodyValue)) {
        LogInfo(QStringLiteral("回复参数编码转换失败"), LogColour::Black);
        return ReplyStep::Failed;
    }
    setEncodedLine(encoded, bodyName, bodyValue);
    for (const QString &instruction : instructions)
        AddWorkLog(WorkView::codeview_post, instruction, LogColour::Black);
    AddBlankLine(WorkView::codeview_post);

    // A POST once started may already have reached the site, so a stop is honoured before it, not after.
    if (runState().StopRequested)
        return ReplyStep::Failed;
    PageReply reply;
    if (!SendForm(job, replyPost(job, encoded), reply))
        return ReplyStep::Failed;
    AddWorkLog(WorkView::codeview_result, QStringLiteral(">>回复返回信息："), LogColour::Green);
    AddWorkLog(WorkView::codeview_result, reply.text + CrLf, LogColour::Black);
    judgeReplyAnswer(post, reply.text);
    return ReplyStep::Sent;
}

} // namespace

PublishResult PublishWithReply(TRDataFile &job)
{
    TRDataPost &post = job.datapost;
    ReplyPlan plan = replyPlan(job);
    QStringList encoded;
    QString accountLine;
    if (!PrepareArticle(job, plan.fields, Routine::WithReply, encoded, accountLine))
        return {};
    PageReply reply;
    if (!SendArticle(job, Routine::WithReply, encoded, reply))
        return {};
    const QString answer = reply.text;

    // The site took the article when its answer says so in the reply protocol or by the success test of
    // posting without replies; the replies' outcome cannot undo that.
    const bool hasOk = AnswerHasOk(answer);
    const bool hasReply = AnswerHasReply(answer);
    const bool accepted = hasOk || hasReply || JudgeMainAnswer(post, reply) == MainVerdict::Accepted;
    if (accepted)
        ReportAccepted(job);
    ShowArticleAnswer(reply);
    if (hasOk) {
        LogPublishingDone();
        return {.ok = true, .accepted = true};
    }
    if (!hasReply) {
        LogInfo(QStringLiteral("错误：未返回标准回复代码，不能回复"), LogColour::Red);
        LogInfo(QStringLiteral("提示：请查看信息栏-返回信息窗中的返回代码，了解更多信息"), LogColour::Green);
        return {.ok = false, .accepted = accepted};
    }
    if (plan.replies.isEmpty()) {
        LogInfo(QStringLiteral("状态：本文无回复项"), LogColour::Black);
        return {.ok = true, .accepted = true};
    }
    const QStringList instructions = replyInstructions(answer);
    if (instructions.isEmpty()) {
        LogInfo(QStringLiteral("提示：返回信息无回复指令，不执行回复"), LogColour::Green);
        return {.ok = false, .accepted = true};
    }

    encoded += instructions;
    setEncodedLine(encoded, post.prlyno, QStringLiteral("0"));
    if (!accountLine.isEmpty())
        post.userlist = RemoveAccountLine(post.userlist, accountLine);
    int counter = 0;
    for (const QString &part : std::as_const(plan.replies)) {
        runIdle();
        if (runState().StopRequested)
            return {.ok = false, .accepted = true};
        const std::optional<QString> text = replyText(job, part);
        if (!text)
            continue;
        // A reply's number is used up once it is shown, whether or not it is sent.
        if (postReply(job, *text, ++counter, instructions, encoded) == ReplyStep::Failed)
            return {.ok = false, .accepted = true};
    }
    LogPublishingDone();
    return {.ok = true, .accepted = true};
}
