#include "engine/platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FolderWithSlash(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

bool CopyFileStream(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.exists() || in.size() <= 0 || !in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 chunkSize = 1 << 20;
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        copied += chunk.size();
    }
    return out.flush() && copied == in.size();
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
    for (const QFileInfo &file :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!matchesFileMask(file.fileName(), nameMask))
            continue;
        if (!QFile::remove(file.absoluteFilePath()))
            return;
    }
}
