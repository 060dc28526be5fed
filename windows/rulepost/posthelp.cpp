/*
 * Builds the title and text of each help topic in the publishing-rule editor. Every topic function
 * hands a page word, a field word and its lines to one shared builder, which composes the title
 * and joins the lines. Nothing is stored or read from a rule, so the functions can be called in
 * any order. The texts describe behaviour that is implemented elsewhere, so a change of a marker,
 * a return code or a rule there needs the same change in the wording here.
 */
#include "windows/rulepost/posthelp.h"

#include <QStringList>

namespace {

// The title is put together from the two words: 发布配置 and 检查网址 give "帮助：发布配置-检查网址". The line breaks
// go between the lines, with none after the last. Both words must be null-terminated, as fromUtf16
// is given no length.
PostHelp help(const char16_t *pageWord, const char16_t *fieldWord, const QStringList &lines)
{
    return {QStringLiteral("帮助：") + QString::fromUtf16(pageWord) + u'-' + QString::fromUtf16(fieldWord),
            lines.join(QStringLiteral("\r\n"))};
}

} // namespace

namespace PostHelpTexts {

// Two quoted pieces inside one QStringLiteral form a single help line, so wrapping the source adds
// no break to the text. The wide spaces at the start of a line are part of the text and set it off
// from the heading.
PostHelp checkAddress()
{
    return help(
        u"发布配置", u"检查网址",
        {
            QStringLiteral("检查网址（可选）："),
            QStringLiteral("　　网站文章检查接口的地址，用于在发布前检查文章是否已经存在。"),
            QStringLiteral("　　不填写时不单独检查重复，使用模拟发布时通常不填写。"),
            QStringLiteral("　　网址中必须使用文章标题标记 <%title%>，它取采集规则中“标题”数据项的值；"
                           "在“参数取值”中为标题参数另设取值时，检查的标题可能与发布的标题不同。"),
            QStringLiteral("　　为了兼容，标题参数名列在“待翻译参数名”中时，这里发送的标题也会翻译，"
                           "标题数据项本身设置了翻译时可能被翻译两次。"),
            QStringLiteral("　　以 POST 方式发送，网址中可以带有 URL 参数。"),
            QStringLiteral("　　接口在文章已存在时返回“[yes]”，否则返回“[no]”。"),
        });
}

// The codes [ok], [reply] and [/reply] are given literally, because the user's own interface has
// to return them in this form.
PostHelp postAddress()
{
    return help(
        u"发布设置", u"发布网址",
        {
            QStringLiteral("发布网址（必填）："),
            QStringLiteral("　　网站文章发布接口的地址，以 POST 方式发送，参数在“发布项”页设置。"),
            QStringLiteral("　　发布成功时接口返回“[ok]”，或“模拟发布”页设置的发布成功特征代码。"),
            QStringLiteral("　　启用独立回复时，成功的返回信息在“[reply]”与“[/reply]”之间给出：主题编号的"
                           "参数名、“=”、文章编号，以及其他“参数名=值”，各项之间以“;”分隔。"),
        });
}

// One text covers two fields, each with its own heading. By its rule, an article whose body has
// three matches sends the first to the posting address and the other two, one by one, to the reply
// address.
PostHelp reply()
{
    return help(
        u"发布设置", u"回复",
        {
            QStringLiteral("回复关联参数名："),
            QStringLiteral("　　为空时使用“正文”参数，从正文的第二个匹配起作为回复；其他参数也可以带有回复"
                           "内容；回复以正文参数名发送。"),
            QStringLiteral("回复网址（可选）："),
            QStringLiteral("　　以 POST 方式发送，不能带 URL 参数；发送发布参数和发布接口返回的参数。"),
            QStringLiteral("　　正文的第一个匹配发送到发布网址，其余的逐个发送到回复网址。"),
            QStringLiteral("　　回复成功时返回“[ok]”或“1”，或自定义的发布成功特征代码。"),
            QStringLiteral("　　独立回复不能与模拟发布同时使用。"),
        });
}

// The text lets the value grid override title, body and article address. CheckParaRows matches
// this: it accepts rows for these three when they have a value, and refuses a row for the file
// list parameter.
PostHelp parameterNames()
{
    return help(
        u"发布设置", u"发布项",
        {
            QStringLiteral("发布项参数名："),
            QStringLiteral("　　填写发布接口接收各项内容时使用的参数名。"),
            QStringLiteral("　　标题和正文参数取采集规则中“标题”和“正文”数据项的值；文章网址参数取内置的"
                           "列表文章网址（跳转之后的地址）；在“参数取值”中为这三个参数另设的取值优先。"),
            QStringLiteral("　　文件列表参数包含文章的全部文件；用户和密码取自“帐号密码队列”。"),
        });
}

// The markers use characters such as <, % and =, which IsRefusedParaName checks in names only, so
// they can be entered as values. The last sample shows that ranges and fixed words can be mixed,
// separated by commas.
PostHelp parameterValues()
{
    return help(u"发布配置", u"参数取值",
                {
                    QStringLiteral("参数取值："),
                    QStringLiteral("　　设置其他发布参数，取值可以是固定值，也可以引用数据项的值。"),
                    QStringLiteral("　　数据项标记：<[数据项名称]>"),
                    QStringLiteral("　　随机标记：<%r=取值范围%>，例如："),
                    QStringLiteral("　　　　<%r=1-99%>"),
                    QStringLiteral("　　　　<%r=a-z%>"),
                    QStringLiteral("　　　　<%r=A-Z%>"),
                    QStringLiteral("　　　　<%r=abc,9527,中国%>"),
                    QStringLiteral("　　　　<%r=1-99,a-z,A-Z,中国%>"),
                    QStringLiteral("　　编辑后请点击“保存”。"),
                });
}

PostHelp accounts()
{
    return help(
        u"发布配置", u"帐号密码队列",
        {
            QStringLiteral("帐号密码队列："),
            QStringLiteral("　　每行一个帐号，格式为：用户名=密码；发布时随机使用其中一个。"),
            QStringLiteral("　　勾选“发布和回复使用相同账号”时，一篇文章的发布和回复使用同一个帐号。"),
        });
}

// The translation page shows this text beside the caption of its TransParas memo, which takes one
// name per line.
PostHelp translation()
{
    return help(
        u"发布配置", u"翻译对象参数表",
        {
            QStringLiteral("待翻译参数名："),
            QStringLiteral("　　选择翻译平台，翻译下面列出的参数或数据项；每行一个参数名，不要含有空格。"),
            QStringLiteral("　　参数在发布之前翻译。"),
            QStringLiteral("　　建议改为翻译数据项：数据项的后续处理可以修复翻译改动的网页代码和标点。"),
        });
}

PostHelp files()
{
    return help(
        u"发布配置", u"文件设置",
        {
            QStringLiteral("文件设置："),
            QStringLiteral("　　用于采集规则“文件下载”中下载的文件。"),
            QStringLiteral("　　文件显示路径：上传的文件在发布的页面中显示的 URL 路径，可以是绝对路径或相对"
                           "路径（例如“upfile/2007/”），不含文件名。"),
            QStringLiteral("　　文件子目录：用日期和数据项标记在显示路径和 FTP 上传目录下建立一级子目录，"
                           "标记以外的文字原样使用。"),
            QStringLiteral(
                "　　FTP文件上传路径：相对于 FTP 根目录的路径，通常以“/”开头，到子目录的上一级为止。"),
        });
}

// This mode excludes separate replies, as the text of reply also says; the two statements have to
// agree.
PostHelp simulatedPosting()
{
    return help(u"发布配置", u"模拟发布",
                {
                    QStringLiteral("模拟Web发布："),
                    QStringLiteral("　　使用网站本身的发布表单发布文章，不需要接口文件。"),
                    QStringLiteral("　　没有检查接口时不能检查重复（检查网址可以不填）。"),
                    QStringLiteral("　　数据项、参数和取值必须提供表单需要的全部字段。"),
                    QStringLiteral("　　不使用用户名、密码参数和帐号密码队列。"),
                    QStringLiteral("　　应关闭文件下载和 FTP 上传。"),
                    QStringLiteral("　　每篇文章的发布者不能改变，网站自身的发帖限制同样有效。"),
                });
}

// Covers the empty field as well: the posting address is then sent as the referer.
PostHelp referer()
{
    return help(u"发布配置", u"来源网址",
                {
                    QStringLiteral("来源网址（Referer）："),
                    QStringLiteral("　　只在模拟发布时发送的 HTTP Referer，可以为空（这时发送发布网址）。"),
                    QStringLiteral("　　可以是绝对网址，也可以是相对于发布网址的地址（例如“/add.php”）。"),
                });
}

// An empty code means opposite things in the two modes: simulated posting then demands an empty
// answer, while interface posting checks nothing. Both cases must stay in the text.
PostHelp successCode()
{
    return help(u"发布配置", u"发布成功特征码",
                {
                    QStringLiteral("发布成功特征代码："),
                    QStringLiteral("　　两种发布方式都可以使用。"),
                    QStringLiteral("　　模拟发布时，返回信息必须含有该代码；为空时返回信息必须为空。"),
                    QStringLiteral(
                        "　　接口发布时，为空表示不检查，有值时必须出现在返回信息中；接口发布通常不需要。"),
                });
}

} // namespace PostHelpTexts
