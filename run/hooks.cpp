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
