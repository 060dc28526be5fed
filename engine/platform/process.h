#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// Starts a program with its arguments as they are, never through a shell; a file that is not a program is
// handed to the desktop's opener. 65535 when it could not be started, 0 when started without waiting,
// otherwise the exit code once it has ended (the idle callback runs while waiting). `show` has no meaning
// for programs started here and is accepted for the callers' sake.
int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait);
// The same with the arguments in one text, split where a command line would split them (quotes respected,
// nothing else interpreted).
int ShellRun(const QString &file, const QString &parameters, bool show, bool wait);

struct ShellRunRequest
{
    QString file;
    QStringList arguments{};
    bool show = true;
    bool wait = false;
    // The started program's working folder; empty keeps this process's.
    QString workingFolder{};
    // Asked while waiting; true gives the wait up: the program is asked to end (SIGTERM), killed when it
    // has not ended a few seconds later, and the result is 65535.
    std::function<bool()> giveUp{};
};
int ShellRun(const ShellRunRequest &request);

// Starts the process as it is set up (program, arguments, working folder) detached, with the null device
// for its standard input, output and error: it outlives this process, and a terminal or pipe given to this
// process may close under it, which would end the other program at its next write (SIGPIPE). False when it
// could not be started (process.errorString() says why).
bool StartDetached(QProcess &process, qint64 *processId = nullptr);
