// HTML to UBB over realistic articles of 10 KB and 1 MB in one run: the time per megabyte must not grow
// with the article (goal: the 1 MB article within 2x of the 10 KB one), and a deep nesting of one tag stays
// cheap (goal: 20,000 nested <b> in under 1 s); a megabyte of tags that never end converts as fast as a
// megabyte of article (goal: within 2x of the article's time per MB, and well under a second).
#include "engine/rules/ubb.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace {

// Paragraphs with nested inline markup and links, a table every few paragraphs, images: about five
// elements per 1,000 characters, as in a long news article.
QString article(qsizetype utf8Bytes)
{
    QString html = QStringLiteral("<div class=\"article\" id=\"content\">\r\n<h1>文章标题 Title</h1>\r\n");
    for (int n = 1; html.toUtf8().size() < utf8Bytes; ++n) {
        html += QStringLiteral("<p style='text-align:left'>第%1段：这是一段正文，<b>加粗 <i>斜体</i></b>，"
                               "<a href=\"http://example.com/news/%1.html\" target=\"_blank\">相关链接</a>，"
                               "<font color=red face=宋体>红色文字</font>，<span style='color:rgb(10,20,30)'>"
                               "彩色</span>。English words &amp; symbols &nbsp; here.</p>\r\n")
                    .arg(n);
        if (n % 4 == 0) {
            html += QStringLiteral("<p align=center><img src=\"/upload/%1.jpg\" width=\"640\" height=\"480\" "
                                   "alt=\"图\" /></p>\r\n")
                        .arg(n);
        }
        if (n % 10 == 0) {
            html +=
                QStringLiteral("<table width=\"90%\" bgcolor=\"#f0f0f0\"><tr><th colspan=2>表头</th></tr>"
                               "<tr><td width=30%>名称</td><td align=center>数值 %1</td></tr></table>\r\n")
                    .arg(n);
        }
    }
    return html + QStringLiteral("</div>");
}

double utf8Megabytes(const QString &text)
{
    return double(text.toUtf8().size()) / 1e6;
}

using Clock = std::chrono::steady_clock;

// One iteration converts the 10 KB article a hundred times and the 1 MB article once, so both sizes are
// timed in the same run under the same conditions.
void BM_HtmlToUbbPerMegabyte(benchmark::State &state)
{
    static const QString small = article(10 * 1000);
    static const QString large = article(1000 * 1000);
    constexpr int smallRounds = 100;
    Clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int round = 0; round < smallRounds; ++round)
            benchmark::DoNotOptimize(HtmlToUbb(small));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(HtmlToUbb(large));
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
BENCHMARK(BM_HtmlToUbbPerMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HtmlToUbbDeepNesting(benchmark::State &state)
{
    constexpr int depth = 20000;
    static const QString html =
        QStringLiteral("<b>").repeated(depth) + QStringLiteral("x") + QStringLiteral("</b>").repeated(depth);
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlToUbb(html));
    state.counters["goal_ms"] = 1000.0;
}
BENCHMARK(BM_HtmlToUbbDeepNesting)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shapes whose tags never end, each repeated to 1 MB (UTF-8 size), beside the 1 MB article in the same run.
void BM_HtmlToUbbUnendedTags(benchmark::State &state)
{
    static const QString large = article(1000 * 1000);
    static const std::pair<const char *, QString> shapes[] = {
        {"mixed", QStringLiteral("<b <img src=y <table width=1 <td align=left <h1 x 文字 ")},
        {"cells", QStringLiteral("<td align=left>x ")},
        {"headings", QStringLiteral("<h2>x ")},
        {"boxes", QStringLiteral("<div class=quote><blockquote>x <ul><li>y <a name=n>z ")},
        {"scripts", QStringLiteral("<style>s <script>c <!-- m> ")},
        {"image", QStringLiteral(" src=\"a")},
    };
    static const QList<QString> texts = [] {
        QList<QString> made;
        for (const auto &[name, unit] : shapes) {
            QString text;
            while (text.toUtf8().size() < 1000 * 1000)
                text += unit.repeated(1000);
            // The image is one start tag of a megabyte.
            made.append(QLatin1StringView(name) == QLatin1StringView("image") ? u"<img" + text + u'>' : text);
        }
        return made;
    }();
    Clock::duration articleTime{};
    QList<Clock::duration> shapeTimes(texts.size());
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(HtmlToUbb(large));
        articleTime += Clock::now() - start;
        for (qsizetype k = 0; k < texts.size(); ++k) {
            start = Clock::now();
            benchmark::DoNotOptimize(HtmlToUbb(texts[k]));
            shapeTimes[k] += Clock::now() - start;
        }
    }
    const double iterations = double(state.iterations());
    const auto msPerMB = [&](Clock::duration time, const QString &text) {
        return std::chrono::duration<double, std::milli>(time).count() / (iterations * utf8Megabytes(text));
    };
    const double articleMsPerMB = msPerMB(articleTime, large);
    state.counters["article_ms_per_MB"] = articleMsPerMB;
    double worst = 0;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        const double ms = msPerMB(shapeTimes[k], texts[k]);
        state.counters[std::string(shapes[k].first) + "_ms_per_MB"] = ms;
        worst = std::max(worst, ms / articleMsPerMB);
    }
    state.counters["worst_ratio"] = worst;
    state.counters["ratio_goal"] = 2.0;
}
BENCHMARK(BM_HtmlToUbbUnendedTags)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tag of each kind the steps look for, holding many start tags of its own name and then closed (">x"),
// with and without a closing tag of its name after it: each shape at 256 KB and at 1 MB (UTF-8 size) in one
// run. A step that searched the rest of the tag again from every start tag inside it took four times as long
// a megabyte at the larger size (goal: the larger at most 2x the smaller's time per MB).
void BM_HtmlToUbbTagFullOfStartTags(benchmark::State &state)
{
    static const std::pair<const char *, const char *> shapes[] = {
        {"<table width=1 bgcolor=red ", "</table>"},
        {"<tr bgcolor=red ", "</tr>"},
        {"<td align=left ", "</td>"},
        {"<th right ", "</th>"},
        {"<th right ", "</td>"},
        {"<h1 ", "</h1>"},
        {"<hr ", "</hr>"},
        {"<img src=a width=1 height=1 ", "</img>"},
        {"<a name=n ", "</a>"},
        {"<a href=u ", "</a>"},
        {"<div class=quote ", "</div>"},
        {"<ul ", "</ul>"},
        {"<li ", "</li>"},
        {"<b ", "</b>"},
        {"<font color=red face=f size=1 ", "</font>"},
        {"<blockquote ", "</blockquote>"},
        {"<p align=center ", "</p>"},
        {"<span style=color:red ", "</span>"},
        {"<br ", "</br>"},
        {"<style ", "</style>"},
        {"<!-- ", "-->"},
    };
    constexpr qsizetype sizes[] = {256 * 1000, 1000 * 1000};
    // For each shape, unclosed and closed: the text at each size.
    static const QList<std::array<QString, 2>> texts = [&] {
        QList<std::array<QString, 2>> made;
        for (const auto &[start, closing] : shapes) {
            const QString unit = QLatin1StringView(start);
            for (const bool closed : {false, true}) {
                std::array<QString, 2> bySize;
                for (int size = 0; size < 2; ++size) {
                    bySize[size] = unit.repeated(sizes[size] / unit.size()) + QStringLiteral(">x");
                    if (closed)
                        bySize[size] += QLatin1StringView(closing);
                }
                made.append(bySize);
            }
        }
        return made;
    }();
    QList<std::array<Clock::duration, 2>> times(texts.size());
    for (auto _ : state) {
        for (qsizetype k = 0; k < texts.size(); ++k) {
            for (int size = 0; size < 2; ++size) {
                const auto start = Clock::now();
                benchmark::DoNotOptimize(HtmlToUbb(texts[k][size]));
                times[k][size] += Clock::now() - start;
            }
        }
    }
    const double iterations = double(state.iterations());
    const auto msPerMB = [&](qsizetype k, int size) {
        return std::chrono::duration<double, std::milli>(times[k][size]).count() /
               (iterations * utf8Megabytes(texts[k][size]));
    };
    double worst = 0, slowest = 0;
    std::array<double, 2> totalMs{}, totalMB{};
    for (qsizetype k = 0; k < texts.size(); ++k) {
        worst = std::max(worst, msPerMB(k, 1) / msPerMB(k, 0));
        slowest = std::max(slowest, msPerMB(k, 1));
        for (int size = 0; size < 2; ++size) {
            totalMs[size] += std::chrono::duration<double, std::milli>(times[k][size]).count() / iterations;
            totalMB[size] += utf8Megabytes(texts[k][size]);
        }
    }
    state.counters["all_ms_per_MB_256KB"] = totalMs[0] / totalMB[0];
    state.counters["all_ms_per_MB_1MB"] = totalMs[1] / totalMB[1];
    state.counters["worst_ratio"] = worst;
    state.counters["ratio_goal"] = 2.0;
    state.counters["slowest_ms_per_MB_1MB"] = slowest;
}
BENCHMARK(BM_HtmlToUbbTagFullOfStartTags)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
