/*
 * Puts a recording shell script in a program's place, waits for the descriptor list it writes and
 * checks that list for the null device and for the name of a test pipe.
 */
#include "support/descriptors.h"

#include "support/programfolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

bool installDescriptorRecorder(const QString &path)
{
    // The list is taken before the shell redirects anything of its own.
    const QByteArray script = "#!/bin/sh\n"
                              "fds=$(ls -l /proc/$$/fd)\n"
                              "echo \"$fds\" > \"$0.fds.part\"\n"
                              "mv \"$0.fds.part\" \"$0.fds\"\n";
    return writeTestFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString waitForDescriptorRecord(const QString &path, int waitMs)
{
    QFile record(path + QStringLiteral(".fds"));
    const QDeadlineTimer deadline(waitMs);
    // The script renames its finished list into place, so a record that exists is complete.
    while (!record.exists() && !deadline.hasExpired())
        QThread::msleep(10);
    return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
}

InheritablePipe::InheritablePipe()
{
    struct stat info
    {
    };
    // Both ends share one inode, so the name taken from the read end also finds the write end.
    if (::pipe(m_ends) == 0 && ::fstat(m_ends[0], &info) == 0)
        m_name = QStringLiteral("pipe:[%1]").arg(info.st_ino);
}

InheritablePipe::~InheritablePipe()
{
    for (const int end : m_ends) {
        if (end >= 0)
            ::close(end);
    }
}

void expectDetachedFromParent(const QString &record, const InheritablePipe &pipe)
{
    // An empty record would pass the pipe check below without showing anything.
    ASSERT_FALSE(record.isEmpty());
    for (const char *stream : {" 0 -> /dev/null", " 1 -> /dev/null", " 2 -> /dev/null"})
        EXPECT_TRUE(record.contains(QLatin1String(stream))) << stream << "\n" << record.toStdString();
    EXPECT_FALSE(record.contains(pipe.name())) << record.toStdString();
}
