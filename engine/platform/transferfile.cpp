#include "engine/platform/transferfile.h"

#include "engine/platform/files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileIdentity identityOf(const struct stat &info)
{
    return FileIdentity{.device = quint64(info.st_dev), .inode = quint64(info.st_ino)};
}

bool isThatRegularFile(const struct stat &info, const FileIdentity &written)
{
    return S_ISREG(info.st_mode) && (!written.isValid() || identityOf(info) == written);
}

// Removes the entry name of the folder dirFd and, for a folder, everything below it; every level is opened
// without following a link, so a link anywhere below is removed itself.
void removeTree(int dirFd, const char *name)
{
    if (::unlinkat(dirFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            removeTree(fd, entry->d_name);
    }
    ::closedir(dir);
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

bool isSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name leads, without a link, to a regular file of the user running the program.
bool isUsersRegularFile(int dirFd, const char *name, struct stat *info)
{
    return ::fstatat(dirFd, name, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode) &&
           info->st_uid == ::getuid();
}

// Removes the user's own regular file at name when no one holds it with flock: a running copy holds its file
// for as long as it writes it. The lock is taken before the name goes, and only while the name still leads
// to the locked file.
void removeUnheldFile(int dirFd, const char *name)
{
    struct stat named
    {
    };
    if (!isUsersRegularFile(dirFd, name, &named))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    struct stat still
    {
    };
    if (::fstat(fd, &opened) == 0 && isSameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        isUsersRegularFile(dirFd, name, &still) && isSameFile(still, opened))
        ::unlinkat(dirFd, name, 0);
    ::close(fd);
}

// A journal file SQLite made beside a file of a template goes once that file is gone: while the file is there
// a running copy may still use it.
void removeOrphanedJournal(int dirFd, const QByteArray &name)
{
    const QByteArray madeFile = name.left(name.lastIndexOf('-'));
    struct stat info
    {
    };
    if (::fstatat(dirFd, madeFile.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
        isUsersRegularFile(dirFd, name.constData(), &info))
        ::unlinkat(dirFd, name.constData(), 0);
}

} // namespace

bool OpenedFile::adopt(int fd, const FileIdentity &written)
{
    close();
    struct stat info
    {
    };
    if (fd < 0)
        return false;
    if (::fstat(fd, &info) != 0 || !isThatRegularFile(info, written)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_identity = identityOf(info);
    return true;
}

qint64 OpenedFile::size() const
{
    struct stat info
    {
    };
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : -1;
}

qint64 OpenedFile::readAt(char *data, qint64 size, qint64 offset) const
{
    for (;;) {
        const ssize_t read = ::pread(m_fd, data, size_t(size), off_t(offset));
        if (read < 0 && errno == EINTR)
            continue;
        return read;
    }
}

bool OpenedFile::setMode(mode_t mode)
{
    return m_fd >= 0 && ::fchmod(m_fd, mode) == 0;
}

bool OpenedFile::keepPrivate(unsigned privateMode, bool *repaired)
{
    return m_fd >= 0 && KeepPrivate(m_fd, privateMode, repaired);
}

bool OpenedFile::sync()
{
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

bool OpenedFile::close()
{
    if (m_fd < 0)
        return true;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

bool NewFile::create(mode_t mode)
{
    close();
    const QByteArray name = QFile::encodeName(m_path);
    // Whatever stands at the name goes (a folder does not, and then the name cannot be used).
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    return adopt(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

bool NewFile::write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

FileIdentity IdentityOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return identityOf(info);
}

bool IsWrittenFile(const QString &path, const FileIdentity &written)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && isThatRegularFile(info, written);
}

bool WrittenFile::open(const QString &path, const FileIdentity &written)
{
    // O_NONBLOCK: a FIFO planted at the name must not hold the open; it is refused like any other file
    // that is not regular.
    return adopt(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC),
                 written);
}

QByteArray WrittenFile::readAll(qint64 maxBytes, bool *ok) const
{
    *ok = false;
    const qint64 total = size();
    if (total < 0 || total > maxBytes)
        return {};
    QByteArray bytes(total, Qt::Uninitialized);
    for (qint64 done = 0; done < total;) {
        const qint64 read = readAt(bytes.data() + done, total - done, done);
        if (read <= 0)
            return {};
        done += read;
    }
    *ok = true;
    return bytes;
}

bool SetModeOfWrittenFile(const QString &path, mode_t mode, const FileIdentity &written)
{
    WrittenFile file;
    return file.open(path, written) && file.setMode(mode);
}

bool RenameWrittenFile(const QString &from, const QString &to, const FileIdentity &written)
{
    if (!IsWrittenFile(from, written))
        return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RemoveLeftoverTemporaries(const QString &folder, const QString &pattern, Leftovers kind)
{
    const QStringList names =
        QDir(folder).entryList({pattern + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot | QDir::CaseSensitive);
    QStringList parts = pattern.split(u'*');
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        parts.join(QStringLiteral(".*")) + QStringLiteral("[A-Za-z0-9]{6}(-journal|-wal|-shm)?")));
    QList<QByteArray> made;
    QList<QByteArray> journals; // SQLite's, beside a file made from the template
    for (const QString &name : names) {
        const QRegularExpressionMatch match = temporary.match(name);
        if (match.hasMatch())
            (match.capturedLength(1) == 0 ? made : journals).append(QFile::encodeName(name));
    }
    if (made.isEmpty() && journals.isEmpty())
        return;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    for (const QByteArray &name : std::as_const(made)) {
        if (kind == Leftovers::Folders)
            removeTree(dirFd, name.constData());
        else
            removeUnheldFile(dirFd, name.constData());
    }
    if (kind == Leftovers::HeldFiles) {
        for (const QByteArray &name : std::as_const(journals))
            removeOrphanedJournal(dirFd, name);
    }
    ::close(dirFd);
}
