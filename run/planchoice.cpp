/*
 * Picks the plan whose turn is next and checks a plan's rules before use. The choice itself is a
 * pure function over the plan nodes; workcurplan applies it to the shared run state, from which
 * the run's steps take the current plan, and to the host's window. The check loads the plan and
 * then the rules it refers to, stopping at the first problem.
 */
#include "run/planchoice.h"

#include "engine/data/loaders.h"
#include "engine/net/xclftp.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/runhost.h"
#include "run/runtitles.h"

#include <exception>

PlanChoice ChooseNextPlan(const QList<PlanNode> &nodes, const QString &currentPlanId)
{
    QList<const PlanNode *> candidates;
    // How many checked plans stand before the current plan when that one is unchecked, which is
    // also the index of the checked plan that follows it.
    qsizetype uncheckedCurrentAt = -1;
    for (const PlanNode &node : nodes) {
        if (!node.isPlan)
            continue;
        // A plan that is both checked and selected wins at once, ahead of the rotation and even
        // when it is already current.
        if (node.checked && node.selected)
            return {.planId = node.id.trimmed(), .planName = node.name, .tookSelected = true};
        if (node.checked)
            candidates.append(&node);
        else if (uncheckedCurrentAt < 0 && !currentPlanId.isEmpty() && node.id == currentPlanId)
            uncheckedCurrentAt = candidates.size();
    }
    if (candidates.isEmpty())
        return {};
    const PlanNode *chosen = candidates.first();
    qsizetype current = -1;
    for (qsizetype i = 0; i < candidates.size() && !currentPlanId.isEmpty(); ++i) {
        if (candidates[i]->id == currentPlanId) {
            current = i;
            break;
        }
    }
    // The turn passes round the checked plans: with A, B, C and C current, (2 + 1) % 3 = 0 gives
    // A. If the current plan is unchecked and stands between A and B, its index 1 gives B; after
    // the last one the index equals the size and the first plan stays chosen.
    if (candidates.size() > 1 && !currentPlanId.isEmpty()) {
        if (current >= 0)
            chosen = candidates.at((current + 1) % candidates.size());
        else if (uncheckedCurrentAt >= 0 && uncheckedCurrentAt < candidates.size())
            chosen = candidates.at(uncheckedCurrentAt);
    }
    return {.planId = chosen->id.trimmed(), .planName = chosen->name};
}

void workcurplan()
{
    RunState &state = runState();
    RunHost &host = runHost();
    QString planName;
    try {
        const PlanChoice choice = ChooseNextPlan(host.planNodes(), state.CurrentPlanId);
        if (choice.planId.isEmpty()) {
            // With no checked plan left the run ends: callers find the plan id empty and skip
            // their work, and automatic mode is off.
            state.StopRequested = true;
            state.AutoMode = false;
            state.CurrentPlanId.clear();
            host.setTitles(productTitle(), windowCaption());
            host.repaintPlanTree();
            return;
        }
        state.CurrentPlanId = choice.planId;
        planName = choice.planName;
        // The selection moves to the first node, so a click on a plan is honoured once, not every turn.
        if (choice.tookSelected)
            host.selectPlan(QString());
        // Selecting a node may clear the current plan (an unchecked one); the choice stands.
        state.CurrentPlanId = choice.planId;
    } catch (const std::exception &error) {
        // The error is only logged and the method goes on with whichever plan is current; planName
        // is still empty if the choice itself threw.
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + QString::fromUtf8(error.what()),
                   LogColour::Red);
    }
    host.repaintPlanTree();
    // Returning here keeps the new plan as current but leaves its rows unshown and the FTP mode
    // unchanged.
    if (TakeStopRequest())
        return;
    ShowPendingRowsOf(host, state.CurrentPlanId, planName);
    // The upload starts from its rule's FTP mode again for the new plan.
    FtpPassiveMode = true;
}

bool chkplan(const QString &planId, int msgmode)
{
    TRDataPlan plan;
    LoadPlan(plan, planId);
    QString message;
    // A positive result means a problem. The text is copied out because each rule object ends with
    // its block, and errmsg is a reference so that it is read after the check has filled it.
    const auto failed = [&message](int result, const QString &errmsg) {
        if (result <= 0)
            return false;
        message = errmsg;
        return true;
    };
    bool bad = failed(CheckPlanRules(plan), plan.errmsg);
    if (!bad) {
        TRDataCj cj;
        LoadCjRule(cj, QString::number(plan.rulecj));
        bad = failed(CheckCjRule(cj, plan.name), cj.errmsg);
    }
    if (!bad) {
        TRDataKey key;
        LoadKeyRule(key, QString::number(plan.rulemg));
        bad = failed(CheckKeyRule(key, plan.name), key.errmsg);
    }
    if (!bad) {
        TRDataPost post;
        LoadPostRule(post, QString::number(plan.rulepost));
        bad = failed(CheckPostRule(post, plan.name), post.errmsg);
    }
    if (!bad)
        return true;
    // Mode 0 prompts the user; other values only write to the log, as
    // PipelineRunControl::checkPlan asks with 1.
    if (msgmode == 0)
        prompts().warning(message);
    else
        AddWorkLog(WorkView::Info, QStringLiteral(" \r\n警告：") + message, LogColour::Purple);
    return false;
}
