/*
 * Builds the help shown beside the list rule fields of the collection-rule editor. Each public
 * function returns a CjHelp made of a title and a body, and the body is put together as a list of
 * lines that lines() joins at the end. The area and analysis texts come from shared helpers that
 * take the name of the page they speak about, so the main list page and the deeper levels are
 * described in the same words. No state is kept between calls.
 */
#include "windows/rulecj/cjlisthelp.h"

#include <QStringList>

namespace {

// Breaks go between entries and not after the last, so an empty entry in the list becomes a blank
// line in the help.
QString lines(const QStringList &text)
{
    return text.join(QStringLiteral("\r\n"));
}

// The rules every marker rule keeps, below the help of each rule field.
QStringList tagRules()
{
    // The empty first entry is the blank line that separates these rules from the field's own
    // help, so callers append the list without adding a separator.
    return {
        QString(),
        QStringLiteral("标记使用规则："),
        QStringLiteral("　　1. 标记与标记之间不能直接相连，中间必须有其他字符；"),
        QStringLiteral("　　2. 每个标记代表一段任意长度的任意字符：<%var%> "
                       "代表不需要采集的部分，其他标记代表需要采集的部分；"),
        QStringLiteral("　　3. 除 <%var%> 外，每个标记在一条规则中最多只能出现一次。"),
    };
}

QStringList areaText(const QString &where)
{
    // where is spliced into the middle of a sentence: "列表页面" gives "从列表页面中截取…". It has to be a
    // bare noun phrase without punctuation.
    return {
        QStringLiteral("列表区域规则（可选）："),
        QStringLiteral("　　从") + where +
            QStringLiteral("中截取包含文章条目的区域，缩小列表分析的范围，使分析更准确、更快。"),
        QStringLiteral(
            "　　用区域标记 <%content%> 代表要截取的区域，在它前后填写区域开始处和结束处的网页代码。"),
        QStringLiteral("　　不填写时分析整个页面。"),
        QString(),
        QStringLiteral("示例："),
        QStringLiteral("　　<ul class=\"list\"><%content%></ul>"),
    };
}

QStringList analysisText(const QString &where)
{
    // The same splice as in areaText: "本层列表页面" gives "描述本层列表页面中一个条目的网页代码".
    return {
        QStringLiteral("列表分析规则（必填）："),
        QStringLiteral("　　描述") + where +
            QStringLiteral("中一个条目的网页代码，从列表区域中逐条分析出文章信息。"),
        QStringLiteral("　　<%fileid%>（页面地址）：必须使用，且只能使用一次，不能与其他标记相连；"),
        QStringLiteral(
            "　　<%title%>（文章标题）：可选，得到列表标题；数据项“标题”没有设置采集规则时以它为标题，"
            "没有此标记时以网址为标题；使用多层列表时，各层得到的标题去掉首尾空白后以空格连接；"),
        QStringLiteral(
            "　　<%litpic%>（缩略图）：可选，得到列表缩略图；使用多层列表时以最后一层得到的为准；"),
        QStringLiteral(
            "　　<%itemdata1%>、<%itemdata2%>、<%itemdata3%>（附加信息1～3）：可选，用法与页面地址相同，"
            "可在网址合成中引用；使用多层列表时以最后一层得到的为准；"),
        QStringLiteral("　　<%var%>（变量标记）：代表不需要采集的任意字符，可使用多次。"),
        QString(),
        QStringLiteral("示例："),
        QStringLiteral("　　<li><a href=\"<%fileid%>\" target=\"<%var%>\"><%title%></a></li>"),
    };
}

} // namespace

namespace CjListHelp {

CjHelp listUrls()
{
    return {
        QStringLiteral("帮助：列表页面设置-列表网址"),
        lines({
            QStringLiteral("列表网址（必填）："),
            QStringLiteral(
                "　　填写文章列表页面的网址，每行一个；填写多个网址时，每次采集依次使用其中一个。"),
            QStringLiteral(
                "　　也可以填写本地文件（“盘符:/目录/文件名”）或本地文件夹（可使用通配符 * 和 ?），"
                "本地文件夹将得到其中的文件和文件夹列表。"),
            QString(),
            QStringLiteral("自动列表："),
            QStringLiteral("　　使用步进标记自动生成一系列列表网址，格式为：<%s=循环标志,起始编号,结束编号,"
                           "步长,当前编号%>"),
            QStringLiteral(
                "　　循环标志：loop 到达结束编号后回到起始编号继续，noloop 到达结束编号后不再继续；"),
            QStringLiteral(
                "　　起始编号、结束编号：可用前导零补足位数（如 001）；起始编号大于结束编号时编号递减；"),
            QStringLiteral("　　步长：正整数；当前编号：必须在起始编号与结束编号之间；"),
            QStringLiteral("　　一个网址中可以使用多个步进标记，由第一个步进标记决定是否循环。"),
            QStringLiteral(
                "　　子循环标记格式为：<%l=循环标志,起始编号,结束编号,步长,当前编号%>，每个网址只能使用一个，"
                "循环标志总是 loop；步进标记每前进一步，子循环完整运行一轮。"),
            QStringLiteral("　　点击“添加自动列表”可以编辑带有这些标记的网址。"),
        })};
}

CjHelp listArea()
{
    return {QStringLiteral("帮助：列表页面设置-列表区域规则"),
            lines(areaText(QStringLiteral("列表页面")) + tagRules())};
}

CjHelp listAnalysis()
{
    return {QStringLiteral("帮助：列表页面设置-列表分析规则"),
            lines(analysisText(QStringLiteral("列表页面")) + tagRules())};
}

CjHelp urlTemplate()
{
    // The main list page and the level editor both show this text, so it speaks of the article
    // page or the next list page. In the source a doubled backslash stands for one on screen.
    return {
        QStringLiteral("帮助：列表页面设置-页面网址合成"),
        lines({
            QStringLiteral("网址合成（可选）："),
            QStringLiteral(
                "　　用页面地址 <%fileid%> 和附加信息 <%itemdata1%>～<%itemdata3%> 组合出文章页面"
                "（或下一层列表页面）的网址；本层的分析规则没有附加信息时，使用上一层列表页面的附加信息。"),
            QStringLiteral("　　不填写时直接使用页面地址作为网址。"),
            QStringLiteral("　　相对网址以当前列表页面的网址为基准转换为完整网址；也可以合成本地路径。"),
            QStringLiteral("　　网址中的“\\/”和单独的“\\”将转换为“/”。"),
            QString(),
            QStringLiteral("示例："),
            QStringLiteral("　　http://www.example.com/show.php?id=<%fileid%>&page=<%itemdata1%>"),
        })};
}

CjHelp levelAnalysis()
{
    // The left operand is spelled out as a QStringList because a bare braced list cannot stand
    // before +. Its empty second entry leaves a blank line before the shared text.
    return {
        QStringLiteral("帮助：列表页面设置-多列表页分析规则"),
        lines(QStringList{QStringLiteral(
                              "　　用法与主列表页的列表分析规则相同，分析由上一层列表页面进入的本层页面。"),
                          QString()} +
              analysisText(QStringLiteral("本层列表页面")) + tagRules())};
}

CjHelp levelArea()
{
    return {
        QStringLiteral("帮助：列表页面设置-多列表页区域规则"),
        lines(QStringList{QStringLiteral(
                              "　　用法与主列表页的列表区域规则相同，截取由上一层列表页面进入的本层页面。"),
                          QString()} +
              areaText(QStringLiteral("本层列表页面")) + tagRules())};
}

} // namespace CjListHelp
