#pragma once

#include "engine/platform/transferfile.h"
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
// and SHA-256; a refused download is deleted. The file written when one checked out; nullopt after 3
// failures or when the update is cancelled.
std::optional<FileIdentity> DownloadChecked(const TRdownfile &file, const InstallTarget &target);

// Renames from over to in one step, only when from is a regular file and no link (the identified one when
// written is valid); a link standing at to is replaced, never followed. The mode is set on the open file
// first: rwxr-xr-x when executable is asked for, else the replaced file's permission bits.
bool RenameIntoPlace(const QString &from, const QString &to, bool executable,
                     const FileIdentity &written = {});

// Moves every file below staging to the same place below base, making the folders on the way; false at the
// first file that cannot be moved or would land outside programFolder.
bool MoveStagedFiles(const QString &staging, const QString &base, const QString &programFolder);

// How many bytes an archive of that size may unpack to before it counts as an archive bomb.
qint64 ExtractionLimit(qint64 archiveSize);

} // namespace ovrs
