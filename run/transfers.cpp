/*
 * Gives up network transfers, either on request or when RunWatchdog finds them idle too long, and
 * returns freed memory.
 */
#include "run/transfers.h"

#include "engine/net/xclftp.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "run/upload.h"

#include <malloc.h>

#include <exception>

void AbortTransfers()
{
    // Each client on its own: one that cannot be aborted must not keep the others running.
    try {
        if (CurrentFtpDownloadClient && CurrentFtpDownloadClient->Connected())
            CurrentFtpDownloadClient->Abort();
    } catch (const std::exception &) {
    }
    try {
        AbortUploadTransfers();
    } catch (const std::exception &) {
    }
}

bool RunWatchdog(bool stepWorking)
{
    RunState &state = runState();
    // With a read time-out of 30 the watchdog first fires at 36 idle seconds.
    if (!stepWorking || !state.NetBusy || state.IdleSeconds <= state.ReadTimeoutSeconds + 5)
        return false;
    state.TimedOut = true;
    AbortHttp();
    AbortTransfers();
    // Starts the count afresh, so the next tick does not fire again at once.
    state.IdleSeconds = 0;
    return true;
}

void TrimWorkingSet()
{
    malloc_trim(0);
    runIdle();
}
