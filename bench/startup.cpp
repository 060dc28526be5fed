// Time from process start to the main window shown: OV3base from a fresh program folder with the built
// programs, against a Qt program that shows an empty window, in the same run. Both run on the offscreen
// platform. OV3base's start window stands for at least half a second, which its checks and the making of the
// main window should take no time beyond.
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

// The two programs in turn, A B A B, so that both see the same machine. Goal: OV3base's main window within 30
// ms of the empty window's time plus the start window's half second.
void BM_OV3baseAgainstEmptyWindow(benchmark::State &state)
{
    static const TestProgramFolder folder;
    static const bool copied = folder.isValid() && folder.copyProgram();
    if (!copied) {
        state.SkipWithError("cannot copy the program folder");
        return;
    }
    double emptySeconds = 0, ovSeconds = 0;
    for (auto _ : state) {
        const double empty = secondsUntil(QStringLiteral(OV_BENCH_HELPER_DIR "/emptywindow"), "shown");
        const double ov = secondsUntil(folder.file(QStringLiteral("OV3base")), "OV3base: running");
        if (empty < 0 || ov < 0) {
            state.SkipWithError("a program did not show its window");
            return;
        }
        emptySeconds += empty;
        ovSeconds += ov;
        state.SetIterationTime(ov);
    }
    const double runs = double(state.iterations());
    const double emptyMs = emptySeconds * 1e3 / runs;
    const double ovMs = ovSeconds * 1e3 / runs;
    state.counters["empty_window_ms"] = emptyMs;
    state.counters["OV3base_ms"] = ovMs;
    state.counters["over_empty_plus_500_ms"] = ovMs - emptyMs - 500;
    state.counters["goal_ms"] = 30;
}
} // namespace

BENCHMARK(BM_OV3baseAgainstEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
