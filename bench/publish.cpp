// MergePageItems over 20 typical parameter templates of a publishing rule, with a body item of 1 MB and of
// 10 KB: against ExpandJsonFieldRefs alone over the same 20 templates in the same run (goal: at most 2x;
// expanding the template's own tags first adds no pass per tag), and the time per megabyte at 1 MB against
// that at 10 KB (goal: within 2x).
#include "run/publish.h"
#include "engine/rules/fieldrefs.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Two templates name the body item, the only one whose length follows the document size; the rest
// cover short items, job fields, time and random tags, plain text and a name the document does not
// hold. The random tags are why results are timed here and not compared.
const QStringList Templates = {QStringLiteral("<[标题]>"),
                               QStringLiteral("<[正文]>"),
                               QStringLiteral("<p>来源：<[来源]></p><[正文]><p>作者：<[作者]></p>"),
                               QStringLiteral("<[作者]>"),
                               QStringLiteral("<[来源]>"),
                               QStringLiteral("<[列表网址]>"),
                               QStringLiteral("<[文章真实网址]>"),
                               QStringLiteral("<[缩略图]>"),
                               QStringLiteral("<[图片]>"),
                               QStringLiteral("<[关键词]>"),
                               QStringLiteral("<[摘要]>"),
                               QStringLiteral("<[分类]>"),
                               QStringLiteral("<[time=yyyy-mm-dd hh:ii:ss]>"),
                               QStringLiteral("<%rs=8-8,abcdef0123456789%>"),
                               QStringLiteral("<%r=1,2,3,4,5%>"),
                               QStringLiteral("<[标题]> - <[分类]>"),
                               QStringLiteral("1"),
                               QStringLiteral("<[列表标题]>"),
                               QStringLiteral("<[未知项]>默认"),
                               QStringLiteral("<[来源]>|<[作者]>|<[time=yyyy]>")};

// The size is an estimate: the loop stops once the character count times two reaches the target,
// so 1,000,000 asks for at least 500,000 characters. The last paragraph is added whole and may
// overshoot. BM_MergePageItems therefore measures the true UTF-8 size for its figures per
// megabyte.
QString body(qsizetype utf8Bytes)
{
    QString text;
    qsizetype bytes = 0;
    for (int n = 1; bytes < utf8Bytes; ++n, bytes = text.size() * 2) // about two UTF-8 bytes a character here
        text += QStringLiteral(
                    "<p>第%1段：这是一段正文，<b>加粗</b>，<a href=\"http://example.com/%1.html\">链接</a>"
                    "。English words &amp; symbols here.</p>\r\n")
                    .arg(n);
    return text;
}

// Builds one page, with its items stored by name under doc["内容页"]["items"].
Json document(const QString &bodyText)
{
    Json items = Json::object();
    auto add = [&items](const char *name, const QString &value, bool isurl = false) {
        items[name] = {{"value", value.toStdString()}, {"isurl", isurl}, {"splitcode", "<br>"}};
    };
    add("标题", QStringLiteral("一篇文章的标题 Title"));
    add("正文", bodyText);
    add("作者", QStringLiteral("作者名"));
    add("来源", QStringLiteral("http://source.example.com/news/1.html"));
    add("缩略图", QStringLiteral("http://source.example.com/img/1.jpg"));
    // The only item marked as a URL; it carries three file names joined by "#-0-#".
    add("图片", QStringLiteral("a.jpg#-0-#b.jpg#-0-#c.jpg"), true);
    add("关键词", QStringLiteral("新闻,文章,测试"));
    // Cut to 200 characters, so this item is the same length in the large and the small document.
    add("摘要", bodyText.left(200));
    add("分类", QStringLiteral("国内"));
    Json page;
    page["items"] = items;
    Json doc;
    doc["内容页"] = page;
    return doc;
}

// The parameters p0 to p19 follow the order of Templates. The list title and the two addresses are
// set on the job because the document has no items for them.
TRDataFile job()
{
    TRDataFile job;
    job.listtitle = QStringLiteral("列表标题");
    job.listlink = QStringLiteral("http://list.example.com/");
    job.truelink = QStringLiteral("http://source.example.com/news/1.html");
    for (int n = 0; n < Templates.size(); ++n)
        job.postparas.append({.name = QStringLiteral("p%1").arg(n), .rule = Templates[n]});
    return job;
}

using Clock = std::chrono::steady_clock;

// The floating-point period keeps fractions of a millisecond, which a cast to whole milliseconds
// would drop.
double milliseconds(Clock::duration time)
{
    return std::chrono::duration<double, std::milli>(time).count();
}

// One iteration times, for both sizes: MergePageItems on a fresh copy of the document; the pages read from
// the document once and ExpandJsonFieldRefs over them; and ExpandJsonFieldRefs over the document itself
// (it reads the pages at each call).
void BM_MergePageItems(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count, and the inputs need building only once.
    static const QString large = body(1000 * 1000);
    static const QString small = body(10 * 1000);
    static const Json largeDoc = document(large);
    static const Json smallDoc = document(small);
    constexpr int smallRounds = 100;
    const TRDataFile base = job();
    // The braces matter: a duration declared without them starts with an indeterminate value, and
    // these are only added to.
    Clock::duration mergeLarge{}, mergeSmall{}, pagesLarge{}, documentLarge{};
    for (auto _ : state) {
        // Both copies are made before the clock is read, so the time covers the merge alone.
        Json doc = largeDoc;
        TRDataFile merged = base;
        auto start = Clock::now();
        MergePageItems(doc, merged);
        mergeLarge += Clock::now() - start;
        benchmark::DoNotOptimize(merged.postparas);

        // The baselines keep their results, as the parameters keep theirs.
        QStringList values;
        // Reading the pages is inside the clock but happens once for all the templates, whereas
        // the next baseline hands over the document for each one.
        start = Clock::now();
        QList<TPageDef> pages;
        PageConfig::PagesFromJson(largeDoc, &pages);
        for (const QString &rule : Templates)
            values.append(ExpandJsonFieldRefs(base, pages, AllPages, QStringLiteral("post"), rule));
        pagesLarge += Clock::now() - start;
        benchmark::DoNotOptimize(values);
        // Emptied between the two clocks, so freeing the first baseline's strings is charged to
        // neither.
        values.clear();

        start = Clock::now();
        for (const QString &rule : Templates)
            values.append(ExpandJsonFieldRefs(base, largeDoc, AllPages, QStringLiteral("post"), rule));
        documentLarge += Clock::now() - start;
        benchmark::DoNotOptimize(values);

        // One small merge is short, so a hundred are timed together; their documents are copied
        // before the clock starts.
        QList<Json> smallDocs(smallRounds, smallDoc);
        start = Clock::now();
        for (Json &each : smallDocs) {
            TRDataFile one = base;
            MergePageItems(each, one);
            benchmark::DoNotOptimize(one.postparas);
        }
        mergeSmall += Clock::now() - start;
    }
    const double iterations = double(state.iterations());
    const double largeMB = double(large.toUtf8().size()) / 1e6;
    const double smallMB = double(small.toUtf8().size()) / 1e6;
    state.counters["merge_ms_1MB"] = milliseconds(mergeLarge) / iterations;
    state.counters["refs_pages_ms_1MB"] = milliseconds(pagesLarge) / iterations;
    state.counters["refs_document_ms_1MB"] = milliseconds(documentLarge) / iterations;
    // Both totals cover the same number of iterations, so they are divided without averaging
    // first.
    state.counters["vs_refs_pages"] = milliseconds(mergeLarge) / milliseconds(pagesLarge);
    state.counters["vs_refs_document"] = milliseconds(mergeLarge) / milliseconds(documentLarge);
    // Time per megabyte makes the sizes comparable. If one merge takes 20 ms at 1 MB and 0.2 ms at
    // 0.01 MB, both give 20 ms per MB and size_ratio is 1, meaning the cost grows in step with the
    // size. A ratio above 1 means the large body costs more per megabyte.
    const double largeMsPerMB = milliseconds(mergeLarge) / (iterations * largeMB);
    const double smallMsPerMB = milliseconds(mergeSmall) / (iterations * smallRounds * smallMB);
    state.counters["ms_per_MB_1MB"] = largeMsPerMB;
    state.counters["ms_per_MB_10KB"] = smallMsPerMB;
    state.counters["size_ratio"] = largeMsPerMB / smallMsPerMB;
}
// The time the library prints spans the whole loop body, baselines and copies included; the
// merge's own time is in the counters.
BENCHMARK(BM_MergePageItems)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
