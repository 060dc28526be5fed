#include "run/runcontrol.h"

#include "engine/platform/runstate.h"
#include "engine/platform/services.h"

RunControl &runControl()
{
    static RunControl idle;
    RunControl *installed = services().runControl;
    return installed ? *installed : idle;
}

RunControl::Step RunControl::tick()
{
    ++runState().IdleSeconds;
    return {};
}
