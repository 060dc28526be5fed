#pragma once

#include <QList>

#include <functional>

// The updater's network state, shared by its download client and its window: the requests in progress
// (so that closing the window can abort them), the idle count of the one-second timer and the two flags
// that end a running request.
namespace ovrs {

class TIcsHttp;

struct NetState
{
    // The client objects of the requests in progress, oldest first.
    QList<TIcsHttp *> HttpClients{};
    // Seconds since the last network event, counted by NetTimerTick.
    int NetIdleSeconds = 0;
    // Set by NetTimerTick when NetIdleSeconds reaches the limit; every transfer event then aborts.
    bool NetTimedOut = false;
    // Set when the update window closes: no new request starts and every transfer event aborts.
    bool UpdateCancelled = false;

    // Seconds without a network event after which a request is given up: the client's own time-out and
    // the idle count of the timer.
    int idleLimitSeconds = 120;
    // The progress bar of the window (0 to 100) and where it is shown.
    int progress = 0;
    std::function<void(int position)> progressChanged{};
};

NetState &netState();

// Both reset the idle count and clear NetTimedOut; called before and after every request.
void BeginNetWait();
void EndNetWait();

// The window's one-second step: while NetTimedOut is clear NetIdleSeconds grows by one; at the limit
// NetTimedOut is set and the count starts again.
void NetTimerTick();

// Moves the progress bar: to a position (clamped to 0..100), or on by one step.
void SetNetProgress(int position);
void StepNetProgress();

// Aborts every request in progress, newest first.
void AbortAllHttp();

} // namespace ovrs
