#pragma once

#include <QString>

#include <functional>

// What the work console's buttons, grid and one-second timer call. The console only shows and forwards;
// the run control decides. A step of work (a list round, an article) is never run inside the timer's
// handler: tick() only decides and hands back the step, which the console queues on the event loop, so
// the timer keeps firing (idle counter, watchdog, status bar) while the step runs.
class RunControl
{
public:
    using Step = std::function<void()>;

    virtual ~RunControl() = default;

    virtual void listRoundByHand() {} // "采集目录"
    virtual void articleByHand() {}   // "采集文章"
    virtual void articleOfRow(const QString &rowId) {}
    virtual void startAuto() {} // "开始" and the tray's "自动运行"
    virtual void stopAuto() {}  // "停止"

    // The one-second tick: updates counters and decides; returns the step to run next, if any. Until a run
    // control is installed it only counts the idle seconds.
    virtual Step tick();

    // Validates a plan checked in the tree; warnings go to the work record. True when it may run.
    virtual bool checkPlan(const QString &planId) { return true; }

    // Closing the window: abort transfers now; release what running steps use once the event loop is over.
    virtual void abortTransfers() {}
    virtual void releaseAfterRun() {}
};

// The installed run control (the runControl service); one that does nothing until another is installed.
RunControl &runControl();
