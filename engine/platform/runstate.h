#pragma once

#include <QString>

// The process-wide run state of the main program. Only the GUI thread touches it; long operations call
// WaitPumping or runIdle(), so the Stop button and the one-second timer run in the middle of them and act
// only through these flags.
struct RunState
{
    bool StopRequested = false;    // the user or the program asked the running work to stop
    bool Working = false;          // a run, an update check or a rule test is in progress
    bool AutoMode = false;         // the work console runs plans automatically
    bool RestartRequested = false; // start the updater in restart mode after the event loop
    QString RestartExtraArgs;      // extra argument of that restart ("/auto" in automatic mode)
    bool ConfigWindowOpen = false; // a configuration window is open
    bool NetBusy = false;          // a network operation is running
    bool TimedOut = false;         // the watchdog gave up on the running operation
    int IdleSeconds = 0;           // seconds since the last transfer event
    int NetAttempts = 2;           // attempts of a network operation, copied from BaseSettings.trymax
    int ReadTimeoutSeconds = 60;   // copied from BaseSettings.readtimeout
    QString CurrentPlanId;         // id of the plan in work
    int NextArticleDelay = 0;      // seconds before the next article in automatic mode
    int FailedListFetches = 0;     // list and collection pages that gave no content since the last Stop
    int StopClicks = 0;            // clicks of Stop so far: a check that clears AutoMode for a while tells by
                                   // it whether the user stopped meanwhile
    int ProductVersion = 0;        // product version number (base.productver)
    // The automatic cycle: seconds counted since the last automatic step (only while nothing runs), whether
    // the current plan's turn is over (no pending row left, or its article number reached), and the ticks
    // since timed plans were last checked.
    int AutoWaitSeconds = 0;
    bool WaitingForNextPlan = false;
    int TimedPlanTicks = 0;
};

// The one run state of the process. Tests start from a clean one with `runState() = {}`.
RunState &runState();

// Options the work console reads from Orvinta.ini [base] when it starts.
struct IniOptions
{
    QString DataFontName;       // font of all windows (datafont)
    int RestartAfterErrors = 0; // accerr, 0 off
    int RestartAfterHours = 0;  // reboot, 0 off
};

IniOptions &iniOptions();

// Waits the given milliseconds while dispatching pending events, ending early on a stop request. With 0 it
// dispatches once and returns.
void WaitPumping(int milliseconds);

void WorkStateStart();
void WorkStateStop();

// When a stop was requested: clears Working, resets the grid's busy cursor and returns true. Otherwise
// changes nothing and returns false. Loops call it after every step and return at once on true.
bool TakeStopRequest();

void BeginNetOp();
void EndNetOp();

// The pending-row grid's busy cursor, through the installed service; nothing without one.
void SetBusyCursor(bool busy);
