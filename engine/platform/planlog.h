#pragma once

#include <QDate>
#include <QString>

#include <type_traits>

// The logging settings of a plan and the file its entries currently go to. A plan record with fields of
// these names can be passed to the templates below directly.
struct PlanLogSettings
{
    QString name;
    bool log_use = false;
    int log_type = 0; // 0 every entry, 1 only with a warning or error, 2 only with an error
    QString log_path;
    int log_maxsize = 0; // KB
    int log_cycle = 0;   // 0..3: keep 2, 4, 8 or 32 days
    bool log_datainfo = false;
    bool log_datapost = false;
    bool log_dataresult = false;
    QString log_currfile;
};

// Chooses the plan's current log file for today (moving on to "_1", "_2", ... while a file is full),
// removes the files that fell out of the retention window and clears the warning and error flags.
// False when the log folder cannot be created or the choice failed.
bool OpenPlanLog(PlanLogSettings &plan, const QDate &today = QDate::currentDate());

// Writes one entry of a list round (kind "list") or an article (kind "file") from the gathered texts,
// when the plan's log type asks for it; the texts are emptied once written.
void WriteWorkLog(const QString &kind, const QString &title, const PlanLogSettings &plan,
                  QString &planLogResult, QString &planLogPost, QString &planLogInfo);

// Appends UTF-8 text to a file, starting a new file (readable by its owner only) with the byte-order mark.
// Every error is ignored.
void AppendTextFile(const QString &fileName, const QString &text);

// The parts of the log file name, exposed for the tests and the plan editor.
QString planLogPrefix(const QString &planName);
QString planLogDatePart(const QDate &day);
QString planLogFileName(const QString &folder, const QString &planName, const QDate &day, int overflow = 0);
// Removes the plan's log files of every day up to and including lastDay; a file whose name reads as more
// than one date (unpadded digits) is removed only when every reading up to today is that old.
void removePlanLogsUpTo(const QString &folder, const QString &planName, const QDate &lastDay,
                        const QDate &today);

template <typename Plan> PlanLogSettings planLogSettingsOf(const Plan &plan)
{
    PlanLogSettings s;
    s.name = plan.name;
    s.log_use = plan.log_use;
    s.log_type = plan.log_type;
    s.log_path = plan.log_path;
    s.log_maxsize = plan.log_maxsize;
    s.log_cycle = plan.log_cycle;
    s.log_datainfo = plan.log_datainfo;
    s.log_datapost = plan.log_datapost;
    s.log_dataresult = plan.log_dataresult;
    s.log_currfile = plan.log_currfile;
    return s;
}

template <typename Plan>
requires(!std::is_same_v<Plan, PlanLogSettings>) bool OpenPlanLog(Plan &plan,
                                                                  const QDate &today = QDate::currentDate())
{
    PlanLogSettings s = planLogSettingsOf(plan);
    const bool ok = OpenPlanLog(s, today);
    plan.log_currfile = s.log_currfile;
    return ok;
}

template <typename Plan>
requires(!std::is_same_v<Plan, PlanLogSettings>) void WriteWorkLog(const QString &kind, const QString &title,
                                                                   const Plan &plan, QString &planLogResult,
                                                                   QString &planLogPost, QString &planLogInfo)
{
    WriteWorkLog(kind, title, planLogSettingsOf(plan), planLogResult, planLogPost, planLogInfo);
}
