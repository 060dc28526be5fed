// ExpandValueMarkers over templates of 10 KB and 1 MB in one run, one set of tags per KB (a random string, a
// time tag of each kind, a step counter of its own), and one sub-loop counter: the time per megabyte must not
// grow with the template (goal: the 1 MB template within 2x of the 10 KB one).
#include "engine/rules/valuetemplate.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

QString valueTemplate(qsizetype utf8Bytes)
{
    QString text = QStringLiteral("https://news.example/list_<%l=loop,1,3,1,1%>/");
    const QString filler =
        QStringLiteral("这是模板中的普通文字 plain words of a long template. ").repeated(16);
    for (int n = 1; text.toUtf8().size() < utf8Bytes; ++n) {
        text += filler.left(300);
        text += QStringLiteral("<%rs=4-8,abcdefgh0123%>/<[time=yyyy-mm-dd]>/<%t=hh:ii%>/"
                               "page=<%s=loop,1,%1,1,%2%>&\r\n")
                    .arg(100 + n)
                    .arg(n % 100 + 1);
    }
    return text;
}

double utf8Megabytes(const QString &text)
{
    return double(text.toUtf8().size()) / 1e6;
}

using Clock = std::chrono::steady_clock;

// One use of a copy of the template, as a list round makes of a rule's list address.
void expandOnce(const QString &original)
{
    QString copy = original;
    QString value;
    ExpandValueMarkers(copy, value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(copy);
}

// One iteration expands the 10 KB template a hundred times and the 1 MB template once, so both sizes are
// timed in the same run under the same conditions.
void BM_ExpandValueMarkersPerMegabyte(benchmark::State &state)
{
    static const QString small = valueTemplate(10 * 1000);
    static const QString large = valueTemplate(1000 * 1000);
    constexpr int smallRounds = 100;
    Clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int round = 0; round < smallRounds; ++round)
            expandOnce(small);
        const auto middle = Clock::now();
        expandOnce(large);
        smallTime += middle - start;
        largeTime += Clock::now() - middle;
    }
    const double iterations = double(state.iterations());
    const double smallMsPerMB = std::chrono::duration<double, std::milli>(smallTime).count() /
                                (iterations * smallRounds * utf8Megabytes(small));
    const double largeMsPerMB =
        std::chrono::duration<double, std::milli>(largeTime).count() / (iterations * utf8Megabytes(large));
    state.counters["ms_per_MB_10KB"] = smallMsPerMB;
    state.counters["ms_per_MB_1MB"] = largeMsPerMB;
    state.counters["ratio"] = largeMsPerMB / smallMsPerMB;
    state.counters["ratio_goal"] = 2.0;
}
BENCHMARK(BM_ExpandValueMarkersPerMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
