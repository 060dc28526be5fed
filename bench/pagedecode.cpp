// Decoding a page, detected from its meta tag, against a bare ICU conversion of the same bytes into a new
// string in the same run: GBK, clean UTF-8 and UTF-8 with one broken byte near its end, at 1 MB and 10 MB.
// Goals: at least 0.8 of the bare conversion's speed, and the text's capacity within 1.2 times its length.
#include "engine/net/pagedecode.h"
#include "engine/text/codepage.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <chrono>

namespace {

enum Kind
{
    Gbk,
    Utf8,
    BrokenUtf8
};

QByteArray makePage(Kind kind, qsizetype size)
{
    const int codePage = kind == Gbk ? 936 : 65001;
    QString text =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">"
                       "<title>新闻</title></head><body>\r\n")
            .arg(kind == Gbk ? QStringLiteral("gbk") : QStringLiteral("utf-8"));
    QString paragraphs;
    for (int i = 0; i < 1000; ++i)
        paragraphs +=
            QStringLiteral("<p class=\"c%1\">这是第%1段正文，包含中文、English words 和数字 12345。</p>\r\n")
                .arg(i);
    QByteArray bytes = CodePage::encode(text, codePage, true);
    const QByteArray block = CodePage::encode(paragraphs, codePage, true);
    while (bytes.size() < size)
        bytes += block;
    bytes.truncate(size);
    // A page cut at any byte may end inside a character: end it on a whole one.
    while (!bytes.isEmpty() && (uchar(bytes.back()) >= 0x80))
        bytes.chop(1);
    if (kind == BrokenUtf8)
        bytes[bytes.size() * 9 / 10] =
            char(0xFF); // a stray byte, late in the page, where a strict reading fails
    return bytes;
}

void decodeAgainstBareIcu(benchmark::State &state, Kind kind)
{
    const QByteArray bytes = makePage(kind, qsizetype(state.range(0)) * 1024 * 1024);
    const char *converterName = kind == Gbk ? "windows-936-2000" : "UTF-8";
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, bareTime{};
    double capacityRatio = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QString text = DecodePageBytes(bytes, QString(), 0);
        const auto middle = Clock::now();
        // A bare decoder: a converter, a new string of one unit a byte (enough for these pages), the call.
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(converterName, &status);
        QString bare(bytes.size() + 2, Qt::Uninitialized);
        const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar *>(bare.data()), bare.size(),
                                             bytes.constData(), bytes.size(), &status);
        ucnv_close(converter);
        bareTime += Clock::now() - middle;
        oursTime += middle - start;
        if (length != text.size()) {
            state.SkipWithError("the decoded text differs in length from the bare conversion");
            return;
        }
        capacityRatio = double(text.capacity()) / double(text.size());
    }
    const double megabytes = double(bytes.size()) * double(state.iterations()) / 1e6;
    const double oursSeconds = std::chrono::duration<double>(oursTime).count();
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    state.counters["ours_MBps"] = megabytes / oursSeconds;
    state.counters["bare_MBps"] = megabytes / bareSeconds;
    state.counters["ratio_to_bare"] = bareSeconds / oursSeconds;
    state.counters["ratio_goal"] = 0.8;
    state.counters["capacity_per_length"] = capacityRatio;
}

} // namespace

BENCHMARK_CAPTURE(decodeAgainstBareIcu, gbk, Gbk)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(decodeAgainstBareIcu, utf8, Utf8)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(decodeAgainstBareIcu, utf8_one_broken_byte, BrokenUtf8)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
