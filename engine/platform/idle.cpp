/*
 * Calls the installed idle callback; without one it does nothing.
 */
#include "engine/platform/idle.h"

#include "engine/platform/services.h"

void runIdle()
{
    if (const auto &callback = services().idle)
        callback();
}
