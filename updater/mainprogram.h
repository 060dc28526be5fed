#pragma once

#include "updater/commandline.h"

#include <QString>

// The main program as the updater knows it: always OV3base of the updater's own program folder, never a
// path from the command line or from Orvinta.ini.
namespace ovrs {

inline const QString MainProgramFileName = QStringLiteral("OV3base");

// ProgramFolder() + "OV3base".
QString MainProgramFile();

// Whether the process MainProcessId is still the running main program (an id of another program counts as
// ended).
bool MainProgramRunning(const UpdaterContext &context);

// Starts the main program, with the restart arguments and the program folder as working folder, when
// MainProcessId is 0 or that process is no longer the running main program; false when it was not started.
bool StartMainProgram(const UpdaterContext &context);
// The same without looking at the running process first.
bool LaunchMainProgram(const UpdaterContext &context);

} // namespace ovrs
