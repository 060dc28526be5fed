#pragma once

#include <QDateTime>
#include <QString>

// Timed plans: a plan with istime runs inside the time window of its autotime ("08:00;09:00;,2,3,4,5,6,":
// start, end, and the days numbered 1 Sunday to 7 Saturday). The scheduler checks them every 10 seconds.

// Whether now lies inside the window: from the start time up to (not including) the end time on one of the
// days. Times are "hh:nn" or "h:nn"; a window that does not read, or whose end is before its start, never
// holds.
bool InsideTimedWindow(const QString &autotime, const QDateTime &now);

// Checks every timed plan (BaseSettings.allautoplan) against the wall clock. A plan that has entered its
// window is checked in the tree and automatic mode starts; one that has left it is unchecked, and when it
// was the current plan and mayChoosePlan (no step pending or running), the next plan is chosen. A plan that
// cannot be loaded, or fails in any other way, is skipped.
void CheckTimedPlans(bool mayChoosePlan);
