/*
 * Supplies the fixed Chinese help wording for collection pages and data items: seven functions
 * return a CjHelp, a window title with its body, and one returns a bare hint string. The bodies
 * are written as lists of rows and put together by one local helper, so the rows in the source are
 * the rows the reader gets. The functions take no arguments, share no state and can be called in
 * any order. The wording names markers, a separator and a processing order that the collecting
 * code follows, so a change there calls for a matching change here.
 */
#include "windows/rulecj/cjpageshelp.h"

#include <QStringList>

namespace {

// Joins the rows with CR LF and adds none after the last, so rows a and b give a, CR LF, b. An
// empty QString() in the list becomes a blank row. Adjacent literals inside one QStringLiteral are
// a single row, split just to keep the source lines short.
QString lines(const QStringList &text)
{
    return text.join(QStringLiteral("\r\n"));
}

} // namespace

namespace CjPagesHelp {

CjHelp pages()
{
    return {
        QStringLiteral("帮助：采集页面"),
        lines({
            QStringLiteral("采集页面："),
            QStringLiteral(
                "　　多数文章只需要一个采集页面（内容页）；文章内容分布在多个页面时，可以增加采集页面。"),
            QStringLiteral("　　每个数据项都必须属于一个采集页面，从它所属的页面中采集。"),
            QString(),
            QStringLiteral("采集顺序："),
            QStringLiteral(
                "　　采集页面按列表自上而下依次获取：第一个页面的网址是列表中得到的文章网址，"
                "以后每个页面的网址都由它上一个页面的“下级页面网址规则”和“下级页面网址合成”得到。"),
            QString(),
            QStringLiteral("下级页面网址规则："),
            QStringLiteral(
                "　　从本页面源代码中分析下级页面网址的规则；页面地址标记 <%fileid%> 必须使用且只能使用一次，"
                "辅助地址标记 <%itemdata1%>～<%itemdata3%> 可选。"),
            QString(),
            QStringLiteral("下级页面网址合成："),
            QStringLiteral(
                "　　用页面地址、辅助地址组合出下级页面的网址，可以是相对网址或完整网址；"
                "可以引用列表中得到的信息（如 <[列表标题]>）以及本页面和上级页面的数据项（如 <[标题]>）。"),
            QStringLiteral("　　不填写时直接使用页面地址；两项都不填写时没有下级页面。"),
            QString(),
            QStringLiteral("注意："),
            QStringLiteral("　　删除页面时须从下向上删除，有数据项的页面要先删除它的数据项；"),
            QStringLiteral("　　修改页面后请点击“保存”保存该页面。"),
        })};
}

CjHelp itemName()
{
    return {QStringLiteral("帮助：数据项"),
            lines({
                QStringLiteral("数据项："),
                QStringLiteral("　　数据项是从文章页面中得到的一项内容（如标题、正文、作者）。"
                               "同一页面的数据项按列表顺序依次获取。"),
                QString(),
                QStringLiteral("内容模式："),
                QStringLiteral("　　采集：用带有项目内容标记的规则从页面源代码中截取；"),
                QStringLiteral("　　指定：直接指定内容，可以使用时间、随机值、字符串和其他数据项组合；"),
                QStringLiteral("　　正则：用正则表达式从页面源代码中匹配。"),
                QString(),
                QStringLiteral("　　修改数据项后请点击“保存”保存该数据项。"),
            })};
}

// The escaped quotes in the example show as plain quotes. Used on a div of class content that
// holds abc, the sample rule yields abc, because the content marker stands for whatever lies
// between the two pieces of code.
CjHelp itemRule()
{
    return {QStringLiteral("帮助：数据项-采集模式"),
            lines({
                QStringLiteral("采集规则："),
                QStringLiteral("　　填写所需内容前后的网页代码，用项目内容标记 <%content%> 代表要采集的内容，"
                               "只能使用一次；用变量标记 <%var%> 代表不需要采集的任意字符，可以使用多次。"),
                QStringLiteral("　　标记与标记之间不能直接相连。"),
                QStringLiteral("　　规则中没有项目内容标记时，规则文字本身（去掉标记）就是数据项的值。"),
                QString(),
                QStringLiteral("示例："),
                QStringLiteral("　　<div class=\"content\"><%content%></div>"),
            })};
}

// The reference rule follows from items being obtained in list order: with items A, B and C on one
// page, C may refer to A and B, but B may not refer to C, which has no value yet.
CjHelp itemFix()
{
    return {
        QStringLiteral("帮助：数据项-指定模式"),
        lines({
            QStringLiteral("指定格式："),
            QStringLiteral("　　可以填写固定的内容，也可以用右侧的按钮插入时间、随机值、数据项和随机字符串，"
                           "与其他文字组合成所需格式。"),
            QStringLiteral(
                "　　引用数据项时，不能引用同一页面中位于其后的数据项，也不能引用下级采集页面的数据项。"),
            QString(),
            QStringLiteral("示例："),
            QStringLiteral("　　来源：<[列表文章网址]>"),
        })};
}

// Two matches a and b are described as the single value a#-0-#b. The same separator is named in
// the help of the file options, so both texts have to change together.
CjHelp itemRegex()
{
    return {QStringLiteral("帮助：正则表达式"),
            lines({
                QStringLiteral("正则表达式："),
                QStringLiteral("　　使用 PCRE 正则表达式语法从页面源代码中匹配内容。"),
                QStringLiteral("　　选中“分组捕获”时输出表达式中的分组，否则输出整个匹配。"),
                QStringLiteral("　　得到多个匹配时以分隔符 #-0-# 连接，可以用数据整理替换这个分隔符。"),
                QStringLiteral("　　表达式两端不要加“/”，也不要写修饰符：“忽略大小写”、“全局匹配”、“多行模式”"
                               "分别代替修饰符 i、g、m。"),
            })};
}

CjHelp itemFiles()
{
    return {
        QStringLiteral("帮助：数据项-文件选项"),
        lines({
            QStringLiteral("包含文件："),
            QStringLiteral("　　数据项内容中含有需要下载的图片或文件（按“文件下载”中设置的文件类型和动态下载"
                           "网址查找）。"),
            QStringLiteral("作为文件网址："),
            QStringLiteral("　　数据项内容本身就是文件网址；多个网址以分隔符 #-0-# 连接，发布时每行一个。"),
            QStringLiteral("扩展名："),
            QStringLiteral("　　网址中没有扩展名（或扩展名不正确）时，下载的文件使用这个扩展名，如 jpg。"),
            QStringLiteral("分隔符："),
            QStringLiteral("　　发布时代替多个文件网址之间的分隔符 #-0-#；不填写时使用换行。"),
            QStringLiteral("文件无referer："),
            QStringLiteral("　　下载本数据项的文件时不发送来源页面地址（Referer）。"),
        })};
}

// The doubled backslash before uXXXX shows as one. Written singly, the compiler would take it for
// the start of a universal character name and reject the literal.
CjHelp itemProcessing()
{
    return {
        QStringLiteral("帮助：数据项-数据处理"),
        lines({
            QStringLiteral("处理顺序："),
            QStringLiteral("　　分析得到内容 → 前置整理 → 字符解码 → 网址修正 → 伪原创 → 关键词检查 → "
                           "敏感词检查 → 去首尾空白 → 翻译 → 转为拼音 → 从头截取 → 大小写转换 → 后置整理 → "
                           "空值检查"),
            QString(),
            QStringLiteral("字符解码："),
            QStringLiteral("　　解码 %XX、%uXXXX、\\uXXXX、&#xXXXX;、&#XXXX; 形式的编码和 HTML 实体字符。"),
            QStringLiteral("修正网址："),
            QStringLiteral("　　按“基本设置”中的网址属性和例外设置，将内容中的相对网址转换为完整网址。"),
            QStringLiteral("从头截取："),
            QStringLiteral("　　只保留内容开头的指定字数，单位为字；0 为不截取（默认）。"),
        })};
}

QString itemReferenceHint()
{
    return lines({
        QStringLiteral("数据项标记"),
        QStringLiteral("　　引用列表中得到的信息或其他数据项的值。"),
        QStringLiteral("　　“文章真实网址”是文章网址经过自动跳转后最终得到的网址。"),
    });
}

} // namespace CjPagesHelp
