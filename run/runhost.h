#pragma once

#include "run/plantree.h"

#include <QList>
#include <QString>

#include <functional>

// The tray icon's texts: its hint and the balloon's title and text.
struct TrayTexts
{
    QString hint;
    QString balloonTitle;
    QString balloonText;
    bool showBalloon = false; // show the balloon with these texts now
};

// Which run controls can be used: the automatic start "开始" (with the tray's "自动运行" unchecked), "停止",
// and the two manual buttons "采集目录" and "采集文章".
struct RunButtons
{
    bool start = true;
    bool stop = false;
    bool manual = true;
    bool autoRunChecked = false; // the tray's "自动运行" check mark
};

// The buttons as the one-second timer leaves them: in automatic mode only Stop; otherwise Start and the
// manual buttons, and Stop while a step is working.
RunButtons runButtonsFor(bool autoMode, bool working);

// The main window as the run pipeline sees it. The pipeline (run control, list round, article run,
// scheduler) reaches the window only through this interface, so it builds, runs and is tested without
// widgets: the program's main window implements it, tests and benchmarks use a plain fake. Every call is
// made on the GUI thread.
class RunHost
{
public:
    virtual ~RunHost() = default;

    // ---- the plan tree ----
    // Every node of the plan tree in tree order, groups included.
    virtual QList<PlanNode> planNodes() const = 0;
    // Makes the node of the plan the selected one, and what selecting it does follows (planNodeSelected);
    // an empty id selects the first node of the tree, so the selection no longer points at a plan.
    virtual void selectPlan(const QString &planId) = 0;
    // Checks or unchecks the first node of the plan (planselect) without validating the plan; its group's
    // check box follows. No such node: nothing happens.
    virtual void setPlanChecked(const QString &planId, bool checked) = 0;
    // Draws the node of the current plan (CurrentPlanId) in red and every other node as usual.
    virtual void repaintPlanTree() = 0;

    // ---- titles and tray ----
    // The application's title (the text of the minimised window) and the main window's caption.
    virtual void setTitles(const QString &applicationTitle, const QString &windowCaption) = 0;
    virtual void setTrayTexts(const TrayTexts &texts) = 0;

    // ---- control panel ----
    // The idle seconds shown under the plan tree ("等待时间:").
    virtual void showIdleSeconds(int seconds) = 0;
    virtual void enableRunButtons(const RunButtons &buttons) = 0;
    // "暂停定时": timed plans are neither started nor stopped while it is checked.
    virtual bool timedPlansPaused() const = 0;
    // A configuration window is open: the scheduler stands still and the buttons keep their state.
    virtual bool configWindowOpen() const = 0;

    // ---- pending rows ----
    // Points the pending-row query at the plan's unprocessed rows and reads them; false when they could
    // not be read.
    virtual bool reloadPendingRows(const QString &planId) = 0;
    // Reads the pending-row query again as it is (after a step changed rows); false when it could not.
    virtual bool refreshPendingRows() = 0;
    // While a step runs the grid takes no edit: a change of a row's check box would join the step's
    // transaction and be lost with it.
    virtual void setGridReadOnly(bool readOnly) = 0;

    // ---- status and closing ----
    // Progress bar to 0 and the status text emptied.
    virtual void clearProgress() = 0;
    // Closes the main window as its close box does (stop requested, selection and placement saved). The
    // program ends once the step that asked has returned.
    virtual void closeMainWindow() = 0;
    // Frees what a running step may still use (the kept upload clients, the rewriter thread) only after
    // the event loop has returned: the main window may close from inside a step's event pumping, and the
    // step still runs on. Released in the reverse order of handing in.
    virtual void releaseAfterEventLoop(std::function<void()> release) = 0;
};

// The installed run host (the runHost member of the services); without one a host with no window: no
// plan nodes, nothing shown, every reload succeeds and a release runs at once (nothing can close under a
// running step when there is no window).
RunHost &runHost();

// Keeps the pending-row grid read-only while it lives: a step's rows are written inside its transaction,
// which a grid edit would join and lose with a rollback. Holds nest (a list round inside a step of the run
// control); the grid takes edits again when the outermost one goes.
class GridReadOnlyHold
{
public:
    GridReadOnlyHold();
    ~GridReadOnlyHold() { release(); }
    GridReadOnlyHold(const GridReadOnlyHold &) = delete;
    GridReadOnlyHold &operator=(const GridReadOnlyHold &) = delete;

    // Lets go before the end of the scope; a second call does nothing.
    void release();

private:
    bool m_held = true;
};
