#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The five log views of the work console. Engine code reports through AddWorkLog; the console window shows
// the lines, tests record them.
enum class WorkView
{
    Info,
    codeview,
    codeview_fx,
    codeview_post,
    codeview_result
};

// All five, in the order of their tabs.
inline const QList<WorkView> AllWorkViews = {WorkView::Info, WorkView::codeview, WorkView::codeview_fx,
                                             WorkView::codeview_post, WorkView::codeview_result};

QString workViewName(WorkView view);

// Colour values in the stored form (blue in the high byte).
namespace LogColour {
constexpr quint32 Black = 0;
constexpr quint32 Blue = 16711680;
constexpr quint32 Green = 32768;
constexpr quint32 Purple = 8388736;
constexpr quint32 Red = 255;
} // namespace LogColour

// Where log lines are shown. The work console implements it; without one installed, lines are only gathered
// for the plan log.
class WorkLogSink
{
public:
    virtual ~WorkLogSink() = default;
    virtual void appendLine(WorkView view, const QString &text, quint32 colour) = 0;
    virtual void addBlankLine(WorkView view) = 0;
    // Clears views by the names ClearWorkViews accepts (see workViewsNamed).
    virtual void clearViews(const QString &which) = 0;
    // Brings the work-record page to the front when the welcome page is showing.
    virtual void showHistoryPage() {}
};

WorkLogSink *workLogSink();

// Texts gathered for the plan log file while a job runs, and whether a warning or error was among them.
extern QString PlanLogInfo;
extern QString PlanLogPost;
extern QString PlanLogResult;
extern bool PlanLogHasWarning;
extern bool PlanLogHasError;

// Passwords and cookie values never reach a view or a plan log file in clear: code that is about to log
// around such a value registers it, and every occurrence in a logged text is shown as "******". Values
// shorter than MinLogSecretLength are not registered (they would mask ordinary words).
constexpr int MinLogSecretLength = 3;
void AddLogSecret(const QString &value);
void ClearLogSecrets();

// Appends one coloured line to a view and gathers it for the plan log (registered secrets masked). Without
// a sink the line is still gathered.
void AddWorkLog(WorkView view, const QString &text, quint32 colour);
void AddBlankLine(WorkView view);
void ClearWorkViews(const QString &which);
// Only the first call in a process does anything: it leaves the welcome page for the work record.
void ShowHistoryPage();

// The views a ClearWorkViews name stands for: empty gives the three code views, "all" every view, "info"
// the work record, a view's own name that view; anything else none.
QList<WorkView> workViewsNamed(const QString &which);

// The line limit of a view.
int workViewLineLimit(WorkView view);
