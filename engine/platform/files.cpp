#include "engine/platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace {
bool statOf(const QString &path, struct stat *info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part and the last part of a path as written (no cleaning: "x/.." must stay for the system to
// follow, links included). A relative path is taken from the current folder.
void splitPath(const QString &path, QString *folder, QString *name)
{
    const QString full = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    const qsizetype slash = full.lastIndexOf(u'/');
    *folder = slash == 0 ? QStringLiteral("/") : full.left(slash);
    *name = full.mid(slash + 1);
}
} // namespace

QString FolderWithSlash(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

bool IsSameFile(const QString &a, const QString &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return statOf(a, &first) && statOf(b, &second) && sameNode(first, second);
}

bool IsPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

bool KeepPrivate(int fd, unsigned privateMode, bool *repaired)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    if ((info.st_mode & 077) == 0)
        return true;
    if (::fchmod(fd, mode_t(privateMode)) != 0)
        return false;
    *repaired = true;
    return true;
}

bool IsFileOfFolder(const QString &path, const QString &folder, const QString &name)
{
    struct stat pathInfo
    {
    };
    struct stat fileInfo
    {
    };
    const bool pathExists = statOf(path, &pathInfo);
    const bool fileExists = statOf(FolderWithSlash(folder) + name, &fileInfo);
    if (pathExists && fileExists)
        return sameNode(pathInfo, fileInfo);
    if (pathExists != fileExists)
        return false;
    // Neither exists yet: the same place if the folders are one and the names are equal.
    QString pathFolder;
    QString pathName;
    splitPath(path, &pathFolder, &pathName);
    struct stat pathFolderInfo
    {
    };
    struct stat folderInfo
    {
    };
    return pathName == name && statOf(pathFolder, &pathFolderInfo) && statOf(folder, &folderInfo) &&
           sameNode(pathFolderInfo, folderInfo);
}

bool CopyFileStream(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.exists() || in.size() <= 0 || IsSameFile(source, target) || !in.open(QIODevice::ReadOnly))
        return false;
    // The copy goes to a temporary file beside the target that replaces it only once it is whole, so a
    // failed copy leaves the old target as it was (and a running program's file is replaced, not
    // rewritten). The target's permissions are kept.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 chunkSize = 1 << 20;
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        copied += chunk.size();
    }
    return copied == in.size() && out.commit();
}

bool matchesFileMask(const QString &name, const QString &mask)
{
    // Greedy matching with one back-tracking point: the last "*" seen.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask.at(m) == u'?' || mask.at(m) == name.at(n))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask.at(m) == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

void DeleteFilesByMask(const QString &pathMask)
{
    const QFileInfo maskInfo(pathMask);
    const QString nameMask = maskInfo.fileName();
    if (nameMask.isEmpty())
        return;
    const QDir folder = maskInfo.dir();
    // Names only, in the order the folder gives them: a folder of many files costs no record per file.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        if (!matchesFileMask(name, nameMask))
            continue;
        if (!QFile::remove(folder.filePath(name)))
            return;
    }
}
