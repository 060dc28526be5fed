#pragma once

#include <QString>
#include <QStringList>

#include <csignal>

// Processes as the updater sees them: through /proc, and only ever signalling the main program of its own
// program folder.
namespace ovrs {

// Whether a process with that id is running (not ended, not a zombie waiting to be reaped). Ids of 1 and
// below are never processes of ours: false.
bool ProcessExists(qint64 processId);

// Whether the running process with that id is the program file mainProgram (its executable, also after the
// file was replaced or deleted: the process then still runs the old file of that name). A process of
// another program, or one whose executable cannot be read, is not.
bool IsProcessOfProgram(qint64 processId, const QString &mainProgram);

// Sends the signal to the process only when it is a process of mainProgram; false when it is not or the
// signal could not be sent. The process is held by a descriptor while it is checked, so an id that is
// reused meanwhile is never signalled.
bool SignalProgramProcess(qint64 processId, const QString &mainProgram, int signal);

// Starts file with its arguments (never through a shell) in the working folder: 65535 when it cannot be
// started, 0 when started without waiting; with wait, the exit code once it has ended. The wait dispatches
// events and is given up when the update is cancelled.
int ShellExecuteWait(const QString &file, const QStringList &arguments, const QString &workingFolder,
                     bool show, bool wait);

// Waits that long while dispatching events; ends early when the update is cancelled. 0 does nothing.
void WaitPumping(int milliseconds);

} // namespace ovrs
