#pragma once

#include <QDateTime>
#include <QtGlobal>

// The two clocks of the program, behind the services so that scheduler tests set the day and the hour:
// the wall clock decides daily quotas and timed plans, the monotonic clock measures how long the program
// has run (the restart after a number of hours).
QDateTime currentDateTime();
// Milliseconds of a monotonic clock with a fixed but unspecified reference.
qint64 monotonicMsecs();

// When the main window was created, on the monotonic clock: the restart after a number of hours counts
// from it.
qint64 &ProgramStartTick();
