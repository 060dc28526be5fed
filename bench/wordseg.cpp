// Word segmentation against the data's reference segmenter, Debian's jieba under /usr/bin/python3, on the
// same corpus in the same run: the Simplified Chinese manual pages of Debian's manpages-zh (GNU FDL 1.2 or
// later; bench/support/jiebabench.py builds it, about 300,000 characters). Goals: the dictionary loads in at
// most half the time of jieba's first load from dict.txt (a fresh cache folder); segmentation runs at least
// 5 times as fast as jieba's posseg.cut(HMM=False); the words and tags are identical on the whole corpus.
// Then SegmentWords of a 2,000-character item after the first load (goal: at most 2 ms, also with a 10 MB
// blocked list) and an update of the user dictionary with 1,000,000 words (goal: at most 2 s).
#include "run/wordseg.h"
#include "engine/data/settings.h"
#include "run/wordsegmenter.h"
#include "support/programfolder.h"
#include "windows/admin/wordsegsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
constexpr int CorpusCharacters = 300000;
std::unique_ptr<TestProgramFolder> folder;
QString item; // 2,000 characters of the corpus

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The side-by-side part: one run of each, reported as figures and ratios against the goals.
bool compareWithReference()
{
    QTemporaryDir work;
    const QString corpusFile = work.filePath(QStringLiteral("corpus.txt"));
    const QString tokensFile = work.filePath(QStringLiteral("tokens.txt"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OV_SOURCE_DIR "/bench/support/jiebabench.py"), corpusFile, tokensFile,
                  work.path(), QString::number(CorpusCharacters)});
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        std::fprintf(stderr, "the reference run failed: %s\n", python.readAllStandardError().constData());
        return false;
    }
    const QJsonObject reference = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    QElapsedTimer clock;
    clock.start();
    WordSegmenter segmenter;
    if (!segmenter.load(folder->file(WordSegLibraryFile)))
        return false;
    const double load = clock.nsecsElapsed() / 1e9;

    const QStringList lines = readLines(corpusFile);
    const QStringList expected = readLines(tokensFile);
    QList<QList<WordSegToken>> results;
    results.reserve(lines.size());
    clock.restart();
    for (const QString &line : lines)
        results.append(segmenter.cut(line, false));
    const double cut = clock.nsecsElapsed() / 1e9;

    int different = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList words;
        for (const WordSegToken &token : results.at(i))
            words.append(token.word + u'/' + token.rawTag);
        if (i >= expected.size() || words.join(u' ') != expected.at(i))
            ++different;
    }
    for (const QString &line : lines) {
        if (item.size() >= 2000)
            break;
        item += line;
    }
    item.truncate(2000);

    const double referenceLoad = reference.value(QStringLiteral("load")).toDouble();
    const double referenceCut = reference.value(QStringLiteral("cut")).toDouble();
    std::printf("corpus: %d characters in %lld lines\n", reference.value(QStringLiteral("chars")).toInt(),
                qlonglong(lines.size()));
    std::printf("load: %.3f s, jieba %.3f s: %.2fx of jieba's time (goal at most 0.5x)\n", load,
                referenceLoad, load / referenceLoad);
    std::printf("segmentation: %.3f s, jieba %.3f s: %.1fx jieba's speed (goal at least 5x)\n", cut,
                referenceCut, referenceCut / cut);
    std::printf("lines whose words or tags differ from jieba's: %d of %lld (goal 0)\n", different,
                qlonglong(lines.size()));
    return true;
}

void segmentItem(benchmark::State &state, bool withBlockedList)
{
    if (withBlockedList) {
        // About 10 MB of four-character words, none of them in the item.
        QByteArray list;
        QRandomGenerator random(7);
        while (list.size() < 10000000) {
            QString word;
            for (int i = 0; i < 4; ++i)
                word += QChar(char16_t(0x4E00 + random.bounded(20000)));
            list += word.toUtf8() + "\r\n";
        }
        writeTestFile(BaseSettings.wsbaddict, list);
    } else {
        QFile::remove(BaseSettings.wsbaddict);
    }
    const SegmentWordsRequest request{.text = item,
                                      .excludedTags = QStringLiteral("x,w,"),
                                      .separator = QStringLiteral(","),
                                      .keywordCount = 10,
                                      .minimumLength = 2,
                                      .maximumLength = 8,
                                      .useUserDictionary = true};
    QString result;
    SegmentWords(request, result); // the first load and the first read of the blocked list
    for (auto _ : state) {
        SegmentWords(request, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["goal_ms"] = 2;
}

void BM_SegmentWords2000(benchmark::State &state)
{
    segmentItem(state, false);
}
BENCHMARK(BM_SegmentWords2000)->Unit(benchmark::kMillisecond);

void BM_SegmentWords2000Blocked10MB(benchmark::State &state)
{
    segmentItem(state, true);
}
BENCHMARK(BM_SegmentWords2000Blocked10MB)->Unit(benchmark::kMillisecond);

void BM_UserDictionaryUpdate1M(benchmark::State &state)
{
    QStringList words;
    QRandomGenerator random(11);
    for (int i = 0; i < 1000000; ++i) {
        QString word;
        for (int j = 0; j < 3 + i % 3; ++j)
            word += QChar(char16_t(0x4E00 + random.bounded(20000)));
        words.append(word);
    }
    WordSegSettings settings;
    settings.init();
    settings.userMemo.text = words.join(u'\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.updateUserDictionary());
    state.counters["goal_s"] = 2;
}
BENCHMARK(BM_UserDictionaryUpdate1M)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    folder = std::make_unique<TestProgramFolder>(TestProgramFolder::WithWordSegData);
    BaseSettings.wsisvalid = true;
    BaseSettings.wsbaddict = folder->file(QStringLiteral("Data/bad.txt"));
    BaseSettings.wsuserdict = folder->file(QStringLiteral("Data/user.txt"));
    QDir().mkpath(folder->file(QStringLiteral("Data")));
    if (!compareWithReference())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UnloadWordSegLib();
    folder.reset();
    return 0;
}
