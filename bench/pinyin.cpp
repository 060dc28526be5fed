// Chinese to pinyin over 1 MB (as UTF-8) of Chinese text, beside a bare ICU UTF-16 to GBK conversion of
// the same text. Throughput is counted in the UTF-8 bytes of the input.
#include "engine/text/pinyin.h"
#include "engine/text/codepage.h"

#include <benchmark/benchmark.h>

namespace {

const QString &oneMegabyte()
{
    static const QString text = [] {
        const QString piece =
            QStringLiteral("中华人民共和国是工人阶级领导的、以工农联盟为基础的人民民主专政的"
                           "社会主义国家。Orvinta 3.3 版，2024 年发布！");
        const qsizetype pieceBytes = piece.toUtf8().size();
        QString t;
        for (qsizetype bytes = 0; bytes < 1000 * 1000; bytes += pieceBytes)
            t += piece;
        return t;
    }();
    return text;
}

void setThroughput(benchmark::State &state)
{
    static const qint64 bytes = oneMegabyte().toUtf8().size();
    state.SetBytesProcessed(bytes * state.iterations());
}

void BM_ToPinyin(benchmark::State &state)
{
    ToPinyin(QStringLiteral("中"), 5, false); // the tables are made once, before the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(ToPinyin(oneMegabyte(), int(state.range(0)), false));
    setThroughput(state);
}
BENCHMARK(BM_ToPinyin)->Arg(5)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_IcuUtf16ToGbk(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CodePage::encode(oneMegabyte(), CodePage::Ansi, false));
    setThroughput(state);
}
BENCHMARK(BM_IcuUtf16ToGbk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
