#pragma once

#include "updater/updatelist.h"

#include <QString>

#include <optional>

// The file work of an update: where each listed file goes, its download and check, and putting files in
// place by renaming (one step each, which also replaces a running program's file). Everything stays inside
// the program folder.
namespace ovrs {

struct InstallTarget
{
    QString base;   // the program folder and the file's path, with "/" (archives extract below it)
    QString folder; // base and the folders of the file's name, with "/"
    QString leaf;   // the last segment of the file's name

    QString file() const { return folder + leaf; }
    // Where the checked download waits until it is installed.
    QString upFile() const { return file() + QStringLiteral("._up"); }
};

// Makes the folders of a listed file; nullopt when they cannot be made or, once made, lead outside the
// program folder (through a symbolic link).
std::optional<InstallTarget> PrepareTarget(const QString &programFolder, const TRdownfile &file);

// Whether path lies inside folder (or is it), both with every link resolved; false when either is missing.
bool LiesInside(const QString &path, const QString &folder);

// Downloads the file as its upFile, up to 3 attempts, each accepted only when the file has the listed size
// and SHA-256; a refused download is deleted. False after 3 failures or when the update is cancelled.
bool DownloadChecked(const TRdownfile &file, const InstallTarget &target);

// Renames from over to in one step. The file gets the old file's permission bits when one is replaced, or
// rwxr-xr-x when executable is asked for.
bool RenameIntoPlace(const QString &from, const QString &to, bool executable);

// Moves every file below staging to the same place below base, making the folders on the way; false at the
// first file that cannot be moved or would land outside programFolder.
bool MoveStagedFiles(const QString &staging, const QString &base, const QString &programFolder);

// How many bytes an archive of that size may unpack to before it counts as an archive bomb.
qint64 ExtractionLimit(qint64 archiveSize);

} // namespace ovrs
