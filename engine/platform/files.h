#pragma once

#include <QString>

// Whole-file chores of the engine: copying a file and deleting the files a mask names. None keeps state.

// The folder with a "/" at its end (one ending in "\" keeps it), so that a file name can follow.
QString FolderWithSlash(const QString &folder);
// Whether both names lead to one file (one device and inode, also through symbolic links); false when
// either is missing.
bool IsSameFile(const QString &a, const QString &b);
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
