/*
 * Resolves the program folder and tells whether a path is one of the files the program keeps in
 * it. The override that setProgramFolder stores is shared state: later ProgramFolder calls, and
 * IsProgramOwnFile through them, follow it. Folders are returned with a trailing slash, so a file
 * name can be appended directly.
 */
#include "engine/platform/programfolder.h"

#include "engine/platform/files.h"
#include "engine/platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
} // namespace

QString ProgramFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString &folder)
{
    // absolutePath fixes a relative folder against the current directory now, so a later change of
    // directory does not move it. It also drops a trailing slash, which is put back once; "/"
    // stays "/".
    folderOverride() = folder.isEmpty() ? QString() : withTrailingSlash(QDir(folder).absolutePath());
}

QStringList ProgramOwnFileNames()
{
    QStringList names;
    for (const QString &database : {QStringLiteral("ov.sdb"), QStringLiteral("data.sdb")})
        names << database << database + QStringLiteral("-wal") << database + QStringLiteral("-shm")
              << database + QStringLiteral("-journal");
    names << QStringLiteral("ovmain.sql") << QStringLiteral("Orvinta.ini")
          << QFileInfo(SingleInstanceLock::lockFileOf(QString())).fileName() << QStringLiteral("ov.sdb.imbak")
          << QStringLiteral("OV3base") << QStringLiteral("ovrs") << QStringLiteral("ovmdbread");
    return names;
}

bool IsProgramOwnFile(const QString &path)
{
    const QString folder = ProgramFolder();
    const QStringList names = ProgramOwnFileNames();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString &name) { return IsFileOfFolder(path, folder, name); });
}

qint64 GetFileSize64(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A folder counts as no file; 0 is left to mean an empty file.
    if (!info.exists() || info.isDir())
        return -1;
    return info.size();
}
