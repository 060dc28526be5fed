// The data items of a typical rule over a 100 KB article, and the two ways of finding paging pages.
#include "bench/support/cleaningrules.h"
#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "run/dataitems.h"
#include "run/paging.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

// An article page of about 100 KB (UTF-8 size) as sites write them.
QString articlePage()
{
    QString body;
    // The size is measured in UTF-8 bytes, since most Chinese characters take three and a
    // character count would give a much larger page. The loop stops at the first paragraph that
    // reaches 96 KB; the frame around the body comes on top.
    for (int i = 0; body.toUtf8().size() < 96 * 1024; ++i) {
        body += QStringLiteral(
                    "<div class=\"para\"><p style=\"text-indent:2em\">第%1段：这是文章的正文内容，"
                    "<a href=\"/tag/%1.html\" onclick=\"track('%1')\">相关链接</a>，"
                    "<font color=\"red\">重点</font>&nbsp;文字。<img src=\"../img/%1.jpg\"></p></div>\r\n")
                    .arg(i);
        // Every twentieth paragraph, beginning with number 0, is followed by a script block, so
        // the body is not made of one repeated pattern.
        if (i % 20 == 0)
            body += QStringLiteral("<script type=\"text/javascript\">var a%1 = 1;</script>\r\n").arg(i);
    }
    return QStringLiteral(
               "<html><head><title>文章标题 - 网站</title><meta name=\"keywords\" content=\"新闻,体育\">"
               "</head><body><h1 class=\"title\">文章标题</h1><div class=\"info\">作者：张三 来源：新华社 "
               "时间：2024-05-06</div><div class=\"tags\">体育 足球</div><div class=\"cat\">国内</div>"
               "<div id=\"content\">") +
           body + QStringLiteral("</div><div class=\"end\">责任编辑：李四</div></body></html>");
}

// Ten items: the body with its cleaning group and corrected links, six other cut values, a regular
// expression, a fixed value and one that quotes the body.
const char *const TypicalItems =
    R"({"内容页":{"url":"http://site.test/news/2024/1.html","isspparent":false,"items":{)"
    R"("标题":{"mod":0,"rule":"<h1 class=\"title\"><%content%></h1>","istotrim":true,"isnonull":true},)"
    R"("正文":{"mod":0,"rule":"<div id=\"content\"><%content%></div><div class=\"end\">",)"
    R"("zlgroup":"正文整理","isreviseurl":true,"istotrim":true,"isnonull":true},)"
    R"("作者":{"mod":0,"rule":"作者：<%content%> ","istotrim":true},)"
    R"("来源":{"mod":0,"rule":"来源：<%content%> ","istotrim":true},)"
    R"("时间":{"mod":0,"rule":"时间：<%content%></div>"},)"
    R"("标签":{"mod":0,"rule":"<div class=\"tags\"><%content%></div>"},)"
    R"("分类":{"mod":0,"rule":"<div class=\"cat\"><%content%></div>"},)"
    R"("图片":{"mod":2,"ruleregex":"<img src=\"([^\"]+)\"","regexglobal":true,"regexgroup":true},)"
    R"("网址":{"mod":1,"rulefix":"<[列表文章网址]>"},)"
    R"("摘要":{"mod":1,"rulefix":"<[标题]>：<[作者]>","cutlen":100}}}})";

// One iteration takes a page through the whole item chain: AnalysePageItems works on the HTML,
// ProcessDataItems on the page's entry in the document, and QuotePageItems comes last because 网址
// and 摘要 are built from references to other values.
void BM_ItemChain(benchmark::State &state)
{
    TRDataFile job;
    job.link = QStringLiteral("http://site.test/news/2024/1.html");
    // The group name has to equal the zlgroup of the item 正文 in TypicalItems, which is how that
    // item refers to its cleaning rules.
    job.datacj.zhengliitem = CleaningGroupBlock(QStringLiteral("正文整理"), TypicalCleaningBody());
    job.datacj.urlattr = QStringLiteral("src|href");
    const QString html = articlePage();
    Json pristine;
    JsonText::parse(QString::fromUtf8(TypicalItems), &pristine);
    for (auto _ : state) {
        // The chain works on the document in place, so each iteration starts from a copy of the
        // parsed items; parsing them is not measured.
        Json document = pristine;
        // The log is emptied in every iteration so that it cannot grow with their number and slow
        // the later ones.
        PlanLogInfo.clear();
        AnalysePageItems(job, document, html, 0);
        int result = ProcessDataItems(job, document["内容页"], {.main = true});
        result += QuotePageItems(job, document, 0, job.link);
        if (result != ItemsAccepted)
            state.SkipWithError("an item was refused");
        benchmark::DoNotOptimize(document);
    }
    state.counters["page_KB"] = double(html.toUtf8().size()) / 1024;
}
BENCHMARK(BM_ItemChain)->Unit(benchmark::kMillisecond);

void BM_BuildPagingUrls(benchmark::State &state)
{
    TRDataFile job;
    job.datacj.subpageRL2 = QStringLiteral("<%var%>/news/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    // The bounds are texts with four digits each, while the step is a number; together they ask
    // for the range from 1 to 9999.
    job.datacj.subpagestart = QStringLiteral("0001");
    job.datacj.subpageend = QStringLiteral("9999");
    job.datacj.subpagestep = 1;
    const Json document = Json::object();
    qsizetype built = 0;
    for (auto _ : state) {
        PlanLogInfo.clear();
        PagingAddressList list;
        // The list is seeded with the article's own address. The rule in subpageRL2 matches it,
        // with 2024_0506_1 in the place of <%fileid%>, the part that subpageurl2 puts before the
        // step number.
        list.append(QStringLiteral("http://site.test/news/2024_0506_1.html"), QString());
        BuildPagingUrls(job, document, 0, list);
        // The seeded address is not a built one, hence the minus one.
        built = list.size() - 1;
    }
    state.counters["addresses"] = double(built);
}
BENCHMARK(BM_BuildPagingUrls)->Unit(benchmark::kMillisecond);

// A paging area of n links; the time per link is what must not grow with n.
void BM_ParsePagingLinks(benchmark::State &state)
{
    const int links = int(state.range(0));
    TRDataFile job;
    job.datacj.RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>");
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    QString html = QStringLiteral("<html><body><div id=\"content\">正文</div><div class=\"pages\">");
    // Numbering starts at 2, as the seeded page stands for the first. With 10,000 links it runs to
    // 10001, and all addresses differ from each other and from the seed, so none may be dropped as
    // a duplicate.
    for (int i = 2; i < links + 2; ++i)
        html += QStringLiteral("<a href=\"2024_0506_1_%1.html\">%1</a> ").arg(i);
    html += QStringLiteral("</div></body></html>");
    const Json document = Json::object();
    const QString page = QStringLiteral("http://site.test/news/2024_0506_1.html");
    for (auto _ : state) {
        PlanLogInfo.clear();
        PagingAddressList list;
        list.append(page, QString());
        ParsePagingLinks(job, document, 0, list, html, page);
        // The expected size is the links plus the seeded page: 10,001 entries for 10,000 links.
        if (list.size() != links + 1)
            state.SkipWithError("links lost");
    }
    // The two flags together turn the link count into time per link over all iterations. The value
    // is in seconds: 10,000 links in 5 ms give 5e-7, which the console shows as 500n.
    state.counters["ns_per_link"] = benchmark::Counter(
        double(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The sizes lie a factor of ten apart, so linear work shows as an unchanged time per link and
// quadratic work as one about ten times higher.
BENCHMARK(BM_ParsePagingLinks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
