#pragma once

#include <QString>
#include <QStringList>

// Small file, process and list chores of the engine. None keeps state.

// Copies a non-empty source whole into the target (created, or emptied first when it exists). False when the
// source is missing or empty (no target is made then) and on any error.
bool CopyFileStream(const QString &source, const QString &target);
// Deletes the files of the mask's folder whose names match the mask's name part ("*" any run, "?" one
// character, everything else literal). The first file that cannot be deleted ends the deletion; the
// process's current folder is never changed.
void DeleteFilesByMask(const QString &pathMask);
// True when the name matches a mask of "*" and "?" wildcards, case-sensitively.
bool matchesFileMask(const QString &name, const QString &mask);
// Appends length / width + 1 pieces of the text of the given width; the last holds the rest (maybe empty).
void SplitFixedWidth(const QString &text, int width, QStringList &list);
// The integer part, plus 1 when the number has a positive fractional part.
qint64 RoundUp(double number);
// Starts a program with its arguments as they are, never through a shell; a file that is not a program is
// handed to the desktop's opener. 65535 when it could not be started, 0 when started without waiting,
// otherwise the exit code once it has ended (the idle callback runs while waiting). `show` has no meaning
// for programs started here and is accepted for the callers' sake.
int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait);
// The same with the arguments in one text, split where a command line would split them (quotes respected,
// nothing else interpreted).
int ShellRun(const QString &file, const QString &parameters, bool show, bool wait);

// The system browser's emulation mode and version are a Windows registry matter with no meaning here: the
// embedded browser is always current, so setting the mode succeeds without doing anything and the version
// reads as "11".
bool SetIeEmulation(int value);
QString GetIeVersion();

// With more than one line, the lines become their integer values sorted ascending (not a number counts as 0).
void SortIntStrings(QStringList &lines);
// For index 0 to 8, every occurrence of the marker (ignoring case) becomes "$1" to "$9"; otherwise nothing.
QString ReplaceByGroupRef(const QString &marker, int index, const QString &text);
