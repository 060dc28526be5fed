/*
 * Keeps the plan tree as one flat list in which a group owns the plans after it up to the next
 * group, and derives each group's check mark when addPlan or setPlanChecked changes a plan.
 * Selecting a node is passed on to planNodeSelected, while most other calls just store or count
 * what they are given. Release functions pile up until releaseQueued runs them, at the latest in
 * the destructor.
 */
#include "support/fakerunhost.h"

#include "engine/platform/runstate.h"

FakeRunHost::FakeRunHost() : m_installed(services().runHost, this) {}

FakeRunHost::~FakeRunHost()
{
    releaseQueued();
}

void FakeRunHost::addGroup(const QString &name)
{
    nodes.append({.id = QStringLiteral("0"), .name = name});
}

void FakeRunHost::addPlan(const QString &id, const QString &name, bool checked)
{
    nodes.append({.id = id, .name = name, .isPlan = true, .checked = checked});
    syncGroups();
}

void FakeRunHost::releaseQueued()
{
    while (!releases.empty()) {
        // Taken off the list before it runs, so a release may hand in another one, which then runs
        // next.
        const std::function<void()> release = std::move(releases.back());
        releases.pop_back();
        release();
    }
}

void FakeRunHost::selectPlan(const QString &planId)
{
    PlanNode *selected = nullptr;
    for (PlanNode &node : nodes) {
        // Only the first match is selected; an empty id takes the first node, even a group.
        node.selected = !selected && (planId.isEmpty() || node.id == planId);
        if (node.selected)
            selected = &node;
    }
    if (selected)
        planNodeSelected(*this, *selected);
}

void FakeRunHost::setPlanChecked(const QString &planId, bool checked)
{
    for (PlanNode &node : nodes) {
        if (node.id == planId) {
            node.checked = checked;
            break;
        }
    }
    syncGroups();
}

void FakeRunHost::repaintPlanTree()
{
    redPlan = runState().CurrentPlanId;
}

void FakeRunHost::setTitles(const QString &application, const QString &caption)
{
    applicationTitle = application;
    windowCaption = caption;
}

void FakeRunHost::setTrayTexts(const TrayTexts &texts)
{
    tray = texts;
    if (texts.showBalloon)
        ++balloonsShown;
}

bool FakeRunHost::reloadPendingRows(const QString &planId)
{
    reloadedPlans.append(planId);
    return rowsReadable;
}

bool FakeRunHost::refreshPendingRows()
{
    ++refreshes;
    return rowsReadable;
}

void FakeRunHost::releaseAfterEventLoop(std::function<void()> release)
{
    if (release)
        releases.push_back(std::move(release));
}

void FakeRunHost::syncGroups()
{
    PlanNode *group = nullptr;
    bool anyPlan = false;
    bool allChecked = true;
    const auto finishGroup = [&] {
        // A group without plans stays unchecked.
        if (group)
            group->checked = anyPlan && allChecked;
    };
    for (PlanNode &node : nodes) {
        if (!node.isPlan) {
            finishGroup();
            group = &node;
            anyPlan = false;
            allChecked = true;
            continue;
        }
        anyPlan = true;
        allChecked = allChecked && node.checked;
    }
    // No further group follows to close the last one.
    finishGroup();
}
