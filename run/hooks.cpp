#include "run/hooks.h"

TranslateHook &translateHook()
{
    static TranslateHook hook;
    return hook;
}

SegmentWordsHook &segmentWordsHook()
{
    static SegmentWordsHook hook;
    return hook;
}
