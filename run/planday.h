#pragma once

#include <QDateTime>
#include <QString>

// The daily run quota of a plan (its dayaction: how many times a day its turn may start, 0 for no limit),
// counted in section [planday] of Orvinta.ini so that it survives restarts: "plan" + id holds the runs left
// today, "plantime" + id when that count was last changed. Days are calendar days of the wall clock.

// What the stored count says for a plan with quota dayaction at now. runsLeft is the stored count (-1 when
// there is none or it does not read as a number), lastChange when it was changed (invalid when missing or
// unreadable).
struct PlanDayDecision
{
    bool mayRun = false;
    bool write = false; // the count and its time are to be written
    int runsLeft = 0;   // the count to write
};
PlanDayDecision DecidePlanDay(int dayaction, int runsLeft, const QDateTime &lastChange, const QDateTime &now,
                              bool checkOnly);

// May the plan's turn start now under its quota? With checkOnly false a run is taken from the quota. False
// for an empty plan id.
bool plandayaction(const QString &planId, bool checkOnly);
