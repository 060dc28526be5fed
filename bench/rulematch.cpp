// List and item rules over realistic pages, against a bare PCRE2 JIT loop over the same compiled pattern.
#include "engine/rules/regex.h"
#include "engine/rules/rulepattern.h"

#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// About 1 MB of list page holding 2,000 article links among the usual surrounding markup.
QString listPage()
{
    QString page =
        QStringLiteral("<html><head><title>新闻列表</title></head><body><div class=\"nav\">...</div>\r\n"
                       "<ul class=\"list\">\r\n");
    const QString filler =
        QStringLiteral("这是文章摘要的内容，用来模拟真实页面上的一段说明文字。 Summary text here. ");
    for (int i = 1; i <= 2000; ++i) {
        page += QStringLiteral(
                    "<li class=\"item\"><span class=\"date\">2026-12-%1</span>\r\n"
                    "  <a href=\"/news/2026/%2.html\" target=\"_blank\" title=\"第%2篇\">新闻标题 %2</a>\r\n"
                    "  <p class=\"summary\">%3</p></li>\r\n")
                    .arg(i % 28 + 1)
                    .arg(i)
                    .arg(filler.repeated(3));
    }
    return page + QStringLiteral("</ul><div class=\"pages\">1 2 3</div></body></html>");
}

// About 100 KB of article page.
QString articlePage()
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

const QString listRule =
    QStringLiteral("<li class=\"item\"><%var%>\r\n<a href=\"<%fileid%>\" target=\"_blank\" "
                   "title=\"<%var%>\"><%title%></a>");
const QString itemRule = QStringLiteral("<h1 class=\"title\"><%title%></h1><%var%><div class=\"content\">\r\n"
                                        "<%content%></div>\r\n<div class=\"pages\">");

// Every match of the compiled pattern, straight through PCRE2's JIT, touching each group's offsets.
qsizetype bareJitLoop(pcre2_code_16 *code, pcre2_match_data_16 *data, pcre2_match_context_16 *context,
                      const QString &subject)
{
    const auto *text = reinterpret_cast<PCRE2_SPTR16>(subject.utf16());
    const auto length = PCRE2_SIZE(subject.size());
    PCRE2_SIZE offset = 0;
    qsizetype found = 0;
    while (offset <= length) {
        const int rc = pcre2_jit_match_16(code, text, length, offset, 0, data, context);
        if (rc < 0)
            break;
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(data);
        for (int i = 0; i < rc; ++i)
            benchmark::DoNotOptimize(ovector[2 * i + 1] - ovector[2 * i]);
        ++found;
        offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    return found;
}

// Runs the rule through MatchMarkerRule and the bare loop in turn, and reports both speeds and their ratio.
void compareWithBareLoop(benchmark::State &state, const QString &rule, const QString &page, bool allMatches)
{
    const RegexPattern pattern(MarkerRuleToPattern(rule), RegexPattern::IgnoreCase);
    auto *code = reinterpret_cast<pcre2_code_16 *>(pattern.nativeCode());
    pcre2_match_data_16 *data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    pcre2_match_context_16 *context = pcre2_match_context_create_16(nullptr);
    pcre2_jit_stack_16 *stack = pcre2_jit_stack_create_16(64 * 1024, 8 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign_16(context, nullptr, stack);

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, bare{};
    qsizetype rows = 0, bareRows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rows = MatchMarkerRule(rule, page, allMatches).size();
        const auto middle = Clock::now();
        bareRows = bareJitLoop(code, data, context, page);
        ours += middle - start;
        bare += Clock::now() - middle;
    }
    // Speeds count the page's size as it arrives, in UTF-8 bytes.
    const double pageBytes = double(page.toUtf8().size());
    const double megabytes = pageBytes * double(state.iterations()) / 1e6;
    state.counters["page_KB"] = pageBytes / 1e3;
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double bareSeconds = std::chrono::duration<double>(bare).count();
    state.counters["rows"] = double(rows);
    state.counters["bare_rows"] = double(bareRows);
    state.counters["ours_MBps"] = megabytes / oursSeconds;
    state.counters["bare_MBps"] = megabytes / bareSeconds;
    state.counters["ratio_to_bare"] = bareSeconds / oursSeconds;
    state.counters["ours_ms_per_page"] = oursSeconds * 1e3 / double(state.iterations());

    pcre2_jit_stack_free_16(stack);
    pcre2_match_context_free_16(context);
    pcre2_match_data_free_16(data);
}

void BM_ListRuleOn1MBPage(benchmark::State &state)
{
    static const QString page = listPage();
    compareWithBareLoop(state, listRule, page, true);
}
BENCHMARK(BM_ListRuleOn1MBPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemRuleOn100KBPage(benchmark::State &state)
{
    static const QString page = articlePage();
    compareWithBareLoop(state, itemRule, page, false);
}
BENCHMARK(BM_ItemRuleOn100KBPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rules a typical article page runs: title, content, a few data items, the paging link, each a content
// rule matched with anchoring, plus the item rule.
void BM_TypicalPageRules(benchmark::State &state)
{
    static const QString page = articlePage();
    const QStringList contentRules = {
        QStringLiteral("<title><%content%></title>"),
        QStringLiteral("<h1 class=\"title\"><%content%></h1>"),
        QStringLiteral("<div class=\"content\">\r\n<%content%></div>\r\n<div class=\"pages\">"),
        QStringLiteral("来源：<%content%> "),
        QStringLiteral("作者：<%content%> "),
        QStringLiteral("时间：<%content%></div>"),
        QStringLiteral("<div class=\"pages\"><a href=\"<%content%>\">下一页</a>"),
    };
    for (auto _ : state) {
        for (const QString &rule : contentRules)
            benchmark::DoNotOptimize(RegexFirst(ContentRuleToPattern(rule), page, true));
        benchmark::DoNotOptimize(RegexCollectGroups(QStringLiteral("<img src=\"([\\s\\S]*?)\">"), page,
                                                    QStringLiteral("#-0-#"), false));
        benchmark::DoNotOptimize(MatchMarkerRule(itemRule, page, false));
    }
    state.SetBytesProcessed(qint64(page.toUtf8().size()) * state.iterations());
}
BENCHMARK(BM_TypicalPageRules)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
