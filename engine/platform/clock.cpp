/*
 * Reads the wall and monotonic clocks, asking the services on each call so that a replaced clock
 * takes effect at once.
 */
#include "engine/platform/clock.h"

#include "engine/platform/services.h"

#include <QElapsedTimer>

QDateTime currentDateTime()
{
    if (const auto &now = services().wallClock)
        return now();
    return QDateTime::currentDateTime();
}

qint64 monotonicMsecs()
{
    if (const auto &now = services().monotonicClock)
        return now();
    // A timer just started holds the present moment, so its distance from the reference is the
    // current reading.
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

qint64 &ProgramStartTick()
{
    // Stays 0 until a caller assigns through the reference.
    static qint64 tick = 0;
    return tick;
}
