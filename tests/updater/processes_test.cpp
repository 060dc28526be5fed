// Processes as the updater sees them: which ids count, which process is the main program, and waits that
// a closing window gives up.
#include "support/descriptors.h"
#include "support/updaterfixtures.h"
#include "updater/mainprogram.h"
#include "updater/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovrs;

namespace {

// A program that is not the main program: a plain sleep.
class Sleeper
{
public:
    Sleeper()
    {
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        m_process.waitForStarted();
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() { return !m_process.waitForFinished(200); }

private:
    QProcess m_process;
};

} // namespace

TEST(UpdaterProcesses, OnlyTheFoldersMainProgramIsEverSignalled)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("OV3base"));
    ASSERT_TRUE(installFakeMainProgram(program));
    StartedProgram main;
    ASSERT_TRUE(main.start(program));
    Sleeper stranger;

    struct Case
    {
        const char *name;
        qint64 pid;
        bool exists;
        bool isMain;
    };
    const Case cases[] = {
        {"-1", -1, false, false},
        {"0", 0, false, false},
        {"1 (init)", 1, false, false},
        {"99999999", 99999999, false, false},
        {"this test", QCoreApplication::applicationPid(), true, false},
        {"an unrelated sleep", stranger.pid(), true, false},
        {"the main program", main.pid(), true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProcessExists(c.pid), c.exists) << c.name;
        EXPECT_EQ(IsProcessOfProgram(c.pid, program), c.isMain) << c.name;
        if (!c.isMain) {
            EXPECT_FALSE(SignalProgramProcess(c.pid, program, SIGTERM)) << c.name;
        }
    }
    EXPECT_TRUE(stranger.running());
    // A copy of the same program in another folder is another program.
    EXPECT_FALSE(IsProcessOfProgram(main.pid(), dir.filePath(QStringLiteral("other/OV3base"))));

    // Replaced by a rename (as an update does), the running program still counts as the main program.
    const QString replacement = dir.filePath(QStringLiteral("new"));
    ASSERT_TRUE(installFakeMainProgram(replacement));
    ASSERT_EQ(std::rename(replacement.toLocal8Bit().constData(), program.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(IsProcessOfProgram(main.pid(), program));

    EXPECT_TRUE(SignalProgramProcess(main.pid(), program, SIGTERM));
    ASSERT_TRUE(main.waitFinished());
    EXPECT_EQ(main.process().exitCode(), 0);
    EXPECT_FALSE(IsProcessOfProgram(main.pid(), program)); // ended (and reaped, or a zombie)
}

TEST(UpdaterProcesses, ShellExecuteWaitReturnsTheExitCodeAndGivesUpWhenCancelled)
{
    NetStateGuard cleanNetState;
    QTemporaryDir dir;
    EXPECT_EQ(
        ShellExecuteWait(QStringLiteral("/bin/sh"), {"-c", "pwd > here; exit 3"}, dir.path(), true, true), 3);
    EXPECT_EQ(readTestFile(dir.filePath(QStringLiteral("here"))).trimmed(),
              QDir(dir.path()).canonicalPath().toUtf8());
    EXPECT_EQ(ShellExecuteWait(dir.filePath(QStringLiteral("missing")), {}, dir.path(), true, true), 65535);

    // A program that never ends: the wait goes as soon as the update is cancelled, and the program with it.
    QElapsedTimer clock;
    clock.start();
    int idleCalls = 0;
    Installed idle(services().idle, [&] {
        if (++idleCalls == 3)
            netState().UpdateCancelled = true;
    });
    EXPECT_EQ(ShellExecuteWait(QStringLiteral("/bin/sh"), {"-c", "echo $$ > pid; exec sleep 600"}, dir.path(),
                               true, true),
              65535);
    EXPECT_LT(clock.elapsed(), 10000);
    const qint64 pid = readTestFile(dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
    EXPECT_FALSE(ProcessExists(pid));

    clock.restart();
    ovrs::WaitPumping(5000); // cancelled: returns at once
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(UpdaterProcesses, StartMainProgramStartsOnlyThisFoldersProgramWhenItIsNotRunning)
{
    TestProgramFolder folder;
    const QString program = MainProgramFile();
    ASSERT_EQ(program, folder.file(QStringLiteral("OV3base")));
    ASSERT_TRUE(installFakeMainProgram(program));
    StartedProgram running;
    ASSERT_TRUE(running.start(program));

    UpdaterContext context{.UpdaterMode = ModeAutomatic,
                           .MainProcessId = running.pid(),
                           .MainProgramPath = QStringLiteral("/usr/bin/some-other-program"),
                           .RestartArgs = QStringLiteral(" /auto")};
    EXPECT_FALSE(StartMainProgram(context)); // still running: nothing started
    EXPECT_EQ(startRecords(program).size(), 1);

    ASSERT_TRUE(SignalProgramProcess(running.pid(), program, SIGTERM));
    ASSERT_TRUE(running.waitFinished());
    EXPECT_TRUE(StartMainProgram(context));
    ASSERT_TRUE(waitForStarts(program, 2));
    const QList<StartRecord> records = startRecords(program);
    bool restartedWithAuto = false;
    for (const StartRecord &record : records)
        restartedWithAuto = restartedWithAuto || record.arguments == QStringList{"/auto"};
    EXPECT_TRUE(restartedWithAuto);
    killRecordedStarts(program);
}

TEST(UpdaterProcesses, TheRestartedMainProgramHoldsNoStreamOrPipeOfTheUpdater)
{
    // The updater ends right after the restart; its output may be a pipe that closes with it.
    TestProgramFolder folder;
    InheritablePipe pipe;
    ASSERT_TRUE(pipe.isOpen());
    ASSERT_TRUE(installDescriptorRecorder(MainProgramFile()));
    ASSERT_TRUE(LaunchMainProgram(UpdaterContext{.UpdaterMode = ModeAutomatic}));
    expectDetachedFromParent(waitForDescriptorRecord(MainProgramFile()), pipe);
}
