#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the updater was asked to do: its mode and, from the main program's argument vector
// (engine/platform/updaterargs.h), the main program's process, path, program word and restart argument.
namespace ovrs {

enum UpdaterModes
{
    ModeRestart = 0,     // wait for the main program to end, then start it again
    ModeAutomatic = 1,   // check and update without a window, then start the main program again
    ModeInteractive = 2, // check, show the window, update when the user asks
    ModeStandalone = 3,  // started by hand: as 2, with the program word and name from Orvinta.ini
};

struct UpdaterContext
{
    int UpdaterMode = ModeStandalone;
    qint64 MainProcessId = 0;
    // The main program's path as the command line gave it. Only shown: the program started again is
    // always OV3base of the updater's own folder.
    QString MainProgramPath{};
    // A blank and the extra argument ("/auto"), or empty.
    QString RestartArgs{};
    QString ProductType{};
};

// Reads the argument vector (item 0 the updater itself). More than 4 items: mode, process id, the main
// program's quoted argument list (its first argument is the path), program word and, with exactly 6 items,
// the extra argument. 4 items or fewer: standalone. nullopt, with a message naming the value in *error, when
// the mode or the process id is not a decimal integer. Process ids of 1 and below mean none (0).
std::optional<UpdaterContext> ReadCommandLine(const QStringList &items, QString *error);

// The arguments the main program is started again with: the extra argument alone, or none.
QStringList RestartArguments(const UpdaterContext &context);

} // namespace ovrs
