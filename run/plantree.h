#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class RunHost;

// One node of the main window's plan tree as the run pipeline sees it. The tree holds the plan groups and
// their plans in tree order: a group, then its plans.
struct PlanNode
{
    QString id;            // the plan's id; a group's is "0"
    QString name;          // the caption shown in the tree
    bool isPlan = false;   // a plan (the tree's second level), not a group
    bool checked = false;  // fully checked; a group with only some of its plans checked is not
    bool selected = false; // the tree's selected node
};

// The ids of the checked plans in tree order.
QStringList checkedPlanIds(const QList<PlanNode> &nodes);
// True when the id is not empty and the first node with that id is checked (chkplanselect).
bool isPlanChecked(const QList<PlanNode> &nodes, const QString &planId);

// The remembered selection as table base stores it (recplansel): ",3,7" for the checked plans 3 and 7,
// empty for none.
QString planSelectionText(const QStringList &checkedIds);
// The ids of a stored selection, empty parts dropped.
QStringList planSelectionIds(const QString &recplansel);

// Points the grid at the plan's pending rows; a red line naming the plan when they cannot be read.
void ShowPendingRowsOf(RunHost &host, const QString &planId, const QString &planName);

// What selecting a node of the plan tree does, by the user's click or by the run pipeline: a plan becomes
// the current plan and its pending rows are shown (not while a step runs, which keeps the rows it works
// on); a plan that is not checked may be looked at but does not stay the current plan. A group changes
// nothing.
void planNodeSelected(RunHost &host, const PlanNode &node);
