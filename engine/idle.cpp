/*
 * Keeps one process-wide callback that runIdle calls; with none set, runIdle does nothing.
 */
#include "engine/idle.h"

namespace {
IdleCallback &idleCallback()
{
    static IdleCallback callback;
    return callback;
}
} // namespace

void setIdleCallback(IdleCallback callback)
{
    idleCallback() = std::move(callback);
}

void runIdle()
{
    if (const IdleCallback &callback = idleCallback())
        callback();
}
