#pragma once

#include "run/runcontrol.h"

// The program's run control: the manual buttons, the double click on a pending row, Start and Stop, and
// the one-second tick's automatic cycle (a list round when a plan's turn begins, then one article per
// delay, then the next checked plan after the plan interval), with daily quotas, timed plans and the
// network watchdog. Steps run under the base class's "step pending or running" mark; the tick only decides
// and hands back the step, which the base class queues.
class PipelineRunControl : public RunControl
{
public:
    void listRoundByHand() override; // "采集目录"
    void articleByHand() override;   // "采集文章"
    void articleOfRow(const QString &rowId) override;
    void startAuto() override; // "开始"
    void stopAuto() override;  // "停止"
    Step tick() override;
    bool checkPlan(const QString &planId) override;
    void abortTransfers() override;
    void releaseAfterRun() override;

private:
    // The queued steps of the automatic cycle; each checks again that it may run when it starts.
    void nextPlanStep();
    void automaticArticleStep();
    // What Start does when no step is pending or running: the current plan's turn begins.
    void startStep();
    bool automaticStepMayRun() const;
};
