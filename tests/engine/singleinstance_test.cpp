// One running copy per program folder.
#include "engine/platform/singleinstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
