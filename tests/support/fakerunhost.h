#pragma once

#include "run/runhost.h"
#include "support/installers.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

// A run host with no window, for run tests and benchmarks: the plan tree is plain data the test sets, and
// everything the pipeline shows or asks is recorded. It installs itself as the run host for its lifetime
// and frees what is still handed in for after the event loop when it goes.
class FakeRunHost : public RunHost
{
public:
    FakeRunHost();
    ~FakeRunHost() override;

    // Builds the plan tree in tree order: a group, then its plans.
    void addGroup(const QString &name);
    void addPlan(const QString &id, const QString &name, bool checked = false);
    // Runs what was handed to releaseAfterEventLoop, newest first, as the program does after its loop.
    void releaseQueued();

    QList<PlanNode> planNodes() const override { return nodes; }
    void selectPlan(const QString &planId) override;
    void setPlanChecked(const QString &planId, bool checked) override;
    void repaintPlanTree() override;
    void setTitles(const QString &applicationTitle, const QString &windowCaption) override;
    void setTrayTexts(const TrayTexts &texts) override;
    void showIdleSeconds(int seconds) override { idleSeconds.append(seconds); }
    void enableRunButtons(const RunButtons &shown) override { buttons = shown; }
    bool timedPlansPaused() const override { return paused; }
    bool configWindowOpen() const override { return configOpen; }
    bool reloadPendingRows(const QString &planId) override;
    bool refreshPendingRows() override;
    void setGridReadOnly(bool readOnly) override { gridReadOnly = readOnly; }
    void clearProgress() override { ++progressCleared; }
    void closeMainWindow() override { ++closeRequests; }
    void releaseAfterEventLoop(std::function<void()> release) override;

    QList<PlanNode> nodes;
    QString redPlan; // the plan drawn in red at the last repaint
    QString applicationTitle;
    QString windowCaption;
    TrayTexts tray;
    int balloonsShown = 0;
    QList<int> idleSeconds; // every value shown, in order
    RunButtons buttons;
    bool paused = false;
    bool configOpen = false;
    bool rowsReadable = true;  // what reloadPendingRows and refreshPendingRows answer
    QStringList reloadedPlans; // the plan of every reload, in order
    int refreshes = 0;
    bool gridReadOnly = false;
    int progressCleared = 0;
    int closeRequests = 0;
    std::vector<std::function<void()>> releases;

private:
    // A group is checked when all of its plans are, as the tree draws it.
    void syncGroups();

    Installed<RunHost *> m_installed;
};
