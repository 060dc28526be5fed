// Time from process start to the main window shown: OV3base from a fresh program folder with the built
// programs, against a Qt program that shows an empty window. Both run on the offscreen platform.
#include "support/programfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <signal.h>

namespace {
// Starts the program, waits for the marker on its standard error and returns the seconds that took; the
// program is then ended with SIGTERM.
double secondsUntil(const QString &program, const QByteArray &marker)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray err;
    while (!err.contains(marker) && process.waitForReadyRead(30000))
        err += process.readAllStandardError();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    process.waitForFinished();
    return err.contains(marker) ? seconds : -1;
}

void measure(benchmark::State &state, const QString &program, const QByteArray &marker)
{
    for (auto _ : state) {
        const double seconds = secondsUntil(program, marker);
        if (seconds < 0) {
            state.SkipWithError("the program did not show its window");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_EmptyQtWindow(benchmark::State &state)
{
    measure(state, QStringLiteral(OV_BENCH_HELPER_DIR "/emptywindow"), "shown");
}

void BM_OV3baseMainWindow(benchmark::State &state)
{
    static const TestProgramFolder folder;
    static const bool copied = folder.isValid() && folder.copyProgram();
    if (!copied) {
        state.SkipWithError("cannot copy the program folder");
        return;
    }
    measure(state, folder.file(QStringLiteral("OV3base")), "OV3base: running");
}
} // namespace

BENCHMARK(BM_EmptyQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OV3baseMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
