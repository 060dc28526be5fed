#include "run/hooks.h"

TranslateHook &translateHook()
{
    static TranslateHook hook;
    return hook;
}

RequestRestartHook &requestRestartHook()
{
    static RequestRestartHook hook;
    return hook;
}

bool restartArmedByHook()
{
    const RequestRestartHook &hook = requestRestartHook();
    return hook && hook();
}

CheckForUpdateHook &checkForUpdateHook()
{
    static CheckForUpdateHook hook;
    return hook;
}

bool checkForUpdateByHook(int mode, const QString &extraArgument, const QString &programWord)
{
    const CheckForUpdateHook &hook = checkForUpdateHook();
    return hook && hook(mode, extraArgument, programWord);
}
