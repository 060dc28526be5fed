#include "engine/platform/singleinstance.h"

#include "engine/platform/files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString &lockFile)
{
    release();
    const QByteArray path = QFile::encodeName(lockFile);
    // Looked at first, so that nothing but a regular file (no device, no FIFO) is ever opened.
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) == 0 && !IsPlainFile(info))
        return Result::NotOwnFile;
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ELOOP ? Result::NotOwnFile : Result::Unavailable; // ELOOP: a link put there since
    if (::fstat(fd, &info) != 0 || !IsPlainFile(info)) {
        ::close(fd);
        return Result::NotOwnFile;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

void SingleInstanceLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor releases the lock
        m_fd = -1;
    }
}

QString SingleInstanceLock::lockFileOf(const QString &programFolder)
{
    return programFolder + QStringLiteral("OV3base.lock");
}
