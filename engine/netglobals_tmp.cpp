/*
 * Defines the state shared by network operations and the calls that bracket one. BeginNetOp and
 * EndNetOp both reset the idle count and timeout flag, and differ only in NetBusy.
 */
#include "engine/idle.h"
#include "engine/netglobals.h"

#include <QElapsedTimer>
#include <thread>

bool StopRequested = false;
bool TimedOut = false;
bool NetBusy = false;
int IdleSeconds = 0;
int NetAttempts = 3;
int ReadTimeoutSeconds = 60;
NetBaseSettingsStandIn BaseSettings;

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
bool TakeStopRequest(bool flag)
{
    return flag;
}
void WaitPumping(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The idle routine runs at least once, even for a zero wait or when a stop is already
    // requested.
    do {
        runIdle();
        if (milliseconds == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (timer.elapsed() < milliseconds && !StopRequested);
}
