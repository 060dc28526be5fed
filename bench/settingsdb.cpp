// The settings database as a whole: a backup of a 100 MB ov.sdb through SQLite's backup call against cp of
// the same file in the same run (goal: at least 0.5 times cp's speed), and the import of the previous
// generation's stand-in with 10,000 collection rules, the status label updated for every row (goal: 2,000
// rows per second or more).
#include "engine/data/dbcopy.h"
#include "engine/data/dbschema.h"
#include "engine/data/secretstore.h"
#include "engine/data/tdm.h"
#include "engine/platform/services.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "windows/admin/settingsdbtasks.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// The name and the argument array are static because QApplication keeps using them after its
// constructor returns. The platform is set before that constructor, which reads it, and replaces
// any value from the environment.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "settingsdb";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the databases of the last benchmark may outlive a static application object.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Fills the database, then times the backup call and cp one after the other in each round. The
// counters come from these two separate sums, not from the library's time, which covers both.
void BM_BackupOf100MB(benchmark::State &state)
{
    application();
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    QTemporaryDir out;
    {
        QSqlQuery fill(DM->FConnbase());
        fill.exec(QStringLiteral("create table filler (a blob)"));
        // One transaction for all 100 inserts, so SQLite commits once and not after every blob.
        DM->FConnbase().transaction();
        for (int i = 0; i < 100; ++i)
            fill.exec(QStringLiteral("insert into filler values (randomblob(1000000))"));
        DM->FConnbase().commit();
        // Moves the content of the write-ahead log into the main file. cp copies that file alone,
        // so without this step it could miss rows the backup includes, and the size read below
        // would be too small.
        fill.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    }
    const double megabytes = double(QFile(folder.baseDb()).size()) / 1e6;
    double backup = 0;
    double copy = 0;
    for (auto _ : state) {
        const QString target = out.filePath(QStringLiteral("backup.sdb"));
        const QString copyTarget = out.filePath(QStringLiteral("cp.sdb"));
        // Both write a new file: freeing the previous round's 100 MB is the file system's work, not theirs.
        state.PauseTiming();
        QFile::remove(target);
        QFile::remove(copyTarget);
        state.ResumeTiming();
        auto start = Clock::now();
        if (!BackupDatabaseTo(DM->FConnbase(), target)) {
            state.SkipWithError("the backup failed");
            return;
        }
        backup += seconds(Clock::now() - start);
        // Includes starting the cp process, as execute returns only when it has ended.
        start = Clock::now();
        QProcess::execute(QStringLiteral("cp"), {folder.baseDb(), copyTarget});
        copy += seconds(Clock::now() - start);
    }
    const double n = double(state.iterations());
    state.counters["database_MB"] = megabytes;
    state.counters["backup_MBps"] = megabytes * n / backup;
    state.counters["cp_MBps"] = megabytes * n / copy;
    // The speed ratio is the inverse of the time ratio: 0.2 s for the backup and 0.1 s for cp give
    // 0.5, just the goal.
    state.counters["speed_vs_cp"] = copy / backup;
}
BENCHMARK(BM_BackupOf100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LegacyImportOf10000Rules(benchmark::State &state)
{
    application();
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    QTemporaryDir elsewhere;
    SecretStore::setKeyFolder(elsewhere.filePath(QStringLiteral("keys")));
    QFile fixture(QStringLiteral(OV_FIXTURES_DIR "/ov2-standin.sql"));
    fixture.open(QIODevice::ReadOnly);
    QString script = QString::fromUtf8(fixture.readAll());
    // The recursion starts at 100 and adds its last row from 10098, so i runs from 100 to 10099:
    // exactly 10,000 rules.
    script +=
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 10099) "
                       "INSERT INTO rule_c SELECT i, '规则' || i, 3, 'http://site.test/list_' || i || "
                       "'.html', i % 3, 0 FROM n;");
    const QString standIn = elsewhere.filePath(QStringLiteral("ov2.sdb"));
    if (!withPrivateConnection(standIn, [&](QSqlDatabase &db) { return ExecSqlScript(db, script); })) {
        state.SkipWithError("no stand-in");
        return;
    }
    QLabel label;
    // The label is shown so that a change of its text leads to real painting. The idle hook set
    // below runs the event loop, which puts that painting inside the timed import whenever the
    // hook is called.
    label.show();
    ServicesGuard services;
    ::services().idle = [] { QCoreApplication::processEvents(); };
    int updates = 0;
    SettingsDbTasks tasks;
    // Captures the label and the counter by reference; both are declared before tasks and so
    // outlive it.
    tasks.status = [&](const QString &text) {
        label.setText(text);
        ++updates;
    };
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!tasks.importov2(standIn)) {
            state.SkipWithError("the import failed");
            return;
        }
        elapsed += seconds(Clock::now() - start);
    }
    // The 10,000 generated rules plus 23 further rows, 10,023 per import. At 5 s an import that is
    // about 2,005 rows per second, just over the goal.
    const double rows = 10000.0 + 3 + 5 + 3 + 1 + 11;
    state.counters["rows_per_s"] = rows * double(state.iterations()) / elapsed;
    // The counter runs on through all rounds, so it is divided to give the updates of one import.
    state.counters["status_updates"] = double(updates) / double(state.iterations());
    SecretStore::setKeyFolder(QString());
}
BENCHMARK(BM_LegacyImportOf10000Rules)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
