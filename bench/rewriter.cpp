// The synonym rewriter: the synonym pass against the literal loop (every line through ReplaceAllNoCase over
// every piece) on the same text and list, and what RunRewrite adds to the worker's own work.
#include "run/rewriter.h"
#include "engine/platform/services.h"
#include "engine/text/text.h"
#include "run/rewritework.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Words of two or three common hanzi.
QStringList vocabulary(int size, std::mt19937_64 &random)
{
    std::uniform_int_distribution<int> hanzi(0x4E00, 0x4E00 + 3000);
    std::uniform_int_distribution<int> length(2, 3);
    QStringList words;
    for (int i = 0; i < size; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += QChar(char16_t(hanzi(random)));
        words << word;
    }
    return words;
}

// An article as a site would have it: words drawn by a Zipf law from a large vocabulary (a few words very
// often, most rarely), paragraphs and punctuation; and a synonym list of words from the same vocabulary,
// each line with one new word or none (no random pick, so both passes must give the same text).
struct SynonymCase
{
    QString text;
    QString synwords;

    SynonymCase(qsizetype textSize, int lines)
    {
        std::mt19937_64 random(42);
        const QStringList words = vocabulary(40000, random);
        std::vector<double> weights;
        for (int i = 0; i < words.size(); ++i)
            weights.push_back(1.0 / (i + 1));
        std::discrete_distribution<int> zipf(weights.begin(), weights.end());
        std::uniform_int_distribution<int> punctuation(0, 30);
        text.reserve(textSize);
        while (text.size() < textSize) {
            text += words.at(zipf(random));
            const int p = punctuation(random);
            if (p == 0)
                text += QStringLiteral("。</p><p>");
            else if (p < 4)
                text += QStringLiteral("，");
        }
        text.truncate(textSize);
        std::uniform_int_distribution<int> anyWord(0, int(words.size()) - 1);
        QStringList list;
        for (int i = 0; i < lines; ++i)
            list << words.at(anyWord(random)) + u'=' + (i % 20 == 0 ? QString() : words.at(anyWord(random)));
        synwords = list.join(QStringLiteral("\r\n"));
    }
};

// The pass as first written: each line through ReplaceAllNoCase over each 100,000-character piece.
QString literalSynonymPass(const QString &text, const QString &synwords)
{
    QStringList pieces;
    SplitFixedWidth(text, int(SynonymPieceSize), pieces);
    const QStringList lines =
        QString(synwords).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (QString &piece : pieces) {
        for (const QString &line : lines) {
            QStringList parts;
            SplitText(line, QStringLiteral("="), parts, true);
            if (line.startsWith(u'=') || parts.isEmpty())
                continue;
            piece = ReplaceAllNoCase(piece, parts.at(0), parts.value(1));
        }
    }
    return pieces.join(QString());
}

QString indexedSynonymPass(const QString &text, const QString &synwords)
{
    RewriteRandom random(1);
    std::atomic_bool stop{false};
    std::mutex lock;
    RewriteJob job(text, synwords, QStringLiteral("="), 0);
    job.run(random, stop, &lock);
    return job.text();
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

// Both passes in one run; the counters give their times and the speed-up.
void BM_SynonymPassAgainstLiteralLoop(benchmark::State &state)
{
    const SynonymCase input(state.range(0), int(state.range(1)));
    for (auto _ : state) {
        QString literal;
        QString indexed;
        const double literalSeconds =
            secondsOf([&] { literal = literalSynonymPass(input.text, input.synwords); });
        const double indexedSeconds =
            secondsOf([&] { indexed = indexedSynonymPass(input.text, input.synwords); });
        if (literal != indexed) {
            state.SkipWithError("the two passes give different texts");
            return;
        }
        state.counters["literal_s"] = literalSeconds;
        state.counters["indexed_s"] = indexedSeconds;
        state.counters["speedup"] = literalSeconds / indexedSeconds;
        state.counters["changed"] = literal != input.text;
    }
}
BENCHMARK(BM_SynonymPassAgainstLiteralLoop)
    ->Args({250000, 20000})
    ->Args({10000, 20000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// What the wait for the worker costs on a short text: RunRewrite against the same job run directly.
const SynonymCase &shortCase()
{
    static const SynonymCase input(1000, 200);
    return input;
}

void BM_RewriteJobDirect(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(indexedSynonymPass(shortCase().text, shortCase().synwords));
}
BENCHMARK(BM_RewriteJobDirect)->Unit(benchmark::kMicrosecond);

void BM_RunRewrite(benchmark::State &state)
{
    services().idle = [] {};
    QString result;
    for (auto _ : state) {
        RunRewrite(shortCase().text, shortCase().synwords, QStringLiteral("="), 0, result);
        benchmark::DoNotOptimize(result);
    }
    FreeRewriteThread();
    services().idle = nullptr;
}
BENCHMARK(BM_RunRewrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
