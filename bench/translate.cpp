// Translation without the network: building the request (form encoding of the text and the fields) and
// reading both services' answers (with the markup repair), at 10 KB and 1 MB in one run (goal: the time per
// megabyte at 1 MB within 2x of that at 10 KB); and the local simplified-to-traditional conversion over the
// same sizes, with its speed.
#include "engine/net/translate.h"
#include "engine/net/chineseconv.h"
#include "engine/text/encoding.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

QString chineseText(qsizetype utf8Bytes)
{
    const QString piece = QStringLiteral("这是一段用于翻译的中文正文，其中有<b>标记</b>与 English words, "
                                         "数字 12345 和符号 & = + %。\r\n");
    QString text;
    while (text.toUtf8().size() < utf8Bytes)
        text += piece;
    return text;
}

QString jsonEscaped(const QString &text)
{
    QString out = text;
    return out.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"));
}

// What a service answers for the text: Google's array with one sentence pair per line, Youdao's lines.
QString googleAnswer(const QString &text)
{
    QString answer = QStringLiteral("[[");
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        answer += QStringLiteral("[\"") + jsonEscaped(line + QStringLiteral("\r\n")) +
                  QStringLiteral("\",\"") + jsonEscaped(line) + QStringLiteral("\",null,null,1],");
    return answer + QStringLiteral("],null,\"zh-CN\"]");
}

QString youdaoAnswer(const QString &text)
{
    return QStringLiteral("errorCode=0\r\nresult=") + QString(text).replace(QStringLiteral("<b>"), "< b >") +
           QStringLiteral("\r\n");
}

// A text and the services' answers for it, made before the timing starts.
struct Sample
{
    explicit Sample(qsizetype utf8Bytes)
        : text(chineseText(utf8Bytes)), google(googleAnswer(text)), youdao(youdaoAnswer(text))
    {
    }
    QString text;
    QString google;
    QString youdao;
    double megabytes() const { return double(text.toUtf8().size()) / 1e6; }
};

using Clock = std::chrono::steady_clock;

// Times one piece of work at both sizes in the same run and reports the speed at each and the ratio of
// their times per megabyte.
void perMegabyte(benchmark::State &state, const std::function<void(const Sample &)> &work)
{
    static const Sample small(10 * 1000);
    static const Sample large(1000 * 1000);
    constexpr int smallRounds = 100;
    Clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int round = 0; round < smallRounds; ++round)
            work(small);
        const auto middle = Clock::now();
        work(large);
        smallTime += middle - start;
        largeTime += Clock::now() - middle;
    }
    const double iterations = double(state.iterations());
    const double smallMB = small.megabytes();
    const double largeMB = large.megabytes();
    const double smallMsPerMB =
        std::chrono::duration<double, std::milli>(smallTime).count() / (iterations * smallRounds * smallMB);
    const double largeMsPerMB =
        std::chrono::duration<double, std::milli>(largeTime).count() / (iterations * largeMB);
    state.counters["MBps_10KB"] = 1000.0 / smallMsPerMB;
    state.counters["MBps_1MB"] = 1000.0 / largeMsPerMB;
    state.counters["ratio"] = largeMsPerMB / smallMsPerMB;
    state.counters["ratio_goal"] = 2.0;
}

void BM_TranslationRequestsAndAnswers(benchmark::State &state)
{
    perMegabyte(state, [](const Sample &sample) {
        const QString encoded = UrlEncodeForm(sample.text, 65001);
        benchmark::DoNotOptimize(GoogleForm(QStringLiteral("zh-CN"), QStringLiteral("en"), encoded));
        benchmark::DoNotOptimize(
            YoudaoForm(YoudaoType(QStringLiteral("zh-CN"), QStringLiteral("en")), encoded));
        benchmark::DoNotOptimize(ParseGoogleAnswer(sample.google));
        benchmark::DoNotOptimize(ParseYoudaoAnswer(sample.youdao, QString()));
    });
}
BENCHMARK(BM_TranslationRequestsAndAnswers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToTraditional(benchmark::State &state)
{
    perMegabyte(state, [](const Sample &sample) { benchmark::DoNotOptimize(ToTraditional(sample.text)); });
}
BENCHMARK(BM_ToTraditional)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
