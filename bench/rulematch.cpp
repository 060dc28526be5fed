// List and item rules over realistic pages, against a bare PCRE2 JIT loop over the same compiled pattern.
#include "bench/support/cleaningrules.h"
#include "bench/typicalarticle.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"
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

const QString listRule =
    QStringLiteral("<li class=\"item\"><%var%>\r\n<a href=\"<%fileid%>\" target=\"_blank\" "
                   "title=\"<%var%>\"><%title%></a>");
using typical::itemRule;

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
    static const QString page = typical::articlePage();
    compareWithBareLoop(state, itemRule, page, false);
}
BENCHMARK(BM_ItemRuleOn100KBPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every rule a typical article page runs: the content rules (see typical::contentRules), the image links
// through RegexCollectGroups, the item rule. Gives the content item's value.
QString runTypicalPageRules(const QString &page)
{
    QString content;
    const QStringList contentRules = typical::contentRules();
    for (qsizetype i = 0; i < contentRules.size(); ++i) {
        QString value = RegexFirst(ContentRuleToPattern(contentRules[i]), page, true);
        if (i == 2)
            content = value;
        benchmark::DoNotOptimize(value);
    }
    benchmark::DoNotOptimize(RegexCollectGroups(QStringLiteral("<img src=\"([\\s\\S]*?)\">"), page,
                                                QStringLiteral("#-0-#"), false));
    benchmark::DoNotOptimize(MatchMarkerRule(itemRule, page, false));
    return content;
}

void BM_TypicalPageRules(benchmark::State &state)
{
    static const QString page = typical::articlePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(runTypicalPageRules(page));
    state.SetBytesProcessed(qint64(page.toUtf8().size()) * state.iterations());
}
BENCHMARK(BM_TypicalPageRules)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole article chain: every rule of the page as above, then the typical cleaning group over the content
// item (goal: under 5 ms a page).
void BM_TypicalPageRulesAndCleaning(benchmark::State &state)
{
    static const QString page = typical::articlePage();
    const QString group = TypicalCleaningBody();
    const CleaningContext context;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyCleaningBody(runTypicalPageRules(page), group, context));
    state.SetBytesProcessed(qint64(page.toUtf8().size()) * state.iterations());
    state.counters["goal_ms"] = 5.0;
}
BENCHMARK(BM_TypicalPageRulesAndCleaning)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
