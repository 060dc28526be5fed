#include "run/hooks.h"

TranslateHook &translateHook()
{
    static TranslateHook hook;
    return hook;
}
