// Making the links of a large list page absolute: ResolveUrlArray over a 1 MB page with 5,000 links, against
// the routine as it was before in the same run (goal: at least 1.5 times its speed); both must give the
// same page.
#include "bench/previous/previous.h"
#include "engine/net/urlresolve.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The first 2,500 lines carry two links each, one from the root and one climbing a folder. Plain
// paragraphs then fill the page up to 1 MiB of UTF-8, so scanning text without links is measured
// too.
QString listPage()
{
    QString page;
    page.reserve(1 << 20);
    page += QStringLiteral("<html><head><title>列表</title></head><body>\r\n");
    qsizetype bytes = 0;
    for (int i = 0; bytes < (1 << 20); ++i) {
        const QString line =
            i < 2500
                ? QStringLiteral("<li><a href=\"/news/2024/item%1.html\" title=\"第%1条\">新闻标题 %1</a>"
                                 "<img src=\"../img/thumb%1.jpg\" alt=\"\"></li>\r\n")
                      .arg(i)
                : QStringLiteral(
                      "<p>这是一段用来填充页面的正文文字，没有任何链接。Plain filler text %1.</p>\r\n")
                      .arg(i);
        page += line;
        bytes += line.toUtf8().size();
    }
    return page;
}

const QString pageUrl = QStringLiteral("https://host1/news/list/index.html");
const QString attributes = QStringLiteral("src|href");
// No link on the page contains this, so each one is checked against the exception and still
// resolved.
const QString exceptions = QStringLiteral("javascript:");

void BM_ResolveUrlArray(benchmark::State &state)
{
    const QString page = listPage();
    // The results are compared once, before timing, so a speed is never reported for differing
    // pages.
    QString ours = page;
    QString before = page;
    ResolveUrlArray(pageUrl, ours, attributes, exceptions);
    previous::ResolveUrlArray(pageUrl, before, attributes, exceptions);
    if (ours != before) {
        state.SkipWithError("the resolved page differs from the earlier routine's");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, beforeTime{};
    for (auto _ : state) {
        // Each call rewrites its text in place, so both need the original page; a second pass
        // would meet links already absolute.
        QString text = page;
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ResolveUrlArray(pageUrl, text, attributes, exceptions));
        const auto middle = Clock::now();
        text = page;
        // A second clock reading, so that restoring the page after middle is charged to neither
        // routine.
        const auto beforeStart = Clock::now();
        benchmark::DoNotOptimize(previous::ResolveUrlArray(pageUrl, text, attributes, exceptions));
        oursTime += middle - start;
        beforeTime += Clock::now() - beforeStart;
    }
    const double megabytes = double(page.toUtf8().size()) * double(state.iterations()) / 1e6;
    const double oursSeconds = std::chrono::duration<double>(oursTime).count();
    const double beforeSeconds = std::chrono::duration<double>(beforeTime).count();
    // Fixed by listPage: 2,500 lines with two links each.
    state.counters["links"] = 5000;
    state.counters["ours_MBps"] = megabytes / oursSeconds;
    state.counters["before_MBps"] = megabytes / beforeSeconds;
    state.counters["ours_ms"] = oursSeconds * 1e3 / double(state.iterations());
    // Above 1 means the current routine is faster: 3 s before against 2 s now gives 1.5, the goal.
    // The goal is only shown beside it, and missing it does not fail the run.
    state.counters["speedup"] = beforeSeconds / oursSeconds;
    state.counters["speedup_goal"] = 1.5;
}
BENCHMARK(BM_ResolveUrlArray)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
