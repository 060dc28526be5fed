#pragma once

#include "run/plantree.h"

#include <QList>
#include <QString>

// Which plan works next, taken from the checked plans of the plan tree in turn, and whether a plan may run
// at all.

// The tree's answer to "which plan after this one": a checked plan that is also the selected node is taken
// at once (the user pointed at it); otherwise the checked plan after the current one in tree order, the
// first after the last. A current plan that was unchecked meanwhile is followed by the checked plan that
// came after it. Empty when no plan is checked.
struct PlanChoice
{
    QString planId;
    QString planName;
    bool tookSelected = false; // the selected node was taken: the selection moves off it
};
PlanChoice ChooseNextPlan(const QList<PlanNode> &nodes, const QString &currentPlanId);

// Chooses the current plan (CurrentPlanId) by ChooseNextPlan and shows it in red in the tree. Without a
// checked plan automatic mode ends: a stop is requested, the current plan cleared, the titles back to the
// program's own. Unless a stop is requested, the grid then shows the new plan's pending rows.
void workcurplan();

// True when the plan and its three rules load and pass their checks. The first failing check is reported:
// msgmode 0 in a message box, otherwise in the work record as a purple warning.
bool chkplan(const QString &planId, int msgmode);
