#pragma once

// What the list round's tests share: a temporary program folder with both databases open, a clean run state,
// the recording log sink, a fake run host, and reading rows back.
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/listround.h"
#include "support/fakerunhost.h"
#include "support/fixturesite.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <gtest/gtest.h>

class ListTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        LoadBaseSettings();
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        BaseSettings.autoupdate = false;
    }
    void TearDown() override
    {
        BaseSettings = TRDATABASE();
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
    }

    // One round of the plan as the run control starts it.
    void runRound(int planId, bool isAuto = false)
    {
        runState().CurrentPlanId = QString::number(planId);
        WorkStateStart();
        workcjlist(isAuto);
    }

    static QList<QVariantMap> rows(const QString &where = QString())
    {
        return readTestRows(DM->FconnData(),
                            QStringLiteral("select * from list ") + where + QStringLiteral(" order by id"));
    }
    static QStringList column(const QList<QVariantMap> &found, const char *name)
    {
        QStringList values;
        for (const QVariantMap &row : found)
            values.append(row.value(QString::fromLatin1(name)).toString());
        return values;
    }
    static QVariant baseValue(const QString &sql)
    {
        QSqlQuery query(DM->FConnbase());
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    // The lines of a view with a colour, in order.
    QStringList lines(WorkView view, quint32 colour) const
    {
        QStringList found;
        for (const RecordingLogSink::Line &line : log.lines) {
            if (line.view == view && line.colour == colour)
                found.append(line.text);
        }
        return found;
    }
    bool logged(const QString &text) const { return log.contains(text); }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    FakeRunHost host;
    RecordingLogSink log;
};
