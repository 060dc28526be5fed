/*
 * Decides whether a plan's turn may start today and keeps its stored count of runs up to date.
 * plandayaction loads the plan, reads the count and its time from the ini file, passes them to
 * DecidePlanDay and writes back what that returns. DecidePlanDay touches neither file nor clock,
 * so the same now serves the day comparison and the stored time.
 */
#include "run/planday.h"

#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/platform/clock.h"
#include "engine/platform/inifile.h"

PlanDayDecision DecidePlanDay(int dayaction, int runsLeft, const QDateTime &lastChange, const QDateTime &now,
                              bool checkOnly)
{
    if (dayaction == 0)
        return {.mayRun = true};
    // A new day starts from the full quota, less the run being taken: with dayaction 3 a start
    // stores 2, a mere check stores 3.
    const PlanDayDecision refill{
        .mayRun = true, .write = true, .runsLeft = checkOnly ? dayaction : dayaction - 1};
    // "The same day" is the calendar date; a count from another day (a date in the future too) is stale.
    const bool sameDay = lastChange.isValid() && lastChange.date() == now.date();
    if (runsLeft < 0 || !lastChange.isValid() || !sameDay)
        return refill;
    if (runsLeft == 0)
        return {.mayRun = false};
    // With runs left from today a check writes nothing, so the stored time stays as well.
    if (checkOnly)
        return {.mayRun = true};
    return {.mayRun = true, .write = true, .runsLeft = runsLeft - 1};
}

bool plandayaction(const QString &planId, bool checkOnly)
{
    if (planId.isEmpty())
        return false;
    TRDataPlan plan;
    LoadPlan(plan, planId);
    if (plan.dayaction == 0)
        return true;
    IniFile ini(DataConfig.inipathname);
    const QDateTime now = currentDateTime();
    const PlanDayDecision decision =
        DecidePlanDay(plan.dayaction, ini.readInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), -1),
                      ini.readDateTime(OvIni::PlanDay, OvIni::planDayTimeKey(planId)), now, checkOnly);
    if (decision.write) {
        ini.writeInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), decision.runsLeft);
        ini.writeDateTime(OvIni::PlanDay, OvIni::planDayTimeKey(planId), now);
    }
    return decision.mayRun;
}
