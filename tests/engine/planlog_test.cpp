/*
 * Checks the log files kept for each plan: how they are named, when a new one is begun, which old
 * ones are removed and what an entry holds. OpenPlanLog comes first, as it creates the folder,
 * clears out old days and puts the chosen file in log_currfile; WriteWorkLog then appends to that
 * file. Whether an entry is written depends on log_type and on the global marks PlanLogHasWarning
 * and PlanLogHasError. Each test works in a temporary folder of its own.
 */
#include "engine/data/records.h"
#include "engine/platform/planlog.h"
#include "engine/platform/worklog.h"
#include "support/installers.h"
#include "support/recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folder must already exist, because QFile does not create it; tests that write before
// OpenPlanLog call mkpath themselves. A failed ASSERT here leaves only this helper, and the
// calling test goes on.
void writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlanLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plan.name = QStringLiteral("新闻");
        plan.log_use = true;
        plan.log_path = dir.filePath(QStringLiteral("logs"));
        plan.log_maxsize = 100;
        plan.log_datainfo = plan.log_datapost = plan.log_dataresult = true;
        // These marks are global and outlive the fixture, so a value left by one test would change
        // what the next one writes.
        PlanLogHasWarning = PlanLogHasError = false;
    }
    QString logFile(const QDate &day, int overflow = 0) const
    {
        return planLogFileName(plan.log_path, plan.name, day, overflow);
    }

    QTemporaryDir dir;
    PlanLogSettings plan;
    const QDate today{2024, 2, 3};
};

} // namespace

TEST_F(PlanLogTest, FileNamesUseUnpaddedDatesAndASafePrefix)
{
    EXPECT_EQ(
        QFileInfo(planLogFileName(QStringLiteral("/l"), QStringLiteral("p"), QDate(2024, 1, 5))).fileName(),
        QStringLiteral("p_202415.log"));
    EXPECT_EQ(QFileInfo(planLogFileName(QStringLiteral("/l"), QStringLiteral("p"), QDate(2024, 11, 25), 2))
                  .fileName(),
              QStringLiteral("p_20241125_2.log"));
    // A plan name never leads the file out of the log folder.
    const QString escaped =
        planLogFileName(QStringLiteral("/l"), QStringLiteral("../a/b:c"), QDate(2024, 1, 5));
    // Only the folder is compared, which leaves open how the separators in the plan name are
    // replaced.
    EXPECT_EQ(QFileInfo(escaped).path(), QStringLiteral("/l"));
}

TEST_F(PlanLogTest, FullFilesMoveOnToOverflowNames)
{
    ASSERT_TRUE(OpenPlanLog(plan, today));
    EXPECT_EQ(plan.log_currfile, logFile(today)) << "no file yet: the base name";

    writeFile(logFile(today), 150 * 1024);
    ASSERT_TRUE(OpenPlanLog(plan, today));
    EXPECT_EQ(plan.log_currfile, logFile(today, 1));

    // The limit of 100 is in KiB, and a file of exactly that size is already full, so the next
    // free number is taken.
    writeFile(logFile(today, 1), 100 * 1024);
    ASSERT_TRUE(OpenPlanLog(plan, today));
    EXPECT_EQ(plan.log_currfile, logFile(today, 2));

    plan.log_maxsize = 0; // every existing file counts as full
    writeFile(logFile(today, 2), 0);
    ASSERT_TRUE(OpenPlanLog(plan, today));
    EXPECT_EQ(plan.log_currfile, logFile(today, 3));
}

TEST_F(PlanLogTest, RetentionRemovesOldDaysOnlyAndOnlyOfThisPlan)
{
    QDir().mkpath(plan.log_path);
    const QDate cutoff = today.addDays(-2); // cycle 0 keeps two days
    // With today at 3 February the cutoff is 1 February, and that day is itself removed. The other
    // two dates lie across a month and a year boundary, where comparing the unpadded names as text
    // or numbers would go wrong.
    const QList<QDate> old = {cutoff, cutoff.addDays(-1), QDate(2023, 12, 30)};
    const QList<QDate> kept = {today, today.addDays(-1)};
    for (const QDate &day : old + kept)
        writeFile(logFile(day), 1);
    writeFile(logFile(cutoff, 1), 1);
    // Same date as a file that must go, so only the plan name can save it.
    const QString otherPlan = planLogFileName(plan.log_path, QStringLiteral("其他"), cutoff);
    writeFile(otherPlan, 1);

    ASSERT_TRUE(OpenPlanLog(plan, today));
    for (const QDate &day : old)
        EXPECT_FALSE(QFile::exists(logFile(day))) << day.toString().toStdString();
    EXPECT_FALSE(QFile::exists(logFile(cutoff, 1)));
    for (const QDate &day : kept)
        EXPECT_TRUE(QFile::exists(logFile(day))) << day.toString().toStdString();
    EXPECT_TRUE(QFile::exists(otherPlan));
}

TEST_F(PlanLogTest, AmbiguousDateNamesAreKeptWhileAnyReadingIsRecent)
{
    // "2024111" reads as 11 January or 1 November; on 3 November the November reading is recent.
    QDir().mkpath(plan.log_path);
    const QString ambiguous = logFile(QDate(2024, 1, 11));
    ASSERT_EQ(ambiguous, logFile(QDate(2024, 11, 1)));
    writeFile(ambiguous, 1);
    // The unpadded mask of 1 January would also match the 10th to the 19th: those stay.
    writeFile(logFile(QDate(2024, 1, 15)), 1);

    // On 2 November the files of the 1st and 2nd are kept, so the reading as 1 November saves the
    // file. On 4 November the cutoff is the 2nd and both readings are old.
    ASSERT_TRUE(OpenPlanLog(plan, QDate(2024, 11, 2)));
    EXPECT_TRUE(QFile::exists(ambiguous));
    ASSERT_TRUE(OpenPlanLog(plan, QDate(2024, 11, 4)));
    EXPECT_FALSE(QFile::exists(ambiguous));
    // "2024115" also reads as 5 November, which is still to come on the 4th; a future reading does
    // not save a file.
    EXPECT_FALSE(QFile::exists(logFile(QDate(2024, 1, 15))));
}

TEST_F(PlanLogTest, UnwritableFolderReportsFalseAndKeepsTheFile)
{
    // A plain file in the place of a parent folder makes it impossible to create the log folder
    // below it.
    writeFile(dir.filePath(QStringLiteral("blocker")), 1);
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case
    {
        QString folder;
        QString warning;
    };
    QList<Case> cases = {
        {dir.filePath(QStringLiteral("blocker/logs")), QStringLiteral("警告：无法创建方案日志目录：")}};
    if (!QFileInfo(readOnly).isWritable()) // the super-user may write anywhere
        cases.append({readOnly, QStringLiteral("警告：无法写入方案日志目录：")});
    for (const Case &c : cases) {
        plan.log_path = c.folder;
        // Known values set beforehand show that a failed open changes neither the current file nor
        // the error mark.
        plan.log_currfile = QStringLiteral("before");
        PlanLogHasError = true;
        RecordingLogSink sink;
        EXPECT_FALSE(OpenPlanLog(plan, today));
        EXPECT_EQ(plan.log_currfile, QStringLiteral("before"));
        EXPECT_TRUE(PlanLogHasError);
        EXPECT_TRUE(sink.contains(c.warning)) << "the run is told why no log is kept";
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(PlanLogTest, ArticleEntryCutsTheEchoedArticleAndStartsWithABom)
{
    ASSERT_TRUE(OpenPlanLog(plan, today));
    QString info = QStringLiteral("执行：a\r\n");
    QString post = QStringLiteral("title=x\r\n");
    // The lines before ">>发布返回信息：" repeat the article and must not reach the log; the entry names
    // the title once, under its own heading.
    QString result = QStringLiteral(">>文章标题：标题\r\n正文很长\r\n>>发布返回信息：\r\n[ok]\r\n");
    WriteWorkLog(QStringLiteral("file"), QStringLiteral("标题"), plan, result, post, info);

    const QByteArray bytes = readFile(plan.log_currfile);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_EQ(text, QStringLiteral("[文章]\r\n标题\r\n"
                                   "\r\n[工作记录]\r\n执行：a\r\n\r\n"
                                   "\r\n[发送代码]\r\ntitle=x\r\n\r\n"
                                   "\r\n[返回信息]\r\n>>发布返回信息：\r\n[ok]\r\n\r\n"));
    // Writing empties all three texts, so the next entry starts fresh and nothing is logged twice.
    EXPECT_TRUE(info.isEmpty() && post.isEmpty() && result.isEmpty());
    // The log may not be readable by group or others.
    EXPECT_EQ(QFile(plan.log_currfile).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A second entry appends without a second byte-order mark; a list entry carries only the work record.
    info = QStringLiteral("执行：b\r\n");
    post = result = QStringLiteral("unused");
    WriteWorkLog(QStringLiteral("list"), QString(), plan, result, post, info);
    const QByteArray allBytes = readFile(plan.log_currfile);
    EXPECT_EQ(allBytes.count("\xEF\xBB\xBF"), 1);
    const QString all = QString::fromUtf8(allBytes);
    EXPECT_TRUE(all.endsWith(QStringLiteral("[方案]\r\n新闻\r\n\r\n[工作记录]\r\n执行：b\r\n\r\n")));
}

TEST_F(PlanLogTest, LogTypeDecidesWhetherAnEntryIsWritten)
{
    struct Case
    {
        int logType;
        bool warning;
        bool error;
        bool written;
    };
    // Type 0 writes each entry, type 1 needs a warning or an error, and type 2 needs an error, so
    // a warning alone is not enough.
    const Case cases[] = {{0, false, false, true}, {1, false, false, false}, {1, true, false, true},
                          {1, false, true, true},  {2, true, false, false},  {2, false, true, true}};
    for (const Case &c : cases) {
        plan.log_type = c.logType;
        plan.log_currfile = dir.filePath(QStringLiteral("entry.log"));
        // Removes the file of the previous row; otherwise its existence would say nothing about
        // this one.
        QFile::remove(plan.log_currfile);
        PlanLogHasWarning = c.warning;
        PlanLogHasError = c.error;
        QString info = QStringLiteral("x"), post, result;
        WriteWorkLog(QStringLiteral("list"), QString(), plan, result, post, info);
        EXPECT_EQ(QFile::exists(plan.log_currfile), c.written) << c.logType << c.warning << c.error;
        EXPECT_EQ(info.isEmpty(), c.written) << "texts stay when nothing is written";
    }
}

TEST_F(PlanLogTest, WorksOnThePlanRecordDirectly)
{
    // The record takes the place of PlanLogSettings in both calls, and the chosen file name must
    // arrive in the record itself, since WriteWorkLog reads it from there.
    TRDataPlan record;
    record.name = plan.name;
    record.log_path = plan.log_path;
    record.log_datainfo = true;
    ASSERT_TRUE(OpenPlanLog(record, today));
    EXPECT_EQ(record.log_currfile, logFile(today));
    QString info = QStringLiteral("执行：x\r\n"), post, result;
    WriteWorkLog(QStringLiteral("list"), QString(), record, result, post, info);
    EXPECT_TRUE(QFile::exists(record.log_currfile));
}

TEST_F(PlanLogTest, ARunWithoutAWindowWritesItsLinesAndTheErrorMark)
{
    const ServicesGuard installed;
    services().workLog = nullptr; // no window: nothing shows the lines
    // These collecting texts are global as well and SetUp does not clear them, so lines from
    // earlier tests could end up in this entry.
    PlanLogInfo.clear();
    PlanLogPost.clear();
    PlanLogResult.clear();
    plan.log_type = 2; // only entries that hold an error

    ASSERT_TRUE(OpenPlanLog(plan, today));
    AddWorkLog(WorkView::Info, QStringLiteral("执行：采集列表"), LogColour::Blue);
    // With log_type 2 the entry depends on this line setting PlanLogHasError, although no window
    // is there to show it. Neither line carries a line break; the expected text shows that each
    // gets one when collected.
    AddWorkLog(WorkView::Info, QStringLiteral("错误：列表页面无法打开"), LogColour::Red);
    EXPECT_TRUE(PlanLogHasError);
    WriteWorkLog(QStringLiteral("list"), QString(), plan, PlanLogResult, PlanLogPost, PlanLogInfo);

    const QString text = QString::fromUtf8(readFile(plan.log_currfile));
    EXPECT_TRUE(text.contains(QStringLiteral("执行：采集列表\r\n错误：列表页面无法打开\r\n")))
        << text.toStdString();
}
