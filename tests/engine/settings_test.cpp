// Global settings from table base, the run-time record and the run-state routines.
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/idle.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/rules/regex.h"
#include "support/installers.h"
#include "support/programfolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// An ASSERT in a helper returns from the helper alone: a failed update skips the load and marks
// the test as failed, but the caller goes on.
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
    // The cases share one row that is not reset between them, so a column keeps its value until a
    // later case sets it. Their order therefore matters.
    const Case cases[] = {
        {"update base set trymax=0, readtimeout=15, delaytime=7",
         [] {
             // The loaded count is one more than the stored one: 0 gives 1 here and 3 gives 4 in
             // the next case. The run state receives the same number as NetAttempts.
             EXPECT_EQ(BaseSettings.trymax, 1);
             EXPECT_EQ(runState().NetAttempts, 1);
             EXPECT_EQ(BaseSettings.readtimeout, 15);
             EXPECT_EQ(runState().ReadTimeoutSeconds, 15);
             EXPECT_EQ(BaseSettings.delaytime, 7);
         }},
        {"update base set trymax=3", [] { EXPECT_EQ(BaseSettings.trymax, 4); }},
        {"update base set trymax=NULL, readtimeout=NULL, delaytime=NULL, reccj=NULL, transrule=NULL",
         [] {
             // NULL does not read as 0 in these columns: trymax becomes 2, where a stored 0 gave
             // 1, and the two times become 60 and 30. For reccj the default is 0 itself.
             EXPECT_EQ(BaseSettings.trymax, 2);
             EXPECT_EQ(runState().NetAttempts, 2);
             EXPECT_EQ(BaseSettings.readtimeout, 60);
             EXPECT_EQ(BaseSettings.delaytime, 30);
             EXPECT_EQ(BaseSettings.reccj, 0);
             EXPECT_EQ(BaseSettings.transrule, DefaultTransRule);
         }},
        {"update base set trymax='many', readtimeout='x', isproxy='', ismini='yes', isauto='1', "
         "delaytime=45.0",
         [] {
             EXPECT_EQ(BaseSettings.delaytime, 45); // a real number in an integer column
             // SQLite can keep text in an integer column, so 'many' and 'x' do reach the loader.
             // They give the same defaults as NULL, while the text '1' still reads as true for
             // isauto.
             EXPECT_EQ(BaseSettings.trymax, 2);
             EXPECT_EQ(BaseSettings.readtimeout, 60);
             EXPECT_EQ(BaseSettings.isproxy, 0);
             EXPECT_FALSE(BaseSettings.ismini);
             EXPECT_TRUE(BaseSettings.isauto);
         }},
        {"update base set transrule='', transrule2='', transruleyd='<%content%>', userAgent='UA/1', "
         "lockpwd='  ', proxyURL='127.0.0.1', proxyport=8080, proxyget=1",
         [] {
             // An empty rule text counts as missing and gets the default, as NULL did above. A
             // text that is not empty is taken unchanged, as transruleyd shows.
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
             // Valid JSON without a wordseg object gives the defaults for its settings.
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
             // Each blank turns into a comma and one more comma is added at the end. The two
             // blanks before the x therefore leave an empty entry: "n v  x" gives "n,v,,x,".
             EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral("n,v,,x,"));
         }},
        {"update base set configs='{not json'",
         [] {
             // The case before set this to false, so true here shows that unreadable JSON brings
             // the defaults back and does not keep the earlier values. The raw text still stays in
             // configs.
             EXPECT_TRUE(BaseSettings.wsuseuser);
             EXPECT_EQ(BaseSettings.wstopattr, QStringLiteral("x,w,"));
             EXPECT_EQ(BaseSettings.configs, QStringLiteral("{not json"));
         }},
    };
    for (const Case &c : cases) {
        // The checks run inside lambdas, so a failure there would not tell which update it belongs
        // to without this trace.
        SCOPED_TRACE(c.update);
        loadWith(folder, QString::fromUtf8(c.update));
        EXPECT_TRUE(BaseSettings.have);
        c.check();
    }
    // The names are joined to folder.path() without a separator, so that path has to end in a
    // slash.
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
    // The password contains a quote, so it is bound as a value and not written into the statement.
    QSqlQuery update(DM->FConnbase());
    update.prepare(QStringLiteral("update base set proxypwd=:pwd"));
    for (const QString &value : {stored, QStringLiteral("pa'ss")}) { // protected, and the older plain form
        update.bindValue(QStringLiteral(":pwd"), value);
        ASSERT_TRUE(update.exec());
        LoadBaseSettings();
        EXPECT_EQ(BaseSettings.proxypwd, QStringLiteral("pa'ss"));
    }
    // The key folder is static and outlives this test, while the program folder it points into
    // does not.
    SecretStore::setKeyFolder(QString());
}

TEST(Settings, TimedPlansAndMissingRow)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    LoadBaseSettings();
    // With no timed plan the list is a lone comma, not an empty text.
    EXPECT_EQ(BaseSettings.allautoplan, QStringLiteral(","));
    EXPECT_EQ(BaseSettings.autoplan, QStringLiteral(","));

    loadWith(
        folder,
        QStringLiteral("insert into plan (id, name, istime) values (4, 'a', 1), (5, 'b', 0), (9, 'c', 1);"));
    // Plan 5 has istime 0 and is left out. Every id has a comma on both sides, so a search for
    // ",4," cannot hit an id such as 14.
    EXPECT_EQ(BaseSettings.allautoplan, QStringLiteral(",4,9,"));

    // This text is not in the table, so finding it after the load proves that a missing row leaves
    // the field alone. The flag have is what tells the caller that there was no row.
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
    // A count other than zero is set first, so that the 0 expected below proves that InitIniPath
    // resets it.
    DataConfig.postsucceed = 5;
    // Two blanks count as no password and leave islock false. The text 'hash' further down turns
    // it on.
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
    // A negative limit is not taken over, so the depth limit stays at its default, just like the
    // heap limit, which is not written at all. The valid 5000 is used.
    ASSERT_TRUE(ini.writeString(OvIni::Regex, OvIni::RegexDepthLimit, QStringLiteral("-3")));
    InitIniPath();
    const RegexLimits defaults;
    EXPECT_EQ(regexLimits().matchLimit, 5000u);
    EXPECT_EQ(regexLimits().depthLimit, defaults.depthLimit);
    EXPECT_EQ(regexLimits().heapLimitKiB, defaults.heapLimitKiB);
    // The limits are global, so the defaults are put back for the tests that run later in this
    // process.
    setRegexLimits(defaults);
}

TEST(RunState, StopFlagsAndWaits)
{
    // The handlers installed below capture local variables by reference, so they must not stay
    // installed after this test.
    const RunStateGuard state;
    const ServicesGuard installed;
    int dispatches = 0;
    services().idle = [&] { ++dispatches; };

    runState().StopRequested = true;
    WaitPumping(0);
    EXPECT_EQ(dispatches, 1); // one dispatch even with a stop pending
    WaitPumping(60000);       // a pending stop ends a wait at once
    EXPECT_EQ(dispatches, 1);

    // Starting work clears the pending stop. If it stayed set, the next long wait would end at
    // once.
    WorkStateStart();
    EXPECT_FALSE(runState().StopRequested);
    EXPECT_TRUE(runState().Working);
    services().idle = [&] {
        // The counter already stands at 1, so the stop is set in the second dispatch of this wait.
        // The wait then ends without a third one, long before its 60 seconds are over.
        if (++dispatches == 3)
            runState().StopRequested = true; // the Stop button, pressed inside the wait
    };
    WaitPumping(60000);
    EXPECT_EQ(dispatches, 3);

    QList<bool> cursor;
    services().busyCursor = [&](bool busy) { cursor.append(busy); };
    runState().Working = true;
    runState().StopRequested = false;
    // With no stop pending the call changes nothing: work goes on and the cursor handler is not
    // called. With one pending, as below, it ends the work and reports the cursor as no longer
    // busy.
    EXPECT_FALSE(TakeStopRequest());
    EXPECT_TRUE(runState().Working);
    EXPECT_TRUE(cursor.isEmpty());
    runState().StopRequested = true;
    EXPECT_TRUE(TakeStopRequest());
    EXPECT_FALSE(runState().Working);
    EXPECT_EQ(cursor, QList<bool>{false});

    WorkStateStart();
    WorkStateStop();
    EXPECT_TRUE(runState().StopRequested);
    EXPECT_FALSE(runState().Working);
    // The list already held one entry, so starting and stopping work add one cursor call between
    // them.
    EXPECT_EQ(cursor.size(), 2);

    runState().IdleSeconds = 12;
    runState().TimedOut = true;
    BeginNetOp();
    EXPECT_TRUE(runState().NetBusy);
    EXPECT_EQ(runState().IdleSeconds, 0);
    EXPECT_FALSE(runState().TimedOut);
    // The values are set again because BeginNetOp has just cleared them. EndNetOp has to clear
    // them too, so that idle time counted in one operation is not carried into the next.
    runState().IdleSeconds = 3;
    runState().TimedOut = true;
    EndNetOp();
    EXPECT_FALSE(runState().NetBusy);
    EXPECT_EQ(runState().IdleSeconds, 0);
    EXPECT_FALSE(runState().TimedOut);
}
