// Decoding a 1 MB page, GBK and UTF-8, detected from its meta tag, against a bare ICU conversion of the
// same bytes in the same run. The goal: the decoder keeps at least half the speed of the bare conversion.
#include "engine/net/pagedecode.h"
#include "engine/text/codepage.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

namespace {

QByteArray makePage(int codePage)
{
    QString text =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">"
                       "<title>新闻</title></head><body>\r\n")
            .arg(codePage == 936 ? QStringLiteral("gbk") : QStringLiteral("utf-8"));
    for (int i = 0; CodePage::encode(text, codePage, false).size() < 1024 * 1024; ++i)
        text +=
            QStringLiteral("<p class=\"c%1\">这是第%1段正文，包含中文、English words 和数字 12345。</p>\r\n")
                .arg(i);
    return CodePage::encode(text, codePage, true);
}

// Made once per code page: the benchmark library calls each benchmark function several times.
const QByteArray &page(int codePage)
{
    static const QByteArray gbk = makePage(936);
    static const QByteArray utf8 = makePage(65001);
    return codePage == 936 ? gbk : utf8;
}

void decodePage(benchmark::State &state, int codePage)
{
    const QByteArray bytes = page(codePage);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePageBytes(bytes, QString(), 0));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void bareIcu(benchmark::State &state, const char *converterName, int codePage)
{
    const QByteArray bytes = page(codePage);
    QString out(bytes.size() * 2, Qt::Uninitialized);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(converterName, &status);
        const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar *>(out.data()), out.size(),
                                             bytes.constData(), bytes.size(), &status);
        ucnv_close(converter);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK_CAPTURE(decodePage, gbk, 936)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareIcu, gbk, "windows-936-2000", 936)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePage, utf8, 65001)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareIcu, utf8, "UTF-8", 65001)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
