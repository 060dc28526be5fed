/*
 * Restarts an unattended run once a failure count or a running time is exceeded, by closing the
 * main window.
 */
#include "run/restart.h"

#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "run/hooks.h"
#include "run/runhost.h"

namespace {
constexpr qint64 MsecsPerHour = 3600000;
}

bool AutomaticRestartDue()
{
    const IniOptions &limits = iniOptions();
    if (limits.RestartAfterErrors >= 1 && runState().FailedListFetches >= limits.RestartAfterErrors)
        return true;
    return limits.RestartAfterHours > 0 &&
           monotonicMsecs() - ProgramStartTick() > qint64(limits.RestartAfterHours) * MsecsPerHour;
}

bool RestartIfDue()
{
    // The hook is asked last, so it arms a restart only when automatic mode is on and a limit is
    // reached.
    if (!runState().AutoMode || !AutomaticRestartDue() || !restartArmedByHook())
        return false;
    runHost().closeMainWindow();
    return true;
}
