#pragma once

// What the article run's tests share: a temporary program folder with both databases open, the fixture
// site and a publishing endpoint on loopback, a fake run host, every log line recorded, and the rows of
// table list read back.
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/articlerun.h"
#include "run/listround.h"
#include "support/fakerunhost.h"
#include "support/fixturesite.h"
#include "support/installers.h"
#include "support/pipelineplans.h"
#include "support/programfolder.h"
#include "support/publishingendpoint.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Calls what when a line with that text is shown in that view: a stop lands at an exact moment.
class TriggeringLogSink : public RecordingLogSink
{
public:
    void appendLine(WorkView view, const QString &text, quint32 colour) override
    {
        RecordingLogSink::appendLine(view, text, colour);
        if (view == triggerView && text == triggerText && what) {
            const auto once = std::move(what);
            what = {};
            once();
        }
    }
    WorkView triggerView = WorkView::Info;
    QString triggerText;
    std::function<void()> what;
};

class ArticleTestBase : public ::testing::Test
{
public: // the tables of cases reach the fixture from their lambdas
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(downloads.isValid());
        LoadBaseSettings();
        BaseSettings.autoupdate = false;
        BaseSettings.isproxy = 4; // no proxy of the environment sees the loopback traffic
        DataConfig.inipathname = folder.iniFile();
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
    }
    void TearDown() override
    {
        BaseSettings = TRDATABASE();
        DataConfig = TRdataconfig();
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
    }

    // A plan of the fixture's pipeline section with its rows stored by one list round.
    int planWithRows(PipelinePlan plan = {})
    {
        if (plan.downloadFolder.isEmpty())
            plan.downloadFolder = downloads.path() + QStringLiteral("/");
        const int id = insertPipelinePlan(site, endpoint, plan);
        EXPECT_GT(id, 0);
        runState().CurrentPlanId = QString::number(id);
        WorkStateStart();
        workcjlist(false);
        WorkStateStop();
        return id;
    }

    // One article as the run control starts it: Working on, the run, Working off.
    bool article(const QString &fileid = QString())
    {
        WorkStateStart();
        const bool result = workfile(fileid);
        WorkStateStop();
        return result;
    }

    static QList<QVariantMap> rows(const QString &where = QString())
    {
        return readTestRows(DM->FconnData(),
                            QStringLiteral("select * from list ") + where + QStringLiteral(" order by id"));
    }
    static QVariantMap row(int id)
    {
        const QList<QVariantMap> found = rows(QStringLiteral("where id=") + QString::number(id));
        return found.isEmpty() ? QVariantMap() : found.first();
    }
    // errflag, actionflag, postflag, chkflag of a row, for one comparison.
    static QList<int> flags(int id)
    {
        const QVariantMap r = row(id);
        return {r.value("errflag").toInt(), r.value("actionflag").toInt(), r.value("postflag").toInt(),
                r.value("chkflag").toInt()};
    }
    static int firstPendingRow(int plan)
    {
        QSqlQuery query(DM->FconnData());
        query.exec(QStringLiteral("select id from list where actionflag=0 and planid=%1 order by id limit 1")
                       .arg(plan));
        return query.next() ? query.value(0).toInt() : 0;
    }
    QStringList lines(WorkView view, quint32 colour) const { return trigger.texts(view, colour); }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir downloads;
    FakeRunHost host;
    RecordingPrompts prompts;
    // Every log line; it can also turn a line into an action (a stop at an exact moment).
    TriggeringLogSink trigger;
    FixtureSite site{FixtureSite::Options{.articles = 3}};
    PublishingEndpoint endpoint;
};
