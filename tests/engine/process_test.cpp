#include "engine/platform/process.h"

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
