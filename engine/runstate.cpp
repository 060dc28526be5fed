/*
 * Holds the run flags as plain globals and switches them between states. WorkStateStart opens a
 * run and WorkStateStop ends it; in between, WaitPumping dispatches events until the time is up or
 * StopRequested turns true. Both ways of ending a run also reset the busy cursor through the
 * installed handler.
 */
#include "engine/runstate.h"

#include "engine/idle.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

bool StopRequested = false;
bool Working = false;
bool AutoMode = false;
bool RestartRequested = false;
QString RestartExtraArgs;
bool ConfigWindowOpen = false;
bool NetBusy = false;
bool TimedOut = false;
int IdleSeconds = 0;
int NetAttempts = 2;
int ReadTimeoutSeconds = 60;
QString CurrentPlanId;
int NextArticleDelay = 0;
int FailedListFetches = 0;
int ProductVersion = 0;
QString DataFontName;
int RestartAfterErrors = 0;
int RestartAfterHours = 0;
QString DialogResultText;

namespace {
BusyCursorHandler &busyCursorHandler()
{
    static BusyCursorHandler handler;
    return handler;
}

void resetBusyCursor()
{
    if (const BusyCursorHandler &handler = busyCursorHandler())
        handler(false);
}
} // namespace

void setBusyCursorHandler(BusyCursorHandler handler)
{
    busyCursorHandler() = std::move(handler);
}

void WaitPumping(int milliseconds)
{
    if (milliseconds <= 0) {
        runIdle();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The flag is tested before each round, so with a stop already pending a positive wait returns
    // without dispatching, while a wait of 0 still dispatches once.
    while (clock.elapsed() < milliseconds && !StopRequested) {
        runIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WorkStateStart()
{
    StopRequested = false;
    Working = true;
}

void WorkStateStop()
{
    StopRequested = true;
    Working = false;
    resetBusyCursor();
}

bool TakeStopRequest(bool flag)
{
    if (!flag)
        return false;
    // StopRequested stays set here; WorkStateStart is what clears it.
    Working = false;
    resetBusyCursor();
    return true;
}

void BeginNetOp()
{
    IdleSeconds = 0;
    NetBusy = true;
    TimedOut = false;
}

void EndNetOp()
{
    IdleSeconds = 0;
    NetBusy = false;
    TimedOut = false;
}
