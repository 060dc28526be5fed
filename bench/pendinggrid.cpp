// Opening the pending-row grid on 100,000 rows of one plan: time from the query to the grid's first paint.
#include "console/pendingrows.h"
#include "engine/data/dbschema.h"
#include "engine/data/tdm.h"
#include "support/programfolder.h"

#include "bench/windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QSqlQuery>
#include <QTableView>

namespace {

// Notes when its viewport has painted once.
class PaintWatcher : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

bool fillRows(const QString &dataDb, int rows)
{
    return withPrivateConnection(dataDb, [&](QSqlDatabase &db) {
        bool ok = db.transaction();
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("insert into list(planid,title,link,actionflag,postflag,chkflag,errflag) "
                           "values(1,:title,:link,0,0,0,0)"));
        for (int i = 0; ok && i < rows; ++i) {
            insert.bindValue(QStringLiteral(":title"), QStringLiteral("标题 %1 人工智能与未来").arg(i));
            insert.bindValue(QStringLiteral(":link"), QStringLiteral("https://news.example/%1.html").arg(i));
            ok = insert.exec();
        }
        return ok && db.commit();
    });
}

void BM_OpenGridOnPendingRows(benchmark::State &state)
{
    const TestProgramFolder folder;
    if (!folder.isValid() || !fillRows(folder.dataDb(), int(state.range(0)))) {
        state.SkipWithError("could not build data.sdb");
        return;
    }
    TDM dm;
    if (!dm.ConnectDataDb()) {
        state.SkipWithError("could not open data.sdb");
        return;
    }
    for (auto _ : state) {
        QTableView grid;
        grid.resize(900, 400);
        grid.show();
        QCoreApplication::processEvents();
        PaintWatcher watcher;
        grid.viewport()->installEventFilter(&watcher);
        PendingRowsModel model([&] { return dm.FconnData(); });

        QElapsedTimer clock;
        clock.start();
        reloadPendingRows(QStringLiteral("1"));
        model.setSourceModel(dm.FQwork.model());
        grid.setModel(&model);
        while (!watcher.painted)
            QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        grid.setModel(nullptr);
    }
}

} // namespace

BENCHMARK(BM_OpenGridOnPendingRows)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
