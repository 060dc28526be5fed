#pragma once

#include <QString>

#include <functional>

// The process-wide run state of the main program. Only the GUI thread touches it; long operations call
// WaitPumping or runIdle(), so the Stop button and the one-second timer run in the middle of them and act
// only through these flags.

extern bool StopRequested;       // the user or the program asked the running work to stop
extern bool Working;             // a run, an update check or a rule test is in progress
extern bool AutoMode;            // the work console runs plans automatically
extern bool RestartRequested;    // start the updater in restart mode after the event loop
extern QString RestartExtraArgs; // extra argument of that restart ("/auto" in automatic mode)
extern bool ConfigWindowOpen;    // a configuration window is open
extern bool NetBusy;             // a network operation is running
extern bool TimedOut;            // the watchdog gave up on the running operation
extern int IdleSeconds;          // seconds since the last transfer event
extern int NetAttempts;          // attempts of a network operation, copied from BaseSettings.trymax
extern int ReadTimeoutSeconds;   // copied from BaseSettings.readtimeout
extern QString CurrentPlanId;    // id of the plan in work
extern int NextArticleDelay;     // seconds before the next article in automatic mode
extern int FailedListFetches;    // list and collection pages that gave no content since the last Stop
extern int ProductVersion;       // product version number (base.productver)
extern QString DataFontName;     // font of all windows (INI [base] datafont)
extern int RestartAfterErrors;   // INI [base] accerr, 0 off
extern int RestartAfterHours;    // INI [base] reboot, 0 off
extern QString DialogResultText; // result of the input dialog

// Waits the given milliseconds while dispatching pending events, ending early on a stop request. With 0 it
// dispatches once and returns.
void WaitPumping(int milliseconds);

void WorkStateStart();
void WorkStateStop();

// When flag (callers pass StopRequested) is set: clears Working, resets the grid's busy cursor and returns
// true. Otherwise changes nothing and returns false.
bool TakeStopRequest(bool flag);

void BeginNetOp();
void EndNetOp();

// The work console's busy cursor of the pending-row grid. The console installs its handler; without one the
// calls do nothing.
using BusyCursorHandler = std::function<void(bool busy)>;
void setBusyCursorHandler(BusyCursorHandler handler);
