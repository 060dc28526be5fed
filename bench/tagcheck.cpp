// The tag check over 1 MB texts: three hostile ones (nothing but "<%", "%>" or "<[") and an ordinary rule
// text, against one foldCase + indexOf pass over the same text in the same run (goal: at most 3 times that).
#include "engine/rules/tagcheck.h"
#include "engine/text/text.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr qsizetype Megabyte = 512 * 1024; // UTF-16 units: 1 MB

QString hostile(const char *pair)
{
    return QString::fromLatin1(pair).repeated(Megabyte / 2);
}

// A long rule text of the usual kind: markup with item, wildcard and field tags, no fault.
QString ordinary()
{
    QString text;
    for (int i = 0; text.size() < Megabyte; ++i)
        text +=
            QStringLiteral("<div class=\"item%1\"><h2><%title%></h2> <%var%><span>来源：<[来源]></span>\r\n"
                           "<div class=\"content\"><%itemdata1%></div> <%var%> <a href=\"<%content%>\">"
                           "下一页</a></div>\r\n")
                .arg(i);
    return text;
}

void compare(benchmark::State &state, const QString &text)
{
    using Clock = std::chrono::steady_clock;
    const int kind = int(state.range(0));
    Clock::duration ours{}, bare{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(CheckTemplateMarkers(text, kind));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(foldCase(text).indexOf(QLatin1String("%><%")));
        bare += Clock::now() - middle;
        ours += middle - start;
    }
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double bareSeconds = std::chrono::duration<double>(bare).count();
    state.counters["ours_ms"] = oursSeconds * 1e3 / double(state.iterations());
    state.counters["fold_indexof_ms"] = bareSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / bareSeconds;
}

void BM_OpenTags(benchmark::State &state)
{
    static const QString text = hostile("<%");
    compare(state, text);
}
BENCHMARK(BM_OpenTags)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloseTags(benchmark::State &state)
{
    static const QString text = hostile("%>");
    compare(state, text);
}
BENCHMARK(BM_CloseTags)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFields(benchmark::State &state)
{
    static const QString text = hostile("<[");
    compare(state, text);
}
BENCHMARK(BM_OpenFields)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OrdinaryRuleText(benchmark::State &state)
{
    static const QString text = ordinary();
    compare(state, text);
}
BENCHMARK(BM_OrdinaryRuleText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
