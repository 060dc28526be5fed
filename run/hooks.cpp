#include "run/hooks.h"

TranslateHook &translateHook()
{
    static TranslateHook hook;
    return hook;
}

CheckForUpdateHook &checkForUpdateHook()
{
    static CheckForUpdateHook hook;
    return hook;
}

RequestRestartHook &requestRestartHook()
{
    static RequestRestartHook hook;
    return hook;
}
