#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// The refusal of everything that would start a step or change what a step uses while one is pending or
// running: "正在工作，请停止后使用本项操作！".
extern const QString WorkingMessage;

// What the work console's buttons, grid and one-second timer call. The console only shows and forwards;
// the run control decides.
//
// A step of work (a list round, an article) pumps events while it runs, and the handlers of the buttons,
// the grid and the timer run inside that pumping. The Parts' Working flag cannot keep them apart: it is
// cleared before a step has ended (a stop, an error, the end of an update check) and events are pumped
// again afterwards, so a second step could start inside the first and take the same pending row. The run
// control therefore keeps its own mark, "a step is pending or running", from the moment a step is queued
// or started until it has returned:
// - the timer's tick queues nothing while it is set;
// - every way of starting a step by hand (the manual buttons, a double click on a row) and the
//   configuration menus refuse with WorkingMessage while it is set (runByHand, isBusy);
// - Start and the tray's "自动运行" only switch automatic mode and start no step themselves while it is set
//   (runMarked refuses silently);
// - a queued step checks its conditions again when it starts, as the timer decided it a moment earlier.
// A step is never run inside the timer's handler: tick() only decides and hands back the step, which is
// queued on the event loop, so the timer keeps firing (idle counter, watchdog, status bar) while it runs.
class RunControl
{
public:
    using Step = std::function<void()>;

    RunControl();
    virtual ~RunControl();
    RunControl(const RunControl &) = delete;
    RunControl &operator=(const RunControl &) = delete;

    // ---- what the pipeline's run control does; the console reaches these through the entry points below
    virtual void listRoundByHand() {} // "采集目录"
    virtual void articleByHand() {}   // "采集文章"
    virtual void articleOfRow(const QString &rowId) {}
    virtual void startAuto() {} // "开始" and the tray's "自动运行"
    virtual void stopAuto();    // "停止": at least leaves automatic mode
    // The Stop button: counted (StopClicks), then stopAuto().
    void stopByHand();

    // The decisions of the one-second tick (the watchdog, the timed plans, the automatic cycle); returns the
    // step to run next, if any. timerTick() calls it every second, also while a step is pending or running
    // (the watchdog goes on), but a step it returns then is dropped: decide nothing that changes state
    // while stepPendingOrRunning(). Until a run control is installed it decides nothing.
    virtual Step tick() { return {}; }

    // Validates a plan checked in the tree; warnings go to the work record. True when it may run.
    virtual bool checkPlan(const QString &planId) { return true; }

    // Closing the window: abort transfers now; release what running steps use once the event loop is over
    // (the console hands releaseAfterRun to the run host's releaseAfterEventLoop).
    virtual void abortTransfers() {}
    virtual void releaseAfterRun() {}

    // ---- the "step pending or running" mark and the entry points that keep it
    bool stepPendingOrRunning() const { return m_stepMarked; }
    // True when no step may start: Working is set or a step is pending or running.
    bool isBusy() const;
    // Runs the step now under the mark; false, and nothing run, while busy.
    bool runMarked(const Step &step);
    // The same for a step the user started by hand: refused with WorkingMessage while busy.
    bool runByHand(const Step &step);
    // The one-second timer: the idle seconds shown and counted, tick(), the step it decided queued on the
    // event loop under the mark (unless one is pending or running), then the run buttons (not while a
    // configuration window is open). An exception is reported as "错误：" + message in red and never stops
    // the timer. True when a step was queued.
    bool timerTick();

private:
    void queueStep(const Step &step);

    bool m_stepMarked = false;
    // Queued steps run in this object's context: a run control that goes takes its queued steps with it.
    std::unique_ptr<QObject> m_queueContext;
};

// The installed run control (the runControl service); one that does nothing until another is installed.
RunControl &runControl();
