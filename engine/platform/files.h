#pragma once

#include <QString>

struct stat;

// Whole-file chores of the engine: copying a file and deleting the files a mask names. None keeps state.

// The folder with a "/" at its end (one ending in "\" keeps it), so that a file name can follow.
QString FolderWithSlash(const QString &folder);
// Whether both names lead to one file (one device and inode, also through symbolic links); false when
// either is missing.
bool IsSameFile(const QString &a, const QString &b);
// Whether path names the file `name` of `folder` as a file, however it is spelt: the same device and inode
// when both exist (also through links); when one of them does not exist yet, a path whose own folder is
// that folder (by device and inode) and whose last part is name. So a target that would create the file
// counts as the file.
bool IsFileOfFolder(const QString &path, const QString &folder, const QString &name);
// Whether what stat or lstat found is a regular file with no other name (the other name of a hard link may
// lie outside the folder): the only kind of file the program locks or changes the mode of by a name of its
// folder.
bool IsPlainFile(const struct stat &info);
// Takes every access of others (group and the rest) away from an open file or folder: when its mode allows
// them anything it becomes privateMode. False when that fails; *repaired says that a mode was changed.
bool KeepPrivate(int fd, unsigned privateMode, bool *repaired);
// Copies a non-empty source whole into the target (created, or replaced when it exists). False when the
// source is missing or empty (no target is made then), when source and target are one file, and on any
// error; the target is replaced in one step (a temporary file beside it renamed over it), so it is never
// left half written.
bool CopyFileStream(const QString &source, const QString &target);
// Deletes the files of the mask's folder whose names match the mask's name part ("*" any run, "?" one
// character, everything else literal). The first file that cannot be deleted ends the deletion; the
// process's current folder is never changed.
void DeleteFilesByMask(const QString &pathMask);
// True when the name matches a mask of "*" and "?" wildcards, case-sensitively.
bool matchesFileMask(const QString &name, const QString &mask);
