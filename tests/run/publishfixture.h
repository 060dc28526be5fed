#pragma once

#include "engine/data/settings.h"
#include "engine/net/translate.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/hooks.h"
#include "support/installers.h"
#include "support/publishingendpoint.h"
#include "support/recording.h"
#include "support/translationserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A run in progress that publishes to a loopback site: the job posts there, every log line is recorded,
// and each time the site accepts the article the callback counts it and notes how many replies had
// arrived by then.
class PublishFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().Working = true;
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        ClearLogSecrets();
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
        watchAccepted();
    }
    // A fresh job for the site whose acceptance is counted.
    void newJob(const QString &title, const QString &content)
    {
        job = PublishingJob(site, title, content);
        watchAccepted();
    }
    void watchAccepted()
    {
        job.accepted = [this] {
            ++acceptedCalls;
            repliesWhenAccepted = site.count(QStringLiteral("/reply"));
        };
    }
    void TearDown() override { ClearLogSecrets(); }

    bool hasLine(WorkView view, quint32 colour, const QString &text) const
    {
        for (const RecordingLogSink::Line &line : log.lines)
            if (line.view == view && line.colour == colour && line.text == text)
                return true;
        return false;
    }
    bool hasInfo(quint32 colour, const QString &text) const { return hasLine(WorkView::Info, colour, text); }
    qsizetype redLines() const
    {
        qsizetype count = 0;
        for (const RecordingLogSink::Line &line : log.lines)
            count += line.view == WorkView::Info && line.colour == LogColour::Red ? 1 : 0;
        return count;
    }
    // Every text a user could read: the views and the plan log.
    QString everythingShown() const
    {
        QString all = PlanLogInfo + PlanLogPost + PlanLogResult;
        for (const RecordingLogSink::Line &line : log.lines)
            all += line.text + QLatin1Char('\n');
        return all;
    }

    // Translations through the stand-in service, as the program connects them.
    void connectTranslation()
    {
        ASSERT_TRUE(translation.writeAddresses(iniPath));
        translateHook() = [](int mode, const QString &source, const QString &target, const QString &text,
                             int delaySeconds, int codePage, const QString &userAgent) {
            const Translation result =
                TranslateText(mode, source, target, text, delaySeconds, codePage, userAgent);
            return HookResult{result.text, result.ok};
        };
        job.datapost.TransLang_s = QStringLiteral("zh-CN");
        job.datapost.TransLang_d = QStringLiteral("en");
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    // No proxy of the environment may see the loopback traffic.
    Installed<int> noProxy{BaseSettings.isproxy, 4};
    Installed<TranslateHook> noTranslation{translateHook(), TranslateHook()};
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Orvinta.ini"));
    Installed<QString> ini{DataConfig.inipathname, iniPath};
    RecordingLogSink log;
    PublishingEndpoint site;
    TranslationStandIn translation;
    TRDataFile job = PublishingJob(site, QStringLiteral("标题"), QStringLiteral("正文"));
    int acceptedCalls = 0;
    qsizetype repliesWhenAccepted = -1;
};
