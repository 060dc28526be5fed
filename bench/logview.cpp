// Appending to a full log view: lines per second, and how late the event loop gets while it happens: a
// 10 ms timer runs alongside, and its firings' delay past 10 ms is the lateness (maximum and 99th
// percentile; goal: at most 20 ms); the longest single AddWorkLog call is reported too. The view must end
// holding exactly the newest lines.
#include "console/logview.h"
#include "engine/platform/services.h"
#include "engine/platform/worklog.h"

#include "bench/windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

void BM_AppendToFullInfoView(benchmark::State &state)
{
    QTabWidget pages;
    WorkLogViews views(&pages, nullptr);
    services().workLog = &views;
    pages.resize(900, 400);
    pages.show();
    pages.setCurrentWidget(views.view(WorkView::Info));
    const QString line =
        QStringLiteral("执行：采集 https://news.example/article/12345.html 标题：人工智能与未来");
    for (int i = 0; i < workViewLineLimit(WorkView::Info); ++i)
        AddWorkLog(WorkView::Info, line, LogColour::Black);

    const int lines = int(state.range(0));
    const auto numbered = [&line](int i) { return line + QStringLiteral(" #%1").arg(i); };
    std::vector<qint64> callNs;
    callNs.reserve(lines);
    std::vector<qint64> lateNs;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateNs.push_back(std::max<qint64>(0, sinceTick.nsecsElapsed() - 10'000'000));
        sinceTick.restart();
    });
    for (auto _ : state) {
        sinceTick.start();
        probe.start();
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < lines; ++i) {
            QElapsedTimer call;
            call.start();
            AddWorkLog(WorkView::Info, numbered(i), i % 10 == 0 ? LogColour::Red : LogColour::Black);
            callNs.push_back(call.nsecsElapsed());
            QCoreApplication::processEvents(); // a run pumps events between its steps
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        probe.stop();
        PlanLogInfo.clear();
    }
    std::sort(callNs.begin(), callNs.end());
    state.counters["lines_per_s"] =
        benchmark::Counter(double(lines) * state.iterations(), benchmark::Counter::kIsRate);
    std::sort(lateNs.begin(), lateNs.end());
    state.counters["longest_call_ms"] = double(callNs.back()) / 1e6;
    state.counters["lateness_max_ms"] = lateNs.empty() ? 0.0 : double(lateNs.back()) / 1e6;
    state.counters["lateness_goal_ms"] = 20;
    state.counters["lateness_p99_ms"] = lateNs.empty() ? 0.0 : double(lateNs[lateNs.size() * 99 / 100]) / 1e6;
    state.counters["view_lines"] = views.view(WorkView::Info)->lineCount();
    // The view holds exactly the newest lines, up to its limit.
    QStringList newest;
    for (int i = lines - workViewLineLimit(WorkView::Info); i < lines; ++i)
        newest << numbered(i);
    if (views.view(WorkView::Info)->text() != newest.join(u'\n'))
        state.SkipWithError("the view does not hold the newest lines");
    services().workLog = nullptr;
}

} // namespace

BENCHMARK(BM_AppendToFullInfoView)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
