#include "engine/platform/worklog.h"

#include "engine/platform/services.h"

#include <algorithm>

QString PlanLogInfo;
QString PlanLogPost;
QString PlanLogResult;
bool PlanLogHasWarning = false;
bool PlanLogHasError = false;

namespace {
QStringList &logSecrets()
{
    static QStringList secrets;
    return secrets;
}

QString withSecretsMasked(const QString &text)
{
    QString out = text;
    for (const QString &secret : std::as_const(logSecrets()))
        out.replace(secret, QStringLiteral("******"));
    return out;
}
} // namespace

void AddLogSecret(const QString &value)
{
    if (value.size() >= MinLogSecretLength && !logSecrets().contains(value)) {
        logSecrets().append(value);
        // Longer values first, so that a secret containing another is masked whole.
        std::sort(logSecrets().begin(), logSecrets().end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
    }
}

void ClearLogSecrets()
{
    logSecrets().clear();
}

QString workViewName(WorkView view)
{
    switch (view) {
    case WorkView::Info:
        return QStringLiteral("Info");
    case WorkView::codeview:
        return QStringLiteral("codeview");
    case WorkView::codeview_fx:
        return QStringLiteral("codeview_fx");
    case WorkView::codeview_post:
        return QStringLiteral("codeview_post");
    case WorkView::codeview_result:
        return QStringLiteral("codeview_result");
    }
    return QString();
}

WorkLogSink *workLogSink()
{
    return services().workLog;
}

int workViewLineLimit(WorkView view)
{
    switch (view) {
    case WorkView::Info:
    case WorkView::codeview_post:
        return 1000;
    case WorkView::codeview_result:
        return 1200;
    default:
        return 3000;
    }
}

void AddWorkLog(WorkView view, const QString &passedText, quint32 colour)
{
    // The plan log gathers every line, whether or not a window shows them: a run without a window
    // writes the same log file.
    const QString text = withSecretsMasked(passedText);
    const QString gathered = text + QStringLiteral("\r\n");
    switch (view) {
    case WorkView::Info:
        PlanLogInfo += gathered;
        if (colour == LogColour::Purple)
            PlanLogHasWarning = true;
        else if (colour == LogColour::Red)
            PlanLogHasError = true;
        break;
    case WorkView::codeview_post:
        PlanLogPost += gathered;
        break;
    case WorkView::codeview_result:
        PlanLogResult += gathered;
        break;
    default:
        break;
    }
    if (WorkLogSink *sink = workLogSink())
        sink->appendLine(view, text, colour);
}

void AddBlankLine(WorkView view)
{
    if (WorkLogSink *sink = workLogSink())
        sink->addBlankLine(view);
}

void ClearWorkViews(const QString &which)
{
    if (WorkLogSink *sink = workLogSink())
        sink->clearViews(which);
}

void ShowHistoryPage()
{
    static bool shown = false;
    WorkLogSink *sink = workLogSink();
    if (shown || !sink)
        return;
    shown = true;
    sink->showHistoryPage();
}

QList<WorkView> workViewsNamed(const QString &which)
{
    if (which.isEmpty())
        return {WorkView::codeview, WorkView::codeview_fx, WorkView::codeview_post};
    if (which == QStringLiteral("all"))
        return AllWorkViews;
    if (which == QStringLiteral("info"))
        return {WorkView::Info};
    for (WorkView view :
         {WorkView::codeview, WorkView::codeview_fx, WorkView::codeview_post, WorkView::codeview_result})
        if (which == workViewName(view))
            return {view};
    return {};
}
