// Opening the pending-row grid on 10,000, 100,000 and 1,000,000 rows of one plan: the time from the query to
// the grid's first paint, and how far the peak memory rose meanwhile. The grid sits on the same models as in
// the main window (sorting proxy, pending-row model, the query). Goals at 1,000,000 rows: the first paint
// within 2 times the one at 10,000, and at most 60 MB more memory. Then loading every row, as sorting and
// the find dialog do, at 1,000,000 rows.
#include "bench/support/filledfolder.h"
#include "console/pendingrows.h"
#include "engine/data/tdm.h"
#include "gui/gridfind.h"

#include "bench/windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <map>
#include <utility>

namespace {

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak so far becomes the present size.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A program folder whose table list holds the rows, all pending rows of plan 1.
struct Fixture
{
    explicit Fixture(int rows) : folder(rows)
    {
        open = folder.fill(QStringLiteral(
            "select 1,0,'',printf('标题 %d 人工智能与未来',i),0,printf('https://news.example/%d.html',i),"
            "i*2654435761%4294967296,'','',0,0,'',0,0"));
    }
    FilledFolder folder;
    TDM &dm() { return folder.dm(); }
    bool open = false;
};

// The grid of the main window over its models.
struct Grid
{
    explicit Grid(TDM &dm) : rows([&dm] { return dm.FconnData(); })
    {
        sorted.setSortRole(Qt::EditRole);
        sorted.setSourceModel(&rows);
        view.resize(900, 400);
        view.show();
        QCoreApplication::processEvents();
    }
    PendingRowsModel rows;
    QSortFilterProxyModel sorted;
    QTableView view;
};

std::map<int, double> &firstPaintMs()
{
    static std::map<int, double> ms;
    return ms;
}

void BM_OpenGridOnPendingRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Fixture fixture(rows);
    if (!fixture.open) {
        state.SkipWithError("could not build data.sdb");
        return;
    }
    // One opening: its seconds to the first paint, and the peak memory's rise in KiB.
    const auto openOnce = [&fixture] {
        Grid grid(fixture.dm());
        PaintWatcher watcher;
        grid.view.viewport()->installEventFilter(&watcher);
        resetPeakMemory();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        reloadPendingRows(QStringLiteral("1"));
        grid.rows.setSourceModel(fixture.dm().FQwork.model());
        grid.view.setModel(&grid.sorted);
        while (!watcher.painted)
            QCoreApplication::processEvents();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const qint64 riseKiB = statusKiB("VmHWM:") - before;
        grid.view.setModel(nullptr);
        closePendingRows();
        return std::pair(seconds, riseKiB);
    };
    openOnce(); // the first window of the process pays for fonts and styles
    double totalMs = 0;
    qint64 peakRiseKiB = 0;
    for (auto _ : state) {
        const auto [seconds, riseKiB] = openOnce();
        state.SetIterationTime(seconds);
        totalMs += seconds * 1e3;
        peakRiseKiB = qMax(peakRiseKiB, riseKiB);
    }
    const double meanMs = totalMs / double(state.iterations());
    firstPaintMs()[rows] = meanMs;
    state.counters["first_paint_ms"] = meanMs;
    state.counters["peak_rise_MB"] = double(peakRiseKiB) / 1024.0;
    if (rows > 10000 && firstPaintMs().count(10000))
        state.counters["ratio_to_10k"] = meanMs / firstPaintMs()[10000];
    if (rows == 1000000) {
        state.counters["ratio_goal"] = 2;
        state.counters["peak_rise_goal_MB"] = 60;
    }
}

// Sorting and the find dialog need every row: they are read when asked.
void BM_LoadAllPendingRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Fixture fixture(rows);
    if (!fixture.open) {
        state.SkipWithError("could not build data.sdb");
        return;
    }
    qint64 loaded = 0;
    for (auto _ : state) {
        Grid grid(fixture.dm());
        reloadPendingRows(QStringLiteral("1"));
        grid.rows.setSourceModel(fixture.dm().FQwork.model());
        grid.view.setModel(&grid.sorted);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        fetchAllRows(&grid.sorted); // as a click on a column title does
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        loaded = grid.sorted.rowCount();
        grid.view.setModel(nullptr);
        closePendingRows();
    }
    state.counters["rows_shown"] = double(loaded);
    if (loaded != rows)
        state.SkipWithError("not every row was loaded");
}

} // namespace

BENCHMARK(BM_OpenGridOnPendingRows)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllPendingRows)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
