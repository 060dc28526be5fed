/*
 * Turns a text from one language into another, either by a local conversion between simplified and
 * traditional Chinese or by posting a form to Google or Youdao and picking the translation out of
 * the reply. TranslateText chooses the route and form-encodes the text. The routine for each
 * service builds its form, lets askService wait, post, retry and watch for a stop, and then runs
 * the raw answer through its own parser. Each step reports through the ok flag of a Translation,
 * and a later step runs only when the earlier one succeeded. Service addresses come from the INI
 * file, while the proxy switch and the Youdao result template come from the settings.
 */
#include "engine/net/translate.h"

#include "engine/data/settings.h"
#include "engine/net/chineseconv.h"
#include "engine/net/fetch.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/codepage.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"

#include <algorithm>

namespace {

const QString IniSection = QStringLiteral("translate");
const QString GooglePath = QStringLiteral("/translate_a/t");
const QString YoudaoPath = QStringLiteral("/translate");
// A marker stripped from translations. RepairTranslatedMarkup spells the same marker in its own
// table, so the two must change together.
const QString Separator = QStringLiteral("#-0-#");

// The INI file is consulted at each call, so no value is held here between translations. Without
// an INI path the fallback is returned as it stands.
QString iniValue(const QString &key, const QString &fallback)
{
    if (DataConfig.inipathname.isEmpty())
        return fallback;
    return IniFile(DataConfig.inipathname).readString(IniSection, key, fallback).trimmed();
}

Translation failed()
{
    return {};
}

void logFailure()
{
    AddWorkLog(WorkView::Info, QStringLiteral("状态：翻译失败"), LogColour::Green);
}

// The one place that talks to a translation service: a form POST through the program's fetch layer. The
// services get no cookies of any rule and keep none they set; the proxy follows the settings' switch for
// posts. A status from 400 on is an error page, not an answer.
bool postForm(const QString &url, const QString &form, const QString &userAgent, QString &answer)
{
    PageReply reply;
    const bool fetched = FetchPost({.url = url,
                                    .userAgent = userAgent,
                                    .codepage = CodePage::Utf8,
                                    .allowCaching = false,
                                    .postData = form,
                                    .noProxy = BaseSettings.proxyget},
                                   reply);
    // Set after a failed post too, so the text means something only together with the returned
    // flag.
    answer = reply.text;
    // The lower bound also rejects status 0, which the reply holds when no answer came.
    return fetched && reply.status >= 200 && reply.status <= 399;
}

void showAnswer(const QString &answer)
{
    AddWorkLog(WorkView::codeview, QStringLiteral("\r\n>>翻译系统反馈信息:"), LogColour::Blue);
    AddWorkLog(WorkView::codeview, answer, LogColour::Black);
    AddWorkLog(WorkView::codeview, QStringLiteral("=================================\r\n"), LogColour::Green);
}

// The clamp turns a negative delay into no wait and keeps the product within an int: a day gives
// 86,400,000 ms, while anything above 2,147,483 seconds would overflow a 32-bit int.
int delayMilliseconds(int delaySeconds)
{
    constexpr int longest = 24 * 3600;
    return std::clamp(delaySeconds, 0, longest) * 1000;
}

// Posts the form to the service with the settings' attempt count; the answer when one came, not blank.
Translation askService(const QString &address, const QString &path, const QString &form, int delaySeconds,
                       const QString &userAgent)
{
    if (address.isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：翻译系统网址未设置"), LogColour::Red);
        return failed();
    }
    QString url = address;
    while (url.endsWith(u'/'))
        url.chop(1);
    url += path;

    // A count of zero or less still gives one attempt.
    const int attempts = std::max(1, runState().NetAttempts);
    QString answer;
    bool fetched = false;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (TakeStopRequest())
            return failed();
        // The wait comes before the first post as well as before each retry: three failed attempts
        // with a delay of 2 seconds wait 6 seconds in all.
        WaitPumping(delayMilliseconds(delaySeconds));
        if (TakeStopRequest()) // a stop during the delay: nothing is posted
            return failed();
        fetched = postForm(url, form, userAgent, answer);
        // A stop that came during the post discards even a good answer. All three stop exits
        // return without logging a failed translation.
        if (TakeStopRequest())
            return failed();
        if (fetched)
            break;
        if (attempt < attempts) {
            AddWorkLog(WorkView::Info, QStringLiteral("状态：访问翻译系统失败，尝试重新访问"),
                       LogColour::Green);
        }
    }
    // A blank answer is a failure but is not retried, because a successful fetch has already ended
    // the loop.
    if (!fetched || TrimAll(answer).isEmpty()) {
        logFailure();
        return failed();
    }
    // Logged before parsing, so the raw reply can be read even when the parser then finds no
    // translation in it.
    showAnswer(answer);
    return {answer, true};
}

// The parsers return an empty string when their pattern matches nothing; here that becomes a
// logged failure instead of an empty translation.
Translation translated(const QString &result)
{
    if (TrimAll(result).isEmpty()) {
        logFailure();
        return failed();
    }
    return {result, true};
}

bool sameLanguage(const QString &a, const char *b)
{
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

void logNoTranslation(int mode, const QString &source, const QString &target)
{
    // The two texts go in through one arg call, which fills both places in a single pass, so a
    // "%3" inside source is not taken for a placeholder.
    AddWorkLog(WorkView::Info,
               QStringLiteral("错误：不支持的翻译设置：方式 %1，%2 → %3").arg(mode).arg(source, target),
               LogColour::Red);
}

// Only the two directions between simplified and traditional Chinese are local; any other pair would
// publish the text untranslated, so it is no translation.
Translation translateLocally(const QString &source, const QString &target, const QString &text)
{
    // For an unsupported pair this start value is returned unchanged: the original text with ok
    // false.
    Translation local{text, false};
    if (sameLanguage(source, "zh-CN") && sameLanguage(target, "zh-TW"))
        local.text = ToTraditional(text, &local.ok);
    else if (sameLanguage(source, "zh-TW") && sameLanguage(target, "zh-CN"))
        local.text = ToSimplified(text, &local.ok);
    else
        logNoTranslation(TranslateLocally, source, target);
    return local;
}

} // namespace

// Missing languages or a blank text mean there is nothing to translate, so the text comes back
// with ok true whatever the mode. Failures found here return the original text, whereas a failure
// inside askService returns no text; callers must go by ok.
Translation TranslateText(int mode, const QString &source, const QString &target, const QString &text,
                          int delaySeconds, int codePage, const QString &userAgent)
{
    Q_UNUSED(codePage) // the target site's code page; the services read UTF-8 whatever it is
    if (source.isEmpty() || target.isEmpty() || TrimAll(text).isEmpty())
        return {text, true};
    if (mode == TranslateLocally)
        return translateLocally(source, target, text);
    if (mode != TranslateByGoogle && mode != TranslateByYoudao) {
        logNoTranslation(mode, source, target);
        return {text, false};
    }
    // Only a lone surrogate keeps a text from being UTF-8.
    if (!text.isValidUtf16()) {
        logFailure();
        return {text, false};
    }
    // Encoded once, here, because both service routines expect encoded text. A raw line break or
    // "&" in it would otherwise split the form into extra fields.
    const QString encoded = UrlEncodeForm(text, CodePage::Utf8);
    if (mode == TranslateByGoogle)
        return TranslateGoogle(source, target, encoded, delaySeconds, userAgent);
    return TranslateYoudao(YoudaoType(source, target), encoded, delaySeconds, userAgent);
}

Translation TranslateGoogle(const QString &source, const QString &target, const QString &encodedText,
                            int delaySeconds, const QString &userAgent)
{
    const Translation answer = askService(GoogleServiceAddress(), GooglePath,
                                          GoogleForm(source, target, encodedText), delaySeconds, userAgent);
    if (!answer.ok)
        return answer;
    return translated(ParseGoogleAnswer(answer.text));
}

Translation TranslateYoudao(const QString &type, const QString &encodedText, int delaySeconds,
                            const QString &userAgent)
{
    const Translation answer = askService(YoudaoServiceAddress(), YoudaoPath, YoudaoForm(type, encodedText),
                                          delaySeconds, userAgent);
    if (!answer.ok)
        return answer;
    return translated(ParseYoudaoAnswer(answer.text, BaseSettings.transruleyd));
}

// Builds the direction code: "zh-CN" and "en" give "ZH-CN2EN", then "ZH_CN2EN".
QString YoudaoType(const QString &source, const QString &target)
{
    return QString(source.toUpper() + u'2' + target.toUpper()).replace(u'-', u'_');
}

// One field per line, which FetchPost joins with "&". From en to zh-CN the pair field reads
// "langpair=en|zh-CN". The two UTF-8 fields must agree with the encoding used in TranslateText and
// the code page postForm reads the reply in.
QString GoogleForm(const QString &source, const QString &target, const QString &encodedText)
{
    return QStringLiteral("client=t\r\nlangpair=") + source + u'|' + target + QStringLiteral("\r\ntl=") +
           target + QStringLiteral("\r\nsl=") + source + QStringLiteral("\r\nq=") + encodedText +
           QStringLiteral("\r\nhl=zh-CN\r\nie=UTF-8\r\noe=UTF-8");
}

QString YoudaoForm(const QString &type, const QString &encodedText)
{
    return QStringLiteral("type=") + type + QStringLiteral("\r\ndoctype=text\r\nkeyfrom=") + YoudaoKeyFrom() +
           QStringLiteral("\r\nxmlVersion=1.1\r\ni=") + encodedText;
}

// Takes the text between an opening [" and the nearest "," after it, then undoes the string
// escapes in it.
QString ParseGoogleAnswer(const QString &answer)
{
    QString result =
        RegexCollectGroups(QStringLiteral("\\[\"([\\s\\S]*?)\",\""), answer, QString(), /*anchor*/ true);
    if (result.isEmpty())
        return result;
    result = DecodeUnicodeEscapes(result);
    // The lookbehind leaves an escaped backslash alone: in C:\\new the "\n" follows another
    // backslash, so it is no line break.
    result =
        RegexReplaceText(result, QStringLiteral("(?<!\\\\)\\\\n"), QStringLiteral("\n"), true, false, false);
    result =
        RegexReplaceText(result, QStringLiteral("(?<!\\\\)\\\\r"), QStringLiteral("\r"), true, false, false);
    result =
        RegexReplaceText(result, QStringLiteral("(?<!\\\\)\\\\t"), QStringLiteral("\t"), true, false, false);
    result = ReplaceAllText(result, QStringLiteral("\\\""), QStringLiteral("\""));
    // Must follow the replacements of \n, \r and \t. Collapsed earlier, C:\\new would become
    // C:\new and its "\n" would then be read as a line break.
    result = ReplaceAllText(result, QStringLiteral("\\\\"), QStringLiteral("\\"));
    return ReplaceAllText(result, Separator, QString());
}

// An empty template selects the default one. The template is turned into a regular expression
// whose captured content is the translation; an empty match skips the repair and is reported by
// translated().
QString ParseYoudaoAnswer(const QString &answer, const QString &resultTemplate)
{
    const QString rule = resultTemplate.isEmpty() ? DefaultTransRuleYd : resultTemplate;
    // Anchored: the default template ends with its content group, which unanchored would match nothing.
    const QString result = RegexCollectGroups(ContentRuleToPattern(rule), answer, QString(), /*anchor*/ true);
    return result.isEmpty() ? result : RepairTranslatedMarkup(result);
}

QString RepairTranslatedMarkup(const QString &text)
{
    struct Repair
    {
        const char16_t *pattern;
        const char16_t *replacement;
        bool ignoreCase;
    };
    // Applied from top to bottom, each to the result of the one before, so the order matters. With
    // "&amp;" first, "&amp;lt; b &amp;gt;" becomes "&lt; b &gt;" and then "<b>". Likewise "< / b
    // >" loses its outer blanks first and those around the slash later, giving "</b>".
    static const Repair repairs[] = {
        {u"&amp;", u"&", true},
        {u"&#39;", u"'", false},
        {u"<[ \\t\\x{3000}]+", u"<", false},
        {u"[ \\t\\x{3000}]+>", u">", false},
        {u"&lt;[ \\t]*", u"<", false},
        {u"[ \\t]*&gt;", u">", false},
        {u"&quot;", u"\"", true},
        {u"[ \\t]*/[ \\t]*", u"/", false},
        {u"[ \\t]*=[ \\t]*", u"=", false},
        {u"\\\\\"", u"\"", false},
        {u">>", u">", false},
        {u"<<", u"<", false},
        {u"#-0-#", u"", true},
    };
    QString result = text;
    for (const Repair &repair : repairs) {
        result = RegexReplaceText(result, QString::fromUtf16(repair.pattern),
                                  QString::fromUtf16(repair.replacement), true, repair.ignoreCase, false);
    }
    return result;
}

// The setting holds only the part before the service's path. askService appends that path, so a
// value that already contained it would carry it twice.
QString GoogleServiceAddress()
{
    return iniValue(QStringLiteral("googleurl"), QStringLiteral("https://translate.google.com"));
}

QString YoudaoServiceAddress()
{
    return iniValue(QStringLiteral("youdaourl"), QStringLiteral("https://fanyi.youdao.com"));
}

QString YoudaoKeyFrom()
{
    return iniValue(QStringLiteral("keyfrom"), QStringLiteral("481qd"));
}
