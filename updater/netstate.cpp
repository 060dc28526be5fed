/*
 * Keeps the updater's one shared network state and the steps on it: waits reset the idle count,
 * timer ticks raise the time-out flag, and aborting walks the registered requests.
 */
#include "updater/netstate.h"

#include "updater/httpclient.h"

namespace ovrs {

NetState &netState()
{
    static NetState state;
    return state;
}

void BeginNetWait()
{
    netState().NetIdleSeconds = 0;
    netState().NetTimedOut = false;
}

void EndNetWait()
{
    BeginNetWait();
}

void NetTimerTick()
{
    NetState &state = netState();
    if (state.NetTimedOut)
        return;
    // With a limit of 120 the 120th tick sets the flag; later ticks return early until
    // BeginNetWait clears it.
    if (++state.NetIdleSeconds >= state.idleLimitSeconds) {
        state.NetTimedOut = true;
        state.NetIdleSeconds = 0;
    }
}

void SetNetProgress(int position)
{
    NetState &state = netState();
    state.progress = qBound(0, position, 100);
    if (state.progressChanged)
        state.progressChanged(state.progress);
}

void StepNetProgress()
{
    // Wraps round: 99 goes to 100, and 100 to 0.
    SetNetProgress(netState().progress >= 100 ? 0 : netState().progress + 1);
}

void AbortAllHttp()
{
    // A copy: an aborted request may end and unregister itself while the list is walked.
    const QList<TIcsHttp *> clients = netState().HttpClients;
    for (auto it = clients.crbegin(); it != clients.crend(); ++it)
        (*it)->abort();
}

} // namespace ovrs
