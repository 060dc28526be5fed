#include "engine/platform/planlog.h"

#include "engine/platform/worklog.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Days a plan's log files are kept, by its retention setting.
int retentionDays(int cycle)
{
    static const int days[] = {2, 4, 8, 32};
    return days[qBound(0, cycle, 3)];
}

// The dates that an unpadded year-month-day digit run can stand for ("2024115" is 15 January or 5 November).
QList<QDate> readingsOfDatePart(const QString &digits)
{
    QList<QDate> dates;
    if (digits.size() < 6 || digits.size() > 8)
        return dates;
    const int year = digits.left(4).toInt();
    const QString rest = digits.mid(4);
    for (int monthLength = 1; monthLength <= 2; ++monthLength) {
        const QString month = rest.left(monthLength);
        const QString day = rest.mid(monthLength);
        if (day.isEmpty() || day.size() > 2 || month.startsWith(u'0') || day.startsWith(u'0'))
            continue;
        const QDate date(year, month.toInt(), day.toInt());
        if (date.isValid())
            dates.append(date);
    }
    return dates;
}

// Cuts the echo of the article text out of the returned information: every span from the title marker to
// the next publishing-answer marker becomes that marker alone.
QString withoutArticleEcho(const QString &result)
{
    static const QString titleMark = QStringLiteral(">>文章标题：");
    static const QString answerMark = QStringLiteral(">>发布返回信息：");
    QString out;
    int from = 0;
    while (true) {
        const int start = result.indexOf(titleMark, from);
        const int end = start < 0 ? -1 : result.indexOf(answerMark, start + titleMark.size());
        if (end < 0)
            break;
        out += QStringView(result).mid(from, start - from);
        from = end; // the answer marker itself stays
    }
    out += QStringView(result).mid(from);
    return out;
}

bool entryWanted(int logType)
{
    if (logType == 1)
        return PlanLogHasWarning || PlanLogHasError;
    if (logType == 2)
        return PlanLogHasError;
    return true;
}

} // namespace

QString planLogPrefix(const QString &planName)
{
    // The plan name becomes part of a file name: nothing in it may leave the log folder.
    return EscapeFileName(planName);
}

QString planLogDatePart(const QDate &day)
{
    return QString::number(day.year()) + QString::number(day.month()) + QString::number(day.day());
}

QString planLogFileName(const QString &folder, const QString &planName, const QDate &day, int overflow)
{
    QString name = planLogPrefix(planName) + u'_' + planLogDatePart(day);
    if (overflow > 0)
        name += u'_' + QString::number(overflow);
    return QDir(folder).filePath(name + QStringLiteral(".log"));
}

void removePlanLogsUpTo(const QString &folder, const QString &planName, const QDate &lastDay,
                        const QDate &today)
{
    const QRegularExpression pattern(QStringLiteral("^") +
                                     QRegularExpression::escape(planLogPrefix(planName)) +
                                     QStringLiteral("_(\\d{6,8})(?:_\\d{1,5})?\\.log$"));
    QDir dir(folder);
    // The regular expression decides; a name filter would read brackets in the plan name as a pattern.
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        // No log is written on a day still to come, so readings after today are not the file's day.
        QList<QDate> readings = readingsOfDatePart(match.captured(1));
        readings.removeIf([&](const QDate &date) { return date > today; });
        if (readings.isEmpty())
            continue;
        const bool allOld =
            std::all_of(readings.begin(), readings.end(), [&](const QDate &date) { return date <= lastDay; });
        if (allOld)
            dir.remove(file);
    }
}

bool OpenPlanLog(PlanLogSettings &plan, const QDate &today)
{
    // The run goes on without its log file; the user learns why.
    if (plan.log_path.isEmpty() || !EnsureDir(plan.log_path)) {
        AddWorkLog(WorkView::Info, QStringLiteral("警告：无法创建方案日志目录：") + plan.log_path,
                   LogColour::Purple);
        return false;
    }
    if (!QFileInfo(plan.log_path).isWritable()) {
        AddWorkLog(WorkView::Info, QStringLiteral("警告：无法写入方案日志目录：") + plan.log_path,
                   LogColour::Purple);
        return false;
    }
    const qint64 limit = qint64(qMax(0, plan.log_maxsize)) * 1024;
    QString candidate = planLogFileName(plan.log_path, plan.name, today);
    for (int overflow = 1; QFileInfo::exists(candidate) && QFileInfo(candidate).size() >= limit; ++overflow)
        candidate = planLogFileName(plan.log_path, plan.name, today, overflow);
    plan.log_currfile = candidate;

    removePlanLogsUpTo(plan.log_path, plan.name, today.addDays(-retentionDays(plan.log_cycle)), today);

    PlanLogHasWarning = false;
    PlanLogHasError = false;
    return true;
}

void WriteWorkLog(const QString &kind, const QString &title, const PlanLogSettings &plan,
                  QString &planLogResult, QString &planLogPost, QString &planLogInfo)
{
    if (!entryWanted(plan.log_type))
        return;
    const bool article = kind != QStringLiteral("list");
    QString entry = article ? QStringLiteral("[文章]") + kCrLf + title + kCrLf
                            : QStringLiteral("[方案]") + kCrLf + plan.name + kCrLf;
    if (plan.log_datainfo)
        entry += kCrLf + QStringLiteral("[工作记录]") + kCrLf + planLogInfo + kCrLf;
    if (article && plan.log_datapost)
        entry += kCrLf + QStringLiteral("[发送代码]") + kCrLf + planLogPost + kCrLf;
    if (article && plan.log_dataresult)
        entry += kCrLf + QStringLiteral("[返回信息]") + kCrLf + withoutArticleEcho(planLogResult) + kCrLf;

    planLogResult.clear();
    planLogPost.clear();
    planLogInfo.clear();
    if (!plan.log_currfile.isEmpty())
        AppendTextFile(plan.log_currfile, entry);
}

void AppendTextFile(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    QByteArray bytes;
    if (isNew || file.size() == 0)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    file.write(bytes);
}
