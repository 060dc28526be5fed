#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The checks and tidy-ups of the collection-rule editor's option pages ("基本设置", "数据分页", "文件下载",
// "访问设置"), without widgets: each takes the field's text (lines broken by LF, as a memo holds them) and
// gives the text the field is to show and the message to tell, if any.

struct FieldCheck
{
    QString text;    // what the field shows afterwards
    QString message; // empty when the text passes

    bool failed() const { return !message.isEmpty(); }
};

// Empty lines removed, the others trimmed, joined by LF.
QString TidyLines(const QString &text);

// "有效网址HTML属性名:": at least one attribute name; tidied in every case.
FieldCheck CheckUrlAttributes(const QString &text);
// "下载文件扩展名:": extensions are written without "." and without characters a file name cannot hold or
// the download's pattern would misread; tidied in every case.
FieldCheck CheckFileExtensions(const QString &text);
extern const QString FileExtensionFault;
// "文件网址HTML属性名:": at least one name while downloading is on; then, from the last line up, empty
// lines go, a line holding white space anywhere (blank, tab, form feed, vertical tab, U+3000) stops the
// check with "属性名不能有空格", the lines below it tidied, the others as they were.
FieldCheck CheckFileAttributes(const QString &text, bool downloadOn);
// "起始编号" / "结束编号": a text that is no 64-bit integer after trimming becomes "1"; zero padding stays.
FieldCheck CheckCounterText(const QString &text);

// "获取Cookies": a login address other than empty or the bare "http://".
bool IsUsableLoginUrl(const QString &url);
// The login address a rule is given when it is shown with one shorter than 8 characters: the first
// address of its list (the first line of "列表网址", trimmed, its value tags expanded once), when that is
// longer than 8 characters; empty when the stored address stays.
QString SuggestedLoginUrl(const QString &storedLogin, const QString &urllist);

// The user-agent list: empty lines dropped, the others trimmed.
QStringList TidyUserAgents(const QStringList &lines);

// The fixed user agents of the buttons beside the list, in their order.
struct UserAgentPreset
{
    QString button; // object name
    QString caption;
    QString agent;
};
const QList<UserAgentPreset> &UserAgentPresets();
