#include "engine/platform/process.h"
#include "support/descriptors.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Process, ShellRunPassesArgumentsAsTheyAre)
{
    QTemporaryDir dir;
    // No shell sees the argument: the file gets exactly this name and nothing else runs.
    const QString oddName = dir.filePath(QStringLiteral("x; touch y $(id)"));
    EXPECT_EQ(ShellRun(QStringLiteral("touch"), QStringList{oddName}, true, true), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x; touch y $(id)")});
    EXPECT_EQ(ShellRun(QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 7\""), false, true), 7);
    EXPECT_EQ(ShellRun(dir.filePath(QStringLiteral("no-such-program")), QStringList{}, false, true), 65535);
    EXPECT_EQ(ShellRun(QString(), QStringList{}, false, false), 65535);
    EXPECT_EQ(ShellRun(QStringLiteral("true"), QStringList{}, false, false), 0);
}

TEST(Process, ADetachedProgramHoldsNoStreamOrPipeOfThisProcess)
{
    // A detached program outlives this process: a pipe or terminal handed down from here may close under it,
    // and a pipe it kept open would keep the pipe's reader waiting.
    InheritablePipe pipe;
    ASSERT_TRUE(pipe.isOpen());
    QTemporaryDir dir;
    const QString recorder = dir.filePath(QStringLiteral("recorder"));
    ASSERT_TRUE(installDescriptorRecorder(recorder));
    ASSERT_EQ(ShellRun(recorder, QStringList{}, false, false), 0);
    expectDetachedFromParent(waitForDescriptorRecord(recorder), pipe);
}
