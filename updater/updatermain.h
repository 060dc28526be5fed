#pragma once

#include "updater/commandline.h"
#include "updater/session.h"

#include <QString>
#include <QStringList>

#include <functional>

// The updater's main block: reads the argument vector and runs the mode it names.
//   0 restart:     no window; waits for the main program's process to end, then starts it again.
//   1 automatic:   no window (no display needed); checks, installs what is listed, starts the main program
//                  again.
//   2 interactive: the window, the user starts the update.
//   3 standalone:  as 2, started by hand, with the program word and name from Orvinta.ini.
// Any other mode ends at once. Modes 1 to 3 hold the lock file "ovrs.lock" of the program folder: a second
// updater there ends at once, and so does one that finds a link or any file but a plain regular one at that
// name (left as it is).
namespace ovrs {

struct UpdaterUi
{
    // Modes 2 and 3: shows the window over a session of the context and returns the exit code once it has
    // closed.
    std::function<int(UpdaterContext &context)> runWindow{};
};

struct UpdaterTimings
{
    // How often mode 0 looks whether the main program has ended.
    int restartPollMs = 100;
    SessionTimings session{};
};

inline const QString UpdaterLockFileName = QStringLiteral("ovrs.lock");

// The exit code: 0 after a mode ran (whatever it found), 1 when another updater holds the folder or its lock
// file is not its own, 2 for a command line that cannot be read (its message on the standard error).
int UpdaterMain(const QStringList &items, const UpdaterUi &ui, const UpdaterTimings &timings = {});

// Mode 0 alone.
void RunRestartMode(const UpdaterContext &context, int pollMs);

} // namespace ovrs
