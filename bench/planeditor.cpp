// The plan editor opened on 500 plans in 20 groups, with 500 collection, 500 intermediate and 500 publishing
// rules in 20 groups each for its three pickers: from the window's creation to its first paint (the plan
// tree, the three picker lists and the remembered plan shown), as the menu item opens it.
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "support/programfolder.h"
#include "windows/plan/frm_plan.h"

#include "bench/windowbench.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr int Items = 500;
// Must divide Items evenly: 500 / 20 gives 25 rows a group, and a remainder would be dropped,
// leaving fewer than Items rows in each table.
constexpr int Groups = 20;

// Fills all four tables in one transaction. The first failed statement clears ok, which skips
// every later insert and the commit, so the result is false.
bool fill(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    QSqlQuery group(db);
    QSqlQuery row(db);
    bool ok = group.prepare(QStringLiteral("insert into glist(g_name,g_type) values(:name,:type)"));
    const struct
    {
        const char *type;
        const char *table;
        const char *word;
    } kinds[] = {{"plan", "plan", "方案"},
                 {"cj", "rule_c", "采集"},
                 {"key", "rule_key", "中间"},
                 {"post", "rule_post", "发布"}};
    for (const auto &kind : kinds) {
        // Every plan runs the first rule of each kind.
        const QString columns =
            qstrcmp(kind.type, "plan") == 0 ? QStringLiteral(",rulecj,rulemg,rulepost") : QString();
        // Plans are inserted before any rule exists, so the 1s point at rows that later passes
        // add, counting on new tables that number from 1.
        const QString values = columns.isEmpty() ? QString() : QStringLiteral(",1,1,1");
        ok = ok && row.prepare(QStringLiteral("insert into %1(name,g_id%2) values(:name,:gid%3)")
                                   .arg(QLatin1String(kind.table), columns, values));
        for (int g = 0; ok && g < Groups; ++g) {
            group.bindValue(QStringLiteral(":name"),
                            QStringLiteral("%1组%2").arg(QString::fromUtf8(kind.word)).arg(g));
            group.bindValue(QStringLiteral(":type"), QString::fromLatin1(kind.type));
            ok = group.exec();
            // Read before the rows go in: SQLite keeps one last id per connection, and the next
            // insert would replace it.
            const QVariant gid = group.lastInsertId();
            for (int i = 0; ok && i < Items / Groups; ++i) {
                row.bindValue(QStringLiteral(":name"),
                              QStringLiteral("%1%2-%3").arg(QString::fromUtf8(kind.word)).arg(g).arg(i));
                row.bindValue(QStringLiteral(":gid"), gid);
                ok = row.exec();
            }
        }
    }
    return ok && db.commit();
}

void BM_OpenPlanEditor(benchmark::State &state)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    if (!folder.isValid() || !fill(DM->FConnbase())) {
        state.SkipWithError("could not prepare the folder");
        return;
    }
    // Plan 250 is the last of group 9, which holds ids 226 to 250. The check after the paint
    // relies on this numbering.
    BaseSettings.recplan = Items / 2;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Built anew inside the timed span, so each iteration pays for construction and loading as
        // well as painting.
        auto window = std::make_unique<TFrm_plan>();
        if (!window->openRules()) {
            state.SkipWithError("the editor did not open");
            break;
        }
        PaintWatcher watcher;
        // Installed before show(), so that the first paint cannot pass unseen and leave the loop
        // below waiting.
        window->installEventFilter(&watcher);
        window->show();
        while (!watcher.painted)
            QCoreApplication::processEvents();
        // The clock is read here, so the check, the closing and the window's destruction stay out
        // of the result.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window->removeEventFilter(&watcher);
        if (window->shownId().toInt() != Items / 2) {
            state.SkipWithError("the remembered plan is not shown");
            break;
        }
        window->reject();
    }
}

} // namespace

// With a fixed count the library need not call the function repeatedly to find one, which would
// refill the tables each time.
BENCHMARK(BM_OpenPlanEditor)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
