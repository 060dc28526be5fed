/*
 * Holds the process-wide run flags through which long operations and the handlers dispatched
 * inside them communicate. WorkStateStart clears the stop flag, WaitPumping and TakeStopRequest
 * watch it, and WorkStateStop raises it.
 */
#include "engine/platform/runstate.h"

#include "engine/platform/idle.h"
#include "engine/platform/services.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

RunState &runState()
{
    static RunState state;
    return state;
}

IniOptions &iniOptions()
{
    static IniOptions options;
    return options;
}

void SetBusyCursor(bool busy)
{
    if (services().busyCursor)
        services().busyCursor(busy);
}

void WaitPumping(int milliseconds)
{
    if (milliseconds <= 0) {
        runIdle();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The flag is checked again after each runIdle, because a handler run there may set it. A stop
    // already pending ends the wait without dispatching anything.
    while (clock.elapsed() < milliseconds && !runState().StopRequested) {
        runIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WorkStateStart()
{
    runState().StopRequested = false;
    runState().Working = true;
}

void WorkStateStop()
{
    runState().StopRequested = true;
    runState().Working = false;
    SetBusyCursor(false);
}

// StopRequested stays set, so outer loops see the same stop as the call unwinds.
bool TakeStopRequest()
{
    if (!runState().StopRequested)
        return false;
    runState().Working = false;
    SetBusyCursor(false);
    return true;
}

void BeginNetOp()
{
    RunState &state = runState();
    state.IdleSeconds = 0;
    state.NetBusy = true;
    state.TimedOut = false;
}

// Clears TimedOut as well, so a caller that needs it must read it first.
void EndNetOp()
{
    RunState &state = runState();
    state.IdleSeconds = 0;
    state.NetBusy = false;
    state.TimedOut = false;
}
