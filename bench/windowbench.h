#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark that needs windows: a QApplication (offscreen unless a platform is set), then
// the registered benchmarks.
inline int runWindowBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
