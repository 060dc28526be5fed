#pragma once

#include <QString>
#include <QTime>

#include <array>

// The columns of a plan row that the plan editor composes from several controls — the time window
// (autotime), the logging settings (logs) and the extra settings kept in configs — read into plain values
// and written back, and the check of the download prefix. The run pipeline reads the same columns through
// LoadPlan; these are the editor's side of them.

// The time window of a timed plan: "<@autotime@>08:00;17:30;,2,3,4,5,6,<@/autotime@>", the days numbered
// 1 (Sunday) to 7 (Saturday).
struct PlanTimeWindow
{
    QTime start;
    QTime end;
    std::array<bool, 7> days{true, true, true, true, true, true, true}; // days[0] is Sunday (day 1)
};

// The window the column holds. The block must split at ";" into exactly three non-empty parts; a time that
// does not read gives now. Any other column (empty, no block, another number of parts) gives now as both
// times and every day ticked.
PlanTimeWindow ReadPlanTimeWindow(const QString &autotime, const QTime &now);
// The column for the window: the times as "hh:mm", each ticked day's number followed by ",".
QString WritePlanTimeWindow(const PlanTimeWindow &window);

// The logging settings of a plan (the JSON of column logs).
struct PlanLogSettings
{
    static constexpr int MinimumMaxSize = 10; // KB; a blank field stands for it too
    static constexpr int MaximumMaxSize = 99999;

    bool use = false;
    int type = 0; // 0 全部, 1 警告, 2 错误
    QString path;
    int maxsize = 100; // KB
    int cycle = 2;     // 0 一天, 1 三天, 2 一周, 3 一月
    bool dataInfo = true;
    bool dataPost = false;
    bool dataResult = false;
};

// The settings the column holds. Reading starts from the defaults (an empty column, a column that is no
// JSON object) and takes use, type, path, maxsize, cycle, data_info, data_post, data_result in this order; a
// number member that is missing or does not read ends the reading there, the rest keeping the defaults. A
// maxsize outside 10-99999 is taken as the nearer bound.
PlanLogSettings ReadPlanLogSettings(const QString &logs);
// The whole column: the nine members use, currfilename (empty), type, path, maxsize, cycle, data_info,
// data_post, data_result, the numbers as text and the switches as booleans.
QString WritePlanLogSettings(const PlanLogSettings &settings);

// What a plan keeps in its configs column.
struct PlanExtraSettings
{
    QString filesubpath;
    bool nosaveclist = false;
    bool autorepost = false;
    int plandelaymax = 0;
    int nextplandelay = 0;
};

// The values of a configs object; nextplandelay defaults to the settings' delaytime. A column that is empty
// or no JSON object gives the defaults with the sub-folder of the older column ymdir (1 to 4).
PlanExtraSettings ReadPlanExtraSettings(const QString &configs, int ymdir, int delaytime);
// The column with the five values set (the sub-folder trimmed) and every other member of the object kept;
// a column that is no object starts from an empty one.
QString WritePlanExtraSettings(const QString &configs, const PlanExtraSettings &settings);

// The download prefix names files: it may hold none of " * / : < > ? \ | (characters above code 255 never
// count).
inline const QString FileNameSymbolMessage = QStringLiteral("文件名不能含有* \" | < > : / \\ ? 等符号");
bool HasFileNameSymbol(const QString &prefix);

// The help of the file options.
inline const QString PlanHelpTitle = QStringLiteral("帮助：方案配置");
QString PlanFilesHelp();
