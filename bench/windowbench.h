#pragma once

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

// Notes when the widget it watches (a window, a view's viewport) has painted once.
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
