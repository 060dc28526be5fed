// The pipeline half of the fixture site: list pages whose articles have two collection pages, a paging page
// and a picture each, in a GBK and a UTF-8 section.
#include "support/fixturesite.h"

#include "engine/rules/pageconfig.h"
#include "engine/text/codepage.h"

namespace {

// Ends the lines of the pages and also separates the list addresses in pipelineRule().
const QString CrLf = QStringLiteral("\r\n");

// Both the addresses handed to a test and the paths the pages are stored under take the section's
// name from here, so they agree.
QString section(bool gbk)
{
    return gbk ? QStringLiteral("gbk") : QStringLiteral("utf8");
}

// The dash keeps names unique: article 11 of list 1 is "1-11" and article 1 of list 11 is "11-1",
// where bare digits would give "111" for both.
QString articleName(int list, int i)
{
    return QStringLiteral("%1-%2").arg(list).arg(i);
}

// Opens html and body; whoever calls this has to close them. Only the UTF-8 head has a title
// element, and it differs from the article's title, so the two cannot be mixed up.
QString head(bool gbk)
{
    return gbk ? QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                "charset=gb2312\"></head><body>")
               : QStringLiteral("<html><head><title>管线</title></head><body>");
}

// One arg() call fills both places, since it replaces each occurrence of the marker: "1-1" gives
// 1-1.html and 1-1_2.html. Both paging pages carry the same area, so each also links itself.
QString pagingArea(const QString &name)
{
    return QStringLiteral("<div class=\"pages\"><a href=\"%1.html\">1</a> <a href=\"%1_2.html\">2</a></div>")
        .arg(name);
}

// The article's pages in the order a run fetches them, with their paths.
QList<std::pair<QString, QString>> articlePages(bool gbk, int list, int i)
{
    // For article 1 of list 1 the pages are 1-1.html, 1-1_2.html and 1-1-b.html. Links and picture
    // are written relative to the section's folder, so the picture "../img/gbk-1-1.png" is found
    // at /pipe/img/gbk-1-1.png. Data-next holds only "1-1-b"; the rule in pipelineRule() adds
    // ".html".
    const QString name = articleName(list, i);
    const QString folder = QStringLiteral("/pipe/") + section(gbk) + QLatin1Char('/');
    const QString end = QStringLiteral("</body></html>");
    return {
        {folder + name + QStringLiteral(".html"),
         head(gbk) + CrLf + QStringLiteral("<h1 class=\"title\">") +
             FixtureSite::pipelineTitle(gbk, list, i) + QStringLiteral("</h1>") + CrLf +
             QStringLiteral("<div class=\"content\"><p>") + FixtureSite::pipelineBody(gbk, list, i) +
             QStringLiteral("</p><img src=\"../img/") + section(gbk) + QLatin1Char('-') + name +
             QStringLiteral(".png\"></div>") + CrLf + pagingArea(name) + CrLf +
             QStringLiteral("<a class=\"more\" href=\"#\" data-next=\"") + name +
             QStringLiteral("-b\">下一页</a>") + CrLf + end},
        {folder + name + QStringLiteral("_2.html"),
         head(gbk) + CrLf + QStringLiteral("<div class=\"content\"><p>") +
             FixtureSite::pipelinePagingPart(gbk, list, i) + QStringLiteral("</p></div>") + CrLf +
             pagingArea(name) + CrLf + end},
        {folder + name + QStringLiteral("-b.html"),
         head(gbk) + CrLf + QStringLiteral("<div class=\"author\">") +
             FixtureSite::pipelineAuthor(gbk, list, i) + QStringLiteral("</div>") + CrLf + end},
    };
}

} // namespace

QString FixtureSite::pipelineListUrl(bool gbk, int list) const
{
    return url(QStringLiteral("/pipe/%1/list_%2.html").arg(section(gbk)).arg(list));
}

// Stands both in the list's link and in the article's h1, so the title is the same from whichever
// page it is read.
QString FixtureSite::pipelineTitle(bool gbk, int list, int i)
{
    return gbk ? QStringLiteral("喆镕堃 管线文章 %1").arg(articleName(list, i))
               : QStringLiteral("UTF-8 管线文章 %1 «引号»").arg(articleName(list, i));
}

QString FixtureSite::pipelineBody(bool gbk, int list, int i)
{
    return gbk ? QStringLiteral("GBK 正文 %1：堃字不在 GB2312 之中。").arg(articleName(list, i))
               : QStringLiteral("UTF-8 正文 %1：😀 与 𠀀。").arg(articleName(list, i));
}

// The text of the page ending in "_2". It differs from pipelineBody(), so a joined body shows
// whether both parts arrived and in which order.
QString FixtureSite::pipelinePagingPart(bool gbk, int list, int i)
{
    return (gbk ? QStringLiteral("GBK 分页 %1") : QStringLiteral("UTF-8 分页 %1")).arg(articleName(list, i));
}

QString FixtureSite::pipelineAuthor(bool gbk, int list, int i)
{
    return (gbk ? QStringLiteral("作者：喆镕 %1") : QStringLiteral("作者：Zoë %1")).arg(articleName(list, i));
}

QString FixtureSite::pipelineArticleUrl(bool gbk, int list, int i) const
{
    return url(QStringLiteral("/pipe/%1/%2.html").arg(section(gbk), articleName(list, i)));
}

// With the default of 10 articles this adds 1640 entries: two sections of 20 lists, each list with
// its own page and, per article, three pages and a picture.
void FixtureSite::addPipelinePages()
{
    // Hides the member function serve() within this function. The body is encoded when the page is
    // added, and the handler keeps those bytes; the type points to a literal, so it outlives the
    // call.
    const auto serve = [](bool gbk, const QString &html) {
        const QByteArray body = gbk ? CodePage::encode(html, CodePage::Ansi, true) : html.toUtf8();
        const char *type = gbk ? "text/html" : "text/html; charset=utf-8";
        return [body, type](const httplib::Request &, httplib::Response &response) {
            response.set_content(body.toStdString(), type);
        };
    };
    for (const bool gbk : {true, false}) {
        // Shared by all articles of the section: their picture addresses differ, the bytes do not.
        const QByteArray picture = articleImage(gbk);
        for (int list = 1; list <= PipelineLists; ++list) {
            QString html = head(gbk) + CrLf + QStringLiteral("<ul class=\"list\">") + CrLf;
            // With no articles the list page is still added, with an empty ul.
            for (int i = 1; i <= m_options.articles; ++i) {
                html += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>")
                            .arg(articleName(list, i), pipelineTitle(gbk, list, i)) +
                        CrLf;
                for (const auto &[path, page] : articlePages(gbk, list, i))
                    addPage(path.toUtf8(), serve(gbk, page));
                // This path has to match the src written in articlePages(): section, dash, article
                // name.
                addPage(
                    QStringLiteral("/pipe/img/%1-%2.png").arg(section(gbk), articleName(list, i)).toUtf8(),
                    [picture](const httplib::Request &, httplib::Response &response) {
                        response.set_content(picture.toStdString(), "image/png");
                    });
            }
            html += QStringLiteral("</ul>") + CrLf + QStringLiteral("</body></html>");
            // Added only after the loop, as the handler keeps a copy of the text and would miss
            // items appended later.
            addPage(QStringLiteral("/pipe/%1/list_%2.html").arg(section(gbk)).arg(list).toUtf8(),
                    serve(gbk, html));
        }
    }
}

// The value of lists should stay within 1 to PipelineLists: a higher one yields addresses that
// answer 404, and 0 leaves Urllist empty.
QVariantMap FixtureSite::pipelineRule(bool gbk, int lists) const
{
    QStringList listUrls;
    for (int list = 1; list <= lists; ++list)
        listUrls.append(pipelineListUrl(gbk, list));
    // The patterns repeat the markup of articlePages() to the letter, so a changed tag or class
    // there needs the same change here. The name caught from data-next goes into urlrule: "1-1-b"
    // becomes "1-1-b.html". The content pattern fits the first page and the paging page alike,
    // since both use the same div.
    const QString pages = QStringLiteral(
        R"({"内容页":{"url":"","rule":"data-next=\"<%fileid%>\"","urlrule":"<%fileid%>.html","isspparent":true,)"
        R"("items":{"标题":{"mod":0,"rule":"<h1 class=\"title\"><%content%></h1>","isnonull":true},)"
        R"("正文":{"mod":0,"rule":"<div class=\"content\"><%content%></div>","isreviseurl":true,"issp":true,"isdown":true}}},)"
        R"("作者页":{"url":"","rule":"","urlrule":"","isspparent":false,)"
        R"("items":{"作者":{"mod":0,"rule":"<div class=\"author\"><%content%></div>"}}}})");
    // RLlisttitle mirrors the li items of addPipelinePages(), RLpage and RLpageurl the output of
    // pagingArea(). RLpageurl matches both links of the area, the page's own included.
    QVariantMap rule{{"name", gbk ? QStringLiteral("GBK管线") : QStringLiteral("UTF-8管线")},
                     {"Urllist", listUrls.join(CrLf)},
                     {"RLlist", QStringLiteral("<ul class=\"list\"><%content%></ul>")},
                     {"RLlisttitle", QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>")},
                     {"len_t", 0},
                     {"lentl", 100},
                     {"getall", 1},
                     {"subpageflag", 1},
                     {"subpagemax", 10},
                     {"RLpage", QStringLiteral("<div class=\"pages\"><%content%></div>")},
                     {"RLpageurl", QStringLiteral("<a href=\"<%fileid%>\">")},
                     {"down", 1},
                     {"filetype", QStringLiteral("png")},
                     {"filedownsign", QStringLiteral("src")},
                     {"urlattr", QStringLiteral("src\r\nhref")},
                     {"configs", PageConfig::WriteRuleConfigs(false, false, QString(), QString(), pages)}};
    // 936 is the code page number of GBK. The UTF-8 rule goes without the column, as its pages
    // name their charset in the header.
    if (gbk)
        rule.insert("charset", 936);
    return rule;
}
