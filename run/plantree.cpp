/*
 * Reads the checked plans out of the tree's nodes, converts their ids to and from the stored comma
 * text, and handles the selection of a node. planNodeSelected works on the shared run state: it
 * sets CurrentPlanId, has the host load the plan's rows and repaints the tree last, when the id is
 * final.
 */
#include "run/plantree.h"

#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/runhost.h"

#include <algorithm>

QStringList checkedPlanIds(const QList<PlanNode> &nodes)
{
    QStringList ids;
    for (const PlanNode &node : nodes)
        if (node.isPlan && node.checked)
            ids.append(node.id);
    return ids;
}

bool isPlanChecked(const QList<PlanNode> &nodes, const QString &planId)
{
    if (planId.isEmpty())
        return false;
    const auto first =
        std::find_if(nodes.begin(), nodes.end(), [&](const PlanNode &node) { return node.id == planId; });
    return first != nodes.end() && first->checked;
}

QString planSelectionText(const QStringList &checkedIds)
{
    // Each id gets a comma in front, so the text starts with one; planSelectionIds drops the empty
    // part this leaves.
    QString text;
    for (const QString &id : checkedIds)
        text += u',' + id;
    return text;
}

QStringList planSelectionIds(const QString &recplansel)
{
    return recplansel.split(u',', Qt::SkipEmptyParts);
}

void ShowPendingRowsOf(RunHost &host, const QString &planId, const QString &planName)
{
    if (!host.reloadPendingRows(planId))
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法读取方案的待处理文章：") + planName,
                   LogColour::Red);
}

void planNodeSelected(RunHost &host, const PlanNode &node)
{
    if (!node.isPlan)
        return;
    runState().CurrentPlanId = node.id;
    if (!runState().Working)
        ShowPendingRowsOf(host, node.id, node.name);
    // Cleared after the rows were requested, and also while a step runs.
    if (!node.checked)
        runState().CurrentPlanId.clear();
    host.repaintPlanTree();
}
