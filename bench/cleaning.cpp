// A cleaning group of 20 typical rules over a 100 KB article.
#include "engine/rules/cleaning.h"
#include "bench/support/cleaningrules.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString article()
{
    QString text;
    text.reserve(100 * 1024);
    for (int i = 0; text.size() < 50 * 1024 && text.toUtf8().size() < 100 * 1024; ++i) {
        text += QStringLiteral("<div class=\"para\"><p style=\"text-indent:2em\">第%1段：这是文章的正文内容，"
                               "<a href=\"/tag/%1.html\" onclick=\"track('%1')\">相关链接</a>，"
                               "<font color=\"red\">重点</font>&nbsp;文字。</p></div>\r\n  \r\n")
                    .arg(i);
        if (i % 20 == 0)
            text += QStringLiteral("<script type=\"text/javascript\">var a%1 = 1;</script>"
                                   "<table><tr><td>表格 %1</td></tr></table>\r\n")
                        .arg(i);
    }
    return text;
}

void BM_CleaningGroup(benchmark::State &state)
{
    const QString text = article();
    const QString body = TypicalCleaningBody();
    const CleaningContext context;
    for (auto _ : state) {
        QString result = ApplyCleaningBody(text, body, context);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["rules"] = 20;
}
BENCHMARK(BM_CleaningGroup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
