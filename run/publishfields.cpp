// What each line of the parameter list goes through before it is sent.

#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/ubb.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"
#include "run/hooks.h"
#include "run/publishsteps.h"

namespace Publish {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A blank value gets its own message, since the cause is then the collected item and not the
// limits. shortOnly is for callers that cut long text, where only the lower limit can fail.
void logLengthFailure(const QString &name, const QString &value, bool shortOnly)
{
    if (TrimAll(value).isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + name + QStringLiteral("无内容"),
                   LogColour::Red);
        AddWorkLog(WorkView::Info,
                   QStringLiteral("提示：请检查并修改采集配置-数据项设置中参数") + name +
                       QStringLiteral("所对应数据项的采集规则或关联整理组"),
                   LogColour::Green);
        return;
    }
    AddWorkLog(
        WorkView::Info,
        QStringLiteral("错误：") + name +
            (shortOnly ? QStringLiteral("的字数小于发布设置") : QStringLiteral("的字数大于或小于发布设置")),
        LogColour::Red);
    AddWorkLog(WorkView::Info,
               QStringLiteral("提示：1.请检查发布规则-基本设置中的") + name + QStringLiteral("字数范围设置"),
               LogColour::Green);
    AddWorkLog(WorkView::Info,
               QStringLiteral("提示：2.请参考信息栏-分析数据窗内容检查采集配置-数据项设置中参数") + name +
                   QStringLiteral("所对应数据项的采集规则或关联整理组"),
               LogColour::Green);
}

// The translation of one line; the body's is shown in the translation view.
bool translateLine(const TRDataFile &job, const QString &name, Routine routine, QString &value)
{
    const TRDataPost &post = job.datapost;
    // Without a source language, or for a parameter that is not listed, the value passes unchanged
    // and counts as success.
    if (post.TransLang_s.isEmpty() || !TranslatesParameter(post, name))
        return true;
    // Posting without replies leaves the title as it is: the title check already judged it untranslated.
    if (routine == Routine::Article && name == post.ptitle)
        return true;
    const std::optional<QString> translated = TranslateValue(job, value);
    if (!translated) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + name + QStringLiteral("翻译失败"),
                   LogColour::Red);
        return false;
    }
    value = *translated;
    if (name == post.pcontent) {
        AddBlankLine(WorkView::codeview_fx);
        AddWorkLog(WorkView::codeview_fx, QStringLiteral(">>正文翻译结果："), LogColour::Blue);
        AddWorkLog(WorkView::codeview_fx, routine == Routine::WithReply ? value + CrLf : value,
                   LogColour::Black);
        AddBlankLine(WorkView::codeview_fx);
    }
    return true;
}

// The limits of the line, or none.
bool fitsLimits(const TRDataPost &post, const QString &name, Routine routine, QString &value)
{
    // The title is tested first, so a parameter that is both title and body gets the title's
    // limits. Names other than these two have no limits.
    if (name == post.ptitle) {
        if (FitLength(value, post.Len_t_s, post.Len_t_l, post.iscut))
            return true;
        // With replies the message names both limits even when long titles are cut.
        logLengthFailure(name, value, post.iscut && routine == Routine::Article);
        return false;
    }
    if (name == post.pcontent) {
        if (FitLength(value, post.Len_c_s, post.Len_c_l, post.iscut))
            return true;
        logLengthFailure(name, value, post.iscut);
        return false;
    }
    return true;
}

} // namespace

// The commas around the name make it match whole entries: ",title,body," contains "title" but not
// "tit". The list therefore needs a comma before its first name and after its last.
bool TranslatesParameter(const TRDataPost &post, const QString &name)
{
    return FindText(QLatin1Char(',') + name + QLatin1Char(','), post.TransParas, false) > 0;
}

// A blank value comes back as it is, even when no hook is installed. An empty optional means
// failure, which is different from a translation that is itself empty.
std::optional<QString> TranslateValue(const TRDataFile &job, const QString &value)
{
    if (TrimAll(value).isEmpty())
        return value;
    const TranslateHook &translate = translateHook();
    if (!translate)
        return std::nullopt;
    const TRDataPost &post = job.datapost;
    const HookResult result = translate(post.transmod, post.TransLang_s, post.TransLang_d, value,
                                        job.datacj.accessdelay, post.codepage, job.datacj.pickedUserAgent);
    if (!result.ok)
        return std::nullopt;
    return result.value;
}

// The lower limit counts the trimmed text, the upper one the text with its outer blanks. With
// limits 2 and 5, "a" between two blanks on each side fails as too short, and "abcdefg" becomes
// "abcde" when cutting is on and fails when it is off.
bool FitLength(QString &value, qint64 lower, qint64 upper, bool cut)
{
    if (TrimAll(value).size() < lower)
        return false;
    if (value.size() <= upper)
        return true;
    if (!cut)
        return false;
    // An upper limit of 0 does not mean unlimited: with cutting on it leaves nothing of the text.
    // A negative one is treated as 0.
    value = LeftWholeCharacters(value, qsizetype(std::max<qint64>(upper, 0)));
    return true;
}

// Takes each field through translation, UBB conversion, line breaks, limits and encoding, in that
// order, so the limits apply to the translated and converted text. The first failure ends the
// loop, and the lines appended until then stay in encoded.
bool EncodeFields(const TRDataFile &job, const Fields &fields, Routine routine, QStringList &encoded)
{
    const TRDataPost &post = job.datapost;
    for (const Field &field : fields) {
        // A field without a name cannot form a name=value line and is skipped without failing the
        // article.
        if (field.name.isEmpty())
            continue;
        QString value = field.value;
        if (!translateLine(job, field.name, routine, value))
            return false;
        if (post.isubb)
            value = TrimAll(HtmlToUbb(value));
        // Comes after the conversion so that CRLF pairs it leaves are removed too; a lone line
        // feed stays.
        if (!post.iscrlf)
            value.remove(CrLf);
        if (!fitsLimits(post, field.name, routine, value))
            return false;
        // Done after the limits, so separator marks still count towards the length here; postReply
        // strips them before it measures.
        value = StripSeparatorMarks(value);
        // Only the view gets the mask; the line built below carries the real password.
        const bool isPassword = !post.ppsw.isEmpty() && field.name == post.ppsw;
        AddWorkLog(WorkView::codeview_post,
                   field.name + QLatin1Char('=') + (isPassword ? MaskedPassword : value), LogColour::Black);
        bool nameOk = false;
        bool valueOk = false;
        const QString line = UrlEncodeForm(field.name, post.codepage, &nameOk) + QLatin1Char('=') +
                             UrlEncodeForm(value, post.codepage, &valueOk);
        // Either half failing stops the whole article, so no form goes out with a parameter
        // missing.
        if (!nameOk || !valueOk) {
            AddWorkLog(WorkView::Info,
                       routine == Routine::Article ? QStringLiteral("状态：发布参数编码转换失败")
                                                   : QStringLiteral("发布参数编码转换失败"),
                       LogColour::Black);
            return false;
        }
        encoded.append(line);
    }
    return true;
}

} // namespace Publish
