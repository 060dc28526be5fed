#pragma once

// The article page and its rules, and the article the cleaning benchmark cleans, that several benchmarks
// share (the cleaning group is in bench/support/cleaningrules.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace typical {

// About 100 KB of article page.
inline QString articlePage()
{
    QString page =
        QStringLiteral("<html><head><title>文章标题 - 网站</title></head><body>\r\n<div class=\"top\">");
    page += QStringLiteral("<a href=\"/\">首页</a> ").repeated(200);
    page += QStringLiteral(
        "</div>\r\n<h1 class=\"title\">文章标题</h1>\r\n<div class=\"info\">来源：本站 作者：编辑 "
        "时间：2026-12-17</div>\r\n<div class=\"content\">\r\n");
    page +=
        QStringLiteral(
            "<p>正文段落，包含一些文字和<a href=\"/x.html\">链接</a>以及图片<img src=\"/img/1.jpg\"></p>\r\n")
            .repeated(850);
    page += QStringLiteral("</div>\r\n<div class=\"pages\"><a href=\"/a_2.html\">下一页</a></div>\r\n");
    page += QStringLiteral("<div class=\"foot\">版权所有</div>").repeated(100);
    return page + QStringLiteral("</body></html>");
}

inline const QString itemRule =
    QStringLiteral("<h1 class=\"title\"><%title%></h1><%var%><div class=\"content\">\r\n"
                   "<%content%></div>\r\n<div class=\"pages\">");

// The content rules a typical article page runs: title, content, a few data items, the paging link, each
// matched with anchoring. The content rule is the third.
inline QStringList contentRules()
{
    return {
        QStringLiteral("<title><%content%></title>"),
        QStringLiteral("<h1 class=\"title\"><%content%></h1>"),
        QStringLiteral("<div class=\"content\">\r\n<%content%></div>\r\n<div class=\"pages\">"),
        QStringLiteral("来源：<%content%> "),
        QStringLiteral("作者：<%content%> "),
        QStringLiteral("时间：<%content%></div>"),
        QStringLiteral("<div class=\"pages\"><a href=\"<%content%>\">下一页</a>"),
    };
}

// An article of about 100 KB (UTF-8) with the usual markup that cleaning removes.
inline QString cleaningArticle()
{
    QString text;
    text.reserve(100 * 1024);
    for (int i = 0; text.size() < 50 * 1024 && text.toUtf8().size() < 100 * 1024; ++i) {
        text += QStringLiteral("<div class=\"para\"><p style=\"text-indent:2em\">第%1段：这是文章的正文内容，"
                               "<a href=\"/tag/%1.html\" onclick=\"track('%1')\">相关链接</a>，"
                               "<font color=\"red\">重点</font>&nbsp;文字。</p></div>\r\n  \r\n")
                    .arg(i);
        if (i % 20 == 0)
            text += QStringLiteral("<script type=\"text/javascript\">var a%1 = 1;</script>"
                                   "<table><tr><td>表格 %1</td></tr></table>\r\n")
                        .arg(i);
    }
    return text;
}

} // namespace typical
