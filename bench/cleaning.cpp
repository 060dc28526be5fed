// A cleaning group of 20 typical rules over a 100 KB article, against the group as it was applied before in
// the same run (goal: at least twice as fast); both must give the same text.
#include "engine/rules/cleaning.h"
#include "bench/previous/previous.h"
#include "bench/support/cleaningrules.h"
#include "bench/typicalarticle.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Runs the present and the previous cleaning routine over the same article and rules, first once
// each to compare their texts, then alternately in the timed loop. Each routine has its own steady
// clock total, because the time the library reports per iteration covers both. The counters at the
// end are derived from these totals.
void BM_CleaningGroup(benchmark::State &state)
{
    const QString text = typical::cleaningArticle();
    const QString body = TypicalCleaningBody();
    const CleaningContext context;
    if (ApplyCleaningBody(text, body, context) != previous::ApplyCleaningBody(text, body, context)) {
        state.SkipWithError("the group's result differs from the earlier routine's");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, before{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // Without DoNotOptimize the compiler could drop a result that nobody reads.
        benchmark::DoNotOptimize(ApplyCleaningBody(text, body, context));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(previous::ApplyCleaningBody(text, body, context));
        ours += middle - start;
        before += Clock::now() - middle;
    }
    // This is the volume over all iterations, matching the summed times: 100,000 bytes over 50
    // iterations are 5 MB, and 0.1 s for them gives 50 MB/s.
    const double megabytes = double(text.toUtf8().size()) * double(state.iterations()) / 1e6;
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double beforeSeconds = std::chrono::duration<double>(before).count();
    state.counters["rules"] = 20;
    state.counters["ours_MBps"] = megabytes / oursSeconds;
    state.counters["before_MBps"] = megabytes / beforeSeconds;
    state.counters["ours_ms"] = oursSeconds * 1e3 / double(state.iterations());
    state.counters["before_ms"] = beforeSeconds * 1e3 / double(state.iterations());
    state.counters["speedup"] = beforeSeconds / oursSeconds;
    state.counters["speedup_goal"] = 2.0;
}
BENCHMARK(BM_CleaningGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
