/*
 * Supplies the host that the run pipeline calls and works out the button states. runHost() looks
 * up the installed host on each call and falls back to a windowless one, so callers need no null
 * test. The grid holds share one counter, and only the first hold and the last release reach the
 * host.
 */
#include "run/runhost.h"

#include "engine/platform/runstate.h"
#include "engine/platform/services.h"

namespace {

int g_gridHolds = 0;

class NoWindowHost final : public RunHost
{
public:
    QList<PlanNode> planNodes() const override { return {}; }
    void selectPlan(const QString &) override {}
    void setPlanChecked(const QString &, bool) override {}
    void repaintPlanTree() override {}
    void setTitles(const QString &, const QString &) override {}
    void setTrayTexts(const TrayTexts &) override {}
    void showIdleSeconds(int) override {}
    void enableRunButtons(const RunButtons &) override {}
    bool timedPlansPaused() const override { return false; }
    bool configWindowOpen() const override { return runState().ConfigWindowOpen; }
    bool reloadPendingRows(const QString &) override { return true; }
    bool refreshPendingRows() override { return true; }
    void setGridReadOnly(bool) override {}
    void clearProgress() override {}
    void closeMainWindow() override {}
    void releaseAfterEventLoop(std::function<void()> release) override
    {
        // Calling an empty std::function would throw.
        if (release)
            release();
    }
};

} // namespace

RunButtons runButtonsFor(bool autoMode, bool working)
{
    if (autoMode)
        return {.start = false, .stop = true, .manual = false, .autoRunChecked = true};
    return {.start = true, .stop = working, .manual = true, .autoRunChecked = false};
}

RunHost &runHost()
{
    static NoWindowHost noWindow;
    RunHost *installed = services().runHost;
    return installed ? *installed : noWindow;
}

GridReadOnlyHold::GridReadOnlyHold()
{
    // With two nested holds the count goes 0, 1, 2, 1, 0: the grid is locked at the first step and
    // unlocked at the last.
    if (g_gridHolds++ == 0)
        runHost().setGridReadOnly(true);
}

void GridReadOnlyHold::release()
{
    if (!m_held)
        return;
    // Cleared before counting down, so the destructor after an explicit release() does not count
    // this hold twice and unlock the grid under an outer one.
    m_held = false;
    if (--g_gridHolds == 0)
        runHost().setGridReadOnly(false);
}
