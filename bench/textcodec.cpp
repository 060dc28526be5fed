// Hashing and percent-encoding over 10 MB of mixed Chinese and ASCII text.
#include "engine/text/encoding.h"
#include "engine/text/hash.h"

#include <benchmark/benchmark.h>

namespace {

const QString &tenMegabytes()
{
    static const QString text = [] {
        const QString piece = QStringLiteral("新闻标题 News title/path?a=1&b=中文 测试 ");
        QString t;
        while (t.size() * 2 < 10 * 1000 * 1000)
            t += piece;
        return t;
    }();
    return text;
}

// Throughput counted in the UTF-16 bytes of the input.
void setThroughput(benchmark::State &state, const QString &input)
{
    state.SetBytesProcessed(qint64(input.size()) * 2 * state.iterations());
}

void BM_TextHash(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TextHash(tenMegabytes()));
    setThroughput(state, tenMegabytes());
}
BENCHMARK(BM_TextHash)->Unit(benchmark::kMillisecond);

void BM_UrlEncodePathUtf8(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UrlEncodePath(tenMegabytes(), 65001));
    setThroughput(state, tenMegabytes());
}
BENCHMARK(BM_UrlEncodePathUtf8)->Unit(benchmark::kMillisecond);

void BM_UrlEncodeForm936(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UrlEncodeForm(tenMegabytes(), 936));
    setThroughput(state, tenMegabytes());
}
BENCHMARK(BM_UrlEncodeForm936)->Unit(benchmark::kMillisecond);

void BM_UrlDecodeTextUtf8(benchmark::State &state)
{
    static const QString encoded = UrlEncodeForm(tenMegabytes(), 65001);
    for (auto _ : state)
        benchmark::DoNotOptimize(UrlDecodeText(encoded, 65001));
    setThroughput(state, encoded);
}
BENCHMARK(BM_UrlDecodeTextUtf8)->Unit(benchmark::kMillisecond);

void BM_EncodeQueryForCodePage(benchmark::State &state)
{
    static const QString query = [] {
        QString q;
        for (int i = 0; q.size() * 2 < 10 * 1000 * 1000; ++i)
            q += QStringLiteral("name%1=中文值 %1&").arg(i);
        return q;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeQueryForCodePage(query, 936));
    setThroughput(state, query);
}
BENCHMARK(BM_EncodeQueryForCodePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
