/*
 * Gives callers one current RunControl through a pointer it does not own: install null before
 * destroying the object, and the idle one returns.
 */
#include "console/runcontrol.h"

#include "engine/runstate.h"

namespace {
RunControl &idleControl()
{
    static RunControl idle;
    return idle;
}
RunControl *&installed()
{
    static RunControl *current = &idleControl();
    return current;
}
} // namespace

RunControl &runControl()
{
    return *installed();
}

void setRunControl(RunControl *control)
{
    installed() = control ? control : &idleControl();
}

RunControl::Step RunControl::tick()
{
    ++IdleSeconds;
    return {};
}
