// Global settings from table base, the run-time record and the run-state routines.
#include "engine/idle.h"
#include "engine/inifile.h"
#include "engine/programfolder.h"
#include "engine/regex.h"
#include "engine/runstate.h"
#include "engine/secretstore.h"
#include "engine/settings.h"
#include "engine/tdm.h"
#include "support/programfolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
void loadWith(const TestProgramFolder &folder, const QString &update)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(), update));
    LoadBaseSettings();
}
} // namespace

TEST(Settings, DefaultsOfNullAndUnreadableColumns)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        const char *update;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"update base set trymax=0, readtimeout=15, delaytime=7",
         [] {
             EXPECT_EQ(BaseSettings.trymax, 1);
             EXPECT_EQ(NetAttempts, 1);
             EXPECT_EQ(BaseSettings.readtimeout, 15);
             EXPECT_EQ(ReadTimeoutSeconds, 15);
             EXPECT_EQ(BaseSettings.delaytime, 7);
         }},
        {"update base set trymax=3", [] { EXPECT_EQ(BaseSettings.trymax, 4); }},
        {"update base set trymax=NULL, readtimeout=NULL, delaytime=NULL, reccj=NULL, transrule=NULL",
         [] {
             EXPECT_EQ(BaseSettings.trymax, 2);
             EXPECT_EQ(NetAttempts, 2);
             EXPECT_EQ(BaseSettings.readtimeout, 60);
             EXPECT_EQ(BaseSettings.delaytime, 30);
             EXPECT_EQ(BaseSettings.reccj, 0);
             EXPECT_EQ(BaseSettings.transrule, DefaultTransRule);
         }},
        {"update base set trymax='many', readtimeout='x', isproxy='', ismini='yes', isauto='1', "
         "delaytime=45.0",
         [] {
             EXPECT_EQ(BaseSettings.delaytime, 45); // a real number in an integer column
             EXPECT_EQ(BaseSettings.trymax, 2);
             EXPECT_EQ(BaseSettings.readtimeout, 60);
             EXPECT_EQ(BaseSettings.isproxy, 0);
             EXPECT_FALSE(BaseSettings.ismini);
             EXPECT_TRUE(BaseSettings.isauto);
         }},
        {"update base set transrule='', transrule2='', transruleyd='<%content%>', userAgent='UA/1', "
         "lockpwd='  ', proxyURL='127.0.0.1', proxyport=8080, proxyget=1",
         [] {
             EXPECT_EQ(BaseSettings.transrule, DefaultTransRule);
             EXPECT_EQ(BaseSettings.transrule2, DefaultTransRule2);
             EXPECT_EQ(BaseSettings.transruleyd, QStringLiteral("<%content%>"));
             EXPECT_EQ(BaseSettings.userAgent, QStringLiteral("UA/1"));
             EXPECT_EQ(BaseSettings.proxyURL, QStringLiteral("127.0.0.1"));
             EXPECT_EQ(BaseSettings.proxyport, 8080);
             EXPECT_TRUE(BaseSettings.proxyget);
         }},
        {"update base set configs='{}'",
         [] {
             EXPECT_TRUE(BaseSettings.wsuseuser);
             EXPECT_FALSE(BaseSettings.wsuselatin);
             EXPECT_FALSE(BaseSettings.wsusenumer);
             EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral("x,w,"));
         }},
        {"update base set configs='{\"wordseg\":{\"useuserdict\":false,\"uselatin\":true,\"topattr\":\"n v  "
         "x\"}}'",
         [] {
             EXPECT_FALSE(BaseSettings.wsuseuser);
             EXPECT_TRUE(BaseSettings.wsuselatin);
             EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral("n,v,,x,"));
         }},
        {"update base set configs='{not json'",
         [] {
             EXPECT_TRUE(BaseSettings.wsuseuser);
             EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral("x,w,"));
             EXPECT_EQ(BaseSettings.configs, QStringLiteral("{not json"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.update);
        loadWith(folder, QString::fromUtf8(c.update));
        EXPECT_TRUE(BaseSettings.have);
        c.check();
    }
    EXPECT_EQ(BaseSettings.wsuserdict, folder.path() + QStringLiteral("Data/user.txt"));
    EXPECT_EQ(BaseSettings.wsbaddict, folder.path() + QStringLiteral("Data/bad.txt"));
    EXPECT_EQ(BaseSettings.apppath, folder.path().toUtf8());
}

TEST(Settings, ProxyPasswordIsReadThroughTheStore)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    SecretStore::setKeyFolder(folder.file(QStringLiteral("key")));
    bool ok = false;
    const QString stored = SecretStore::protect(QStringLiteral("pa'ss"), &ok);
    ASSERT_TRUE(ok);
    QSqlQuery update(DM->FConnbase());
    update.prepare(QStringLiteral("update base set proxypwd=:pwd"));
    for (const QString &value : {stored, QStringLiteral("pa'ss")}) { // protected, and the older plain form
        update.bindValue(QStringLiteral(":pwd"), value);
        ASSERT_TRUE(update.exec());
        LoadBaseSettings();
        EXPECT_EQ(BaseSettings.proxypwd, QStringLiteral("pa'ss"));
    }
    SecretStore::setKeyFolder(QString());
}

TEST(Settings, TimedPlansAndMissingRow)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    LoadBaseSettings();
    EXPECT_EQ(BaseSettings.allautoplan, QStringLiteral(","));
    EXPECT_EQ(BaseSettings.autoplan, QStringLiteral(","));

    loadWith(
        folder,
        QStringLiteral("insert into plan (id, name, istime) values (4, 'a', 1), (5, 'b', 0), (9, 'c', 1);"));
    EXPECT_EQ(BaseSettings.allautoplan, QStringLiteral(",4,9,"));

    BaseSettings.userAgent = QStringLiteral("changed by a run");
    loadWith(folder, QStringLiteral("delete from base;"));
    EXPECT_FALSE(BaseSettings.have);
    EXPECT_EQ(BaseSettings.userAgent, QStringLiteral("changed by a run")); // nothing else changes
    EXPECT_EQ(BaseSettings.allautoplan, QStringLiteral(",4,9,"));
}

TEST(Settings, IniPathAndLock)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    DataConfig.postsucceed = 5;
    loadWith(folder, QStringLiteral("update base set lockpwd='  '"));
    InitIniPath();
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_EQ(DataConfig.inipathname, folder.path() + QStringLiteral("Orvinta.ini"));
    EXPECT_EQ(DataConfig.postsucceed, 0);
    loadWith(folder, QStringLiteral("update base set lockpwd='hash'"));
    InitIniPath();
    EXPECT_TRUE(DataConfig.islock);
}

TEST(Settings, RegexLimitsComeFromTheIniFile)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    IniFile ini(folder.iniFile());
    ASSERT_TRUE(ini.writeInteger(OvIni::Regex, OvIni::RegexMatchLimit, 5000));
    ASSERT_TRUE(ini.writeString(OvIni::Regex, OvIni::RegexDepthLimit, QStringLiteral("-3")));
    InitIniPath();
    const RegexLimits defaults;
    EXPECT_EQ(regexLimits().matchLimit, 5000u);
    EXPECT_EQ(regexLimits().depthLimit, defaults.depthLimit);
    EXPECT_EQ(regexLimits().heapLimitKiB, defaults.heapLimitKiB);
    setRegexLimits(defaults);
}

TEST(RunState, StopFlagsAndWaits)
{
    int dispatches = 0;
    setIdleCallback([&] { ++dispatches; });

    StopRequested = true;
    WaitPumping(0);
    EXPECT_EQ(dispatches, 1); // one dispatch even with a stop pending
    WaitPumping(60000);       // a pending stop ends a wait at once
    EXPECT_EQ(dispatches, 1);

    WorkStateStart();
    EXPECT_FALSE(StopRequested);
    EXPECT_TRUE(Working);
    setIdleCallback([&] {
        if (++dispatches == 3)
            StopRequested = true; // the Stop button, pressed inside the wait
    });
    WaitPumping(60000);
    EXPECT_EQ(dispatches, 3);

    QList<bool> cursor;
    setBusyCursorHandler([&](bool busy) { cursor.append(busy); });
    Working = true;
    EXPECT_FALSE(TakeStopRequest(false));
    EXPECT_TRUE(Working);
    EXPECT_TRUE(cursor.isEmpty());
    EXPECT_TRUE(TakeStopRequest(true));
    EXPECT_FALSE(Working);
    EXPECT_EQ(cursor, QList<bool>{false});

    WorkStateStart();
    WorkStateStop();
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(Working);
    EXPECT_EQ(cursor.size(), 2);

    IdleSeconds = 12;
    TimedOut = true;
    BeginNetOp();
    EXPECT_TRUE(NetBusy);
    EXPECT_EQ(IdleSeconds, 0);
    EXPECT_FALSE(TimedOut);
    IdleSeconds = 3;
    TimedOut = true;
    EndNetOp();
    EXPECT_FALSE(NetBusy);
    EXPECT_EQ(IdleSeconds, 0);
    EXPECT_FALSE(TimedOut);

    setBusyCursorHandler({});
    setIdleCallback({});
    StopRequested = false;
}
