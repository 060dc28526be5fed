/*
 * Holds the help texts for the option pages: address attributes, paging, download, cookies and
 * user agents. Each function returns a title and a body joined from single lines, and nothing is
 * shared between calls but the two helpers at the top. The two paging texts are put together in
 * steps, because a common passage has to stand in the middle of each.
 */
#include "windows/rulecj/cjoptionhelp.h"

#include <QStringList>

namespace {

// The unnamed namespace keeps this helper local, so it does not clash with the function of the
// same name and signature in cjlisthelp.cpp.
QString lines(const QStringList &text)
{
    return text.join(QStringLiteral("\r\n"));
}

// What the two paging modes say alike about the page addresses they compose.
QStringList pagingReferences()
{
    // Both lines are indented as a continuation and have no heading of their own, so they must
    // directly follow the entry on composing the paging address.
    return {
        QStringLiteral(
            "　　可用 <[数据项名称]> 引用所属采集页及其上级采集页的数据项，但不能引用启用了分页的数据项；"),
        QStringLiteral("　　合成的相对网址以所属采集页的网址为准补全为完整网址。"),
    };
}

} // namespace

namespace CjOptionHelp {

CjHelp urlAttributes()
{
    return {QStringLiteral("帮助：基本设置-HTML有效网址属性名"),
            lines({
                QStringLiteral("HTML有效网址属性名（必填）："),
                QStringLiteral("　　填写网页代码中值为链接地址的HTML属性名，每行一个，例如："),
                QStringLiteral("　　href"),
                QStringLiteral("　　src"),
                QStringLiteral("　　data"),
                QStringLiteral("　　采集时这些属性中的相对网址会被修正为完整网址。至少需要填写一个。"),
            })};
}

CjHelp urlExceptions()
{
    // The last entry quotes the caption used in urlAttributes. If that field is renamed, this text
    // has to follow.
    return {QStringLiteral("帮助：基本设置-网址修正例外"),
            lines({
                QStringLiteral("网址修正例外（可选）："),
                QStringLiteral("　　每行一个文本，不区分大小写；包含其中任一文本的链接不做网址修正，例如："),
                QStringLiteral("　　mailto:"),
                QStringLiteral("　　javascript:"),
                QStringLiteral("　　只作用于上面“HTML有效网址属性名”中的链接，不作用于单独的网址，"
                               "例如缩略图数据项或勾选了“作为文件网址”的数据项。"),
            })};
}

CjHelp pagingLogic()
{
    // The list ends with the entry on the composed address because the shared lines appended next
    // explain it.
    QStringList text = {
        QStringLiteral("逻辑方式：按规则推算正文的分页网址。某一分页采集失败时不影响整篇文章。"),
        QString(),
        QStringLiteral("所属采集页：分页属于哪一个采集页。"),
        QStringLiteral("当前网址分解（必填）：从所属采集页的网址中分解出分页地址，"
                       "必须使用分页地址标记 <%fileid%>。"),
        QStringLiteral("分页增量：起始编号可以大于或小于结束编号，步长必须为正数；编号按实际位数填写，"
                       "例如 01、001；结束编号为大致的最大值。"),
        QStringLiteral("分页网址合成（必填）：必须使用分页地址 <%fileid%> 和分页增量 <%step%>；"),
    };
    text += pagingReferences();
    // These two entries start new topics and therefore come after the shared lines, not before
    // them.
    text += {
        QStringLiteral("分页特征码（必填）：分页网页中用于判断的文本，选择它标志有效页还是无效页。"),
        QStringLiteral("尾页特征码（可选）：用于判断是否为最后一页的文本，选择它标志非尾页还是尾页。"),
    };
    return {QStringLiteral("帮助：数据分页-逻辑方式"), lines(text)};
}

CjHelp pagingCollect()
{
    // The text quotes "#-0-#" as the mark that joins the parts of a paged item, so a different
    // joining mark would need a change here too.
    QStringList text = {
        QStringLiteral("采集方式：从所属采集页中找出分页链接逐页采集，在检查重复之后进行。"),
        QStringLiteral("　　每个启用了分页的数据项都从所属采集页和每个分页中采集，"
                       "各部分以“#-0-#”连接；某一分页采集失败时不影响整篇文章。"),
        QString(),
        QStringLiteral("最大分页数：防止无限分页，找到的分页数不会超过此值。"),
        QStringLiteral("分页区域规则：截取包含分页链接的区域，使用区域标记 <%content%>。"),
        QStringLiteral("分页分析规则：从区域中找出分页链接，使用分页地址标记 <%fileid%>。"),
        QStringLiteral("分页网址合成：用分页地址合成分页网址；不填写时直接使用找到的链接；"),
    };
    // Here the address entry is the last one, so the shared lines close it, and the line on
    // relative links adds what holds for this mode alone.
    text += pagingReferences();
    text.append(QStringLiteral("　　相对链接以所属采集页的网址为准。"));
    return {QStringLiteral("帮助：数据分页-采集方式"), lines(text)};
}

CjHelp download()
{
    // The lines follow a fixed order: the one on special download links tells the user to enter
    // the attribute name "above", meaning the first entry. Moving the entries would break that
    // reference.
    return {QStringLiteral("帮助：文件下载"),
            lines({
                QStringLiteral("文件下载在数据项处理之后，按各数据项的下载选项进行。"),
                QString(),
                QStringLiteral("文件网址HTML属性名：值为文件链接的HTML属性名，每行一个，例如 src；"
                               "启用下载时至少需要一个，不能含有空格。"),
                QStringLiteral("下载文件扩展名：需要下载的文件扩展名，每行一个，不带“.”，例如 jpg。"),
                QStringLiteral("动态下载Url：动态生成文件的链接或其特征文本，每行一个。"),
                QStringLiteral("　　填写 thunder://、flashget://、qqdl:// 并在上面填写其所在的属性名时，"
                               "这些专用下载链接会被解析为真实地址。"),
            })};
}

CjHelp cookies()
{
    // Button and option names such as "获取Cookies" and "本机IE" are quoted literally, so they have to
    // be kept in step with the captions the user sees.
    return {QStringLiteral("帮助：采集配置-Cookies"),
            lines({
                QStringLiteral("访问Cookies：采集需要登录的网站时，每次访问都带上这里的Cookies。"),
                QStringLiteral("　　可以直接填写，也可以填写登录网址后单击“获取Cookies”，"
                               "在打开的浏览窗中登录网站后获取。"),
                QStringLiteral("　　登录时请选择自动登录或最长的登录有效期。"),
                QStringLiteral("　　使用与获取Cookies时不同的访问标识（UserAgent）可能使Cookies失效，"
                               "获取后请在访问标识中加入“本机IE”。"),
            })};
}

CjHelp userAgents()
{
    // The text names the keys F2, Insert and Delete, so it must change along with the key handling
    // of the list it describes.
    return {QStringLiteral("帮助：访问设置-UserAgent标识"),
            lines({
                QStringLiteral("访问标识（UserAgent）：每行一个，有多个时每次随机使用其中一个；"),
                QStringLiteral("　　不填写时使用基本设置中的访问标识。"),
                QStringLiteral("　　双击或按F2编辑所选行，按Insert增加一行，按Delete删除所选行。"),
            })};
}

} // namespace CjOptionHelp
