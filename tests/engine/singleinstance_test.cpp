// One running copy per program folder.
#include "engine/platform/singleinstance.h"
#include "support/programfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using Result = SingleInstanceLock::Result;

TEST(SingleInstance, OneHolderPerFolder)
{
    QTemporaryDir a;
    QTemporaryDir b;
    const QString lockA = SingleInstanceLock::lockFileOf(a.path() + u'/');
    SingleInstanceLock first;
    ASSERT_EQ(first.acquire(lockA), Result::Acquired);

    SingleInstanceLock second;
    EXPECT_EQ(second.acquire(lockA), Result::HeldElsewhere);
    EXPECT_EQ(second.acquire(SingleInstanceLock::lockFileOf(b.path() + u'/')), Result::Acquired);

    first.release();
    SingleInstanceLock third;
    EXPECT_EQ(third.acquire(lockA), Result::Acquired);

    SingleInstanceLock nowhere;
    EXPECT_EQ(nowhere.acquire(a.path() + QStringLiteral("/no/such/folder/OV3base.lock")),
              Result::Unavailable);
}

TEST(SingleInstance, AStartedProgramDoesNotInheritTheLock)
{
    QTemporaryDir dir;
    const QString lock = SingleInstanceLock::lockFileOf(dir.path() + u'/');
    SingleInstanceLock holder;
    ASSERT_EQ(holder.acquire(lock), Result::Acquired);

    QProcess child; // stands in for the updater: it runs until its input closes
    child.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(child.waitForStarted());
    holder.release();

    SingleInstanceLock next;
    EXPECT_EQ(next.acquire(lock), Result::Acquired);
    child.closeWriteChannel();
    child.waitForFinished();
}

// The lock file is the program's own: a link at its name (to a file elsewhere, or leading nowhere yet), a
// file with another name, a FIFO or a folder is neither followed, nor locked, nor removed, and nothing is
// made where a link leads. The program refuses to start then.
TEST(SingleInstance, ALinkOrForeignFileAtTheLockNameIsLeftAlone)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString lock = SingleInstanceLock::lockFileOf(dir.path() + u'/');
    const QString target = outside.filePath(QStringLiteral("someone-elses"));
    ASSERT_TRUE(writeTestFile(target, "not the program's"));
    const QString nowhere = outside.filePath(QStringLiteral("nowhere"));
    struct Case
    {
        const char *name;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"a link to a file elsewhere", [&] { return QFile::link(target, lock); }},
        {"a dangling link", [&] { return QFile::link(nowhere, lock); }},
        {"a hard link", [&] { return ::link(QFile::encodeName(target), QFile::encodeName(lock)) == 0; }},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(lock), 0644) == 0; }},
        {"a folder", [&] { return QDir().mkdir(lock); }},
    };
    const FileState targetBefore = FileState::of(target);
    for (const Case &c : cases) {
        ASSERT_TRUE(c.make()) << c.name;
        const FileState atLock = FileState::of(lock);
        SingleInstanceLock taken;
        EXPECT_EQ(taken.acquire(lock), Result::NotOwnFile) << c.name;
        EXPECT_EQ(FileState::of(lock), atLock) << c.name << ": left as it was";
        EXPECT_EQ(FileState::of(target), targetBefore) << c.name;
        EXPECT_FALSE(FileState::of(nowhere).exists) << c.name;
        ASSERT_TRUE(QFile::remove(lock) || QDir().rmdir(lock)) << c.name;
    }
}
