/*
 * Keeps the set of running timed plans in step with the clock. Its memory is
 * BaseSettings.autoplan, a comma-framed list of ids: comparing membership there with whether the
 * window holds now tells a plan that has entered its window from one that has left it, so
 * something happens only on a change. One clock reading serves a whole pass.
 */
#include "run/timedplans.h"

#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/planchoice.h"
#include "run/runhost.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

namespace {

// The pattern lets 24:00 and 08:75 through, but QTime makes them invalid, the same result as for
// text that does not match, so isValid is the one test a caller needs.
QTime timeOfDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

// Weekdays are numbered 1 Sunday to 7 Saturday; Qt counts 1 Monday to 7 Sunday.
int weekdayNumber(const QDate &day)
{
    // Sunday: 7 % 7 + 1 = 1; Saturday: 6 % 7 + 1 = 7.
    return day.dayOfWeek() % 7 + 1;
}

// The commas on both sides keep id 2 from being found inside 12.
QString listed(const QString &id)
{
    return QLatin1Char(',') + id + QLatin1Char(',');
}

void checkTimedPlan(const QString &id, const QDateTime &now, bool mayChoosePlan)
{
    TRDataPlan plan;
    if (!LoadPlan(plan, id) || !plan.have || !plan.istime)
        return;
    RunState &state = runState();
    const bool running = BaseSettings.autoplan.contains(listed(id));
    if (InsideTimedWindow(plan.autotime, now)) {
        // Only when the window opens: a Stop inside the window is the user's and stays.
        if (running)
            return;
        // The list must already end in a comma: ",3," becomes ",3,7,", and the next check finds 7
        // as running.
        BaseSettings.autoplan += id + QLatin1Char(',');
        runHost().setPlanChecked(id, true);
        state.AutoMode = true;
        AddWorkLog(WorkView::Info, QStringLiteral("\r\n状态：定时方案开始运行：") + plan.name,
                   LogColour::Blue);
        return;
    }
    if (!running)
        return;
    // One comma stays so the neighbours remain separated: ",3,7,9," without 7 becomes ",3,9,".
    BaseSettings.autoplan.replace(listed(id), QStringLiteral(","));
    runHost().setPlanChecked(id, false);
    AddWorkLog(WorkView::Info, QStringLiteral("\r\n状态：定时方案结束运行：") + plan.name, LogColour::Blue);
    if (mayChoosePlan && state.CurrentPlanId == id) {
        workcurplan();
        WorkStateStop();
    }
}

} // namespace

bool InsideTimedWindow(const QString &autotime, const QDateTime &now)
{
    const QStringList parts = autotime.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    const QTime start = timeOfDay(parts[0]);
    const QTime end = timeOfDay(parts[1]);
    // A window across midnight is refused here. Equal times pass, but the comparison below then
    // holds for no time.
    if (!start.isValid() || !end.isValid() || end < start)
        return false;
    const QTime time = now.time();
    return time >= start && time < end &&
           parts[2].contains(listed(QString::number(weekdayNumber(now.date()))));
}

void CheckTimedPlans(bool mayChoosePlan)
{
    const QStringList ids = BaseSettings.allautoplan.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return;
    const QDateTime now = currentDateTime();
    for (const QString &id : ids) {
        try {
            checkTimedPlan(id, now, mayChoosePlan);
        } catch (const std::exception &) {
            // A plan that fails here is skipped; the others are still checked.
        }
    }
}
