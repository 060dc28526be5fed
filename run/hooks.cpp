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

SegmentWordsHook &segmentWordsHook()
{
    static SegmentWordsHook hook;
    return hook;
}

RewriteHook &rewriteHook()
{
    static RewriteHook hook;
    return hook;
}

PinyinHook &pinyinHook()
{
    static PinyinHook hook;
    return hook;
}

bool restartArmedByHook()
{
    const RequestRestartHook &hook = requestRestartHook();
    return hook && hook();
}

bool checkForUpdateByHook(int mode, const QString &extraArgument, const QString &programWord)
{
    const CheckForUpdateHook &hook = checkForUpdateHook();
    return hook && hook(mode, extraArgument, programWord);
}
