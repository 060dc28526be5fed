// Making the links of a large list page absolute: ResolveUrlArray over a 1 MB page with 5,000 links.
#include "engine/net/urlresolve.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString listPage()
{
    QString page;
    page.reserve(1 << 20);
    page += QStringLiteral("<html><head><title>列表</title></head><body>\r\n");
    qsizetype bytes = 0;
    for (int i = 0; bytes < (1 << 20); ++i) {
        const QString line =
            i < 2500
                ? QStringLiteral("<li><a href=\"/news/2024/item%1.html\" title=\"第%1条\">新闻标题 %1</a>"
                                 "<img src=\"../img/thumb%1.jpg\" alt=\"\"></li>\r\n")
                      .arg(i)
                : QStringLiteral(
                      "<p>这是一段用来填充页面的正文文字，没有任何链接。Plain filler text %1.</p>\r\n")
                      .arg(i);
        page += line;
        bytes += line.toUtf8().size();
    }
    return page;
}

void BM_ResolveUrlArray(benchmark::State &state)
{
    const QString page = listPage();
    for (auto _ : state) {
        QString text = page;
        const bool ok = ResolveUrlArray(QStringLiteral("https://host1/news/list/index.html"), text,
                                        QStringLiteral("src|href"), QStringLiteral("javascript:"));
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * page.toUtf8().size());
    state.counters["links"] = 5000;
}
BENCHMARK(BM_ResolveUrlArray)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
