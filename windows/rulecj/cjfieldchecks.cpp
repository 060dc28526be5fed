/*
 * Checks and tidies the texts of the editor's fields without touching a widget. A check returns a
 * FieldCheck: the text to go back into the field, and a message that is empty when the input is
 * accepted. The text can be changed even when the input is refused, so callers have to look at
 * both. The remaining functions choose login addresses and supply user agents.
 */
#include "windows/rulecj/cjfieldchecks.h"

#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"

// Lists the same characters as the forbidden set in CheckFileExtensions; change both together.
const QString FileExtensionFault =
    QStringLiteral("扩展名不能含有 * \" | < > : / \\ ? = [ ]  @ % . ' ` 等符号");

namespace {

const QString NoBlanksInNames = QStringLiteral("属性名不能有空格");

bool holdsWhiteSpace(const QString &line)
{
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u' ':
        case u'\f':
        case u'\t':
        case u'\v':
        // The full-width blank of Chinese input counts as well.
        case u'\u3000':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

// Trims the lines and drops those left empty: " a ", "" and "b" become "a" and "b". Order and
// duplicates stay.
QString TidyLines(const QString &text)
{
    QStringList kept;
    for (const QString &line : SplitLines(text)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(u'\n');
}

FieldCheck CheckUrlAttributes(const QString &text)
{
    FieldCheck check{TidyLines(text), QString()};
    if (check.text.isEmpty())
        check.message = QStringLiteral("HTMl网址标记属性名需要至少一个");
    return check;
}

// "jpg" passes, while ".jpg" is refused for its dot. The lines come back tidied in both cases.
FieldCheck CheckFileExtensions(const QString &text)
{
    static const QString forbidden = QStringLiteral("*\"|<>:/\\?=[]@%.'`");
    FieldCheck check{TidyLines(text), QString()};
    for (const QChar c : text) {
        if (forbidden.contains(c)) {
            check.message = FileExtensionFault;
            break;
        }
    }
    return check;
}

FieldCheck CheckFileAttributes(const QString &text, bool downloadOn)
{
    if (downloadOn && text.trimmed().isEmpty())
        return {QString(), QStringLiteral("启用下载时，HTMl文件标记属性名需要至少一个")};
    QStringList lines = SplitLines(text);
    // Runs from the end so that removeAt does not shift lines still to be visited. For "a b", ""
    // and "src", the last is kept, the empty one removed and the first refused, which returns "a
    // b" and "src". Lines above a refused one come back untouched.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).isEmpty()) {
            // Tested before trimming, so a blank at either end of a line is refused too.
            lines.removeAt(i);
        } else if (holdsWhiteSpace(lines.at(i))) {
            return {lines.join(u'\n'), NoBlanksInNames};
        } else {
            lines[i] = lines.at(i).trimmed();
        }
    }
    return {lines.join(u'\n'), QString()};
}

// Accepted text returns as typed, blanks around it included, and negative numbers pass. Empty
// text, or a number too large for 64 bits, is replaced by "1" with the message.
FieldCheck CheckCounterText(const QString &text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    if (ok)
        return {text, QString()};
    return {QStringLiteral("1"), QStringLiteral("此处必须填写数字")};
}

bool IsUsableLoginUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("http://");
}

QString SuggestedLoginUrl(const QString &storedLogin, const QString &urllist)
{
    if (storedLogin.size() >= 8)
        return QString();
    // value(0) yields an empty string when there are no lines, so an empty list ends in no
    // suggestion.
    QString firstLine = SplitLines(urllist).value(0).trimmed();
    QString address;
    ExpandValueMarkers(firstLine, address);
    return address.size() > 8 ? address : QString();
}

QStringList TidyUserAgents(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

const QList<UserAgentPreset> &UserAgentPresets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<UserAgentPreset> presets = {
        {QStringLiteral("btn_chrome"), QStringLiteral("Chrome"),
         QStringLiteral("Mozilla/5.0 (Windows NT 5.2) AppleWebKit/534.30 (KHTML, like Gecko) "
                        "Chrome/12.0.742.122 Safari/534.30")},
        {QStringLiteral("btn_firefox"), QStringLiteral("Firefox"),
         QStringLiteral("Mozilla/5.0 (Windows NT 5.1; rv:5.0) Gecko/20100101 Firefox/5.0")},
        {QStringLiteral("btn_opera"), QStringLiteral("Opera"),
         QStringLiteral("Opera/9.80 (Windows NT 5.1; U; zh-cn) Presto/2.9.168 Version/11.50")},
        {QStringLiteral("btn_android"), QStringLiteral("Android"),
         QStringLiteral("Mozilla/5.0 (Linux; Android 4.1.1; Nexus 7 Build/JRO03S) AppleWebKit/535.19 "
                        "(KHTML, like Gecko) Chrome/18.0.1025.166 Safari/535.19")},
        {QStringLiteral("btn_iphone"), QStringLiteral("IPhone"),
         QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 6_0 like Mac OS X) AppleWebKit/536.26 "
                        "(KHTML, like Gecko) Version/6.0 Mobile/10A403 Safari/8536.25")},
        {QStringLiteral("btn_wp"), QStringLiteral("WP"),
         QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows Phone OS 7.5; Trident/5.0; IEMobile/9.0; "
                        "NOKIA; Lumia 920)")},
        // The trailing blank belongs to the agent as sites have seen it.
        {QStringLiteral("btn_ipad"), QStringLiteral("IPad"),
         QStringLiteral("Mozilla/5.0 (iPad; U; CPU OS 4_3_3 like Mac OS X; zh-cn) AppleWebKit/533.17.9 "
                        "(KHTML, like Gecko) Mobile/8J2 ")},
    };
    return presets;
}
