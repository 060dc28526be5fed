/*
 * Checks whether the main program still runs and launches it from the program folder;
 * StartMainProgram launches only when that check finds none, LaunchMainProgram regardless.
 */
#include "updater/mainprogram.h"

#include "engine/platform/process.h"
#include "engine/platform/programfolder.h"
#include "updater/processes.h"

namespace ovrs {

QString MainProgramFile()
{
    return ProgramFolder() + MainProgramFileName;
}

bool MainProgramRunning(const UpdaterContext &context)
{
    // An id of 0 matches nothing; the program file is compared too, because the system can reuse
    // process ids.
    return context.MainProcessId != 0 && IsProcessOfProgram(context.MainProcessId, MainProgramFile());
}

bool StartMainProgram(const UpdaterContext &context)
{
    return !MainProgramRunning(context) && LaunchMainProgram(context);
}

bool LaunchMainProgram(const UpdaterContext &context)
{
    return ShellRun(ShellRunRequest{.file = MainProgramFile(),
                                    .arguments = RestartArguments(context),
                                    .show = true,
                                    .wait = false,
                                    .workingFolder = ProgramFolder()}) == 0;
}

} // namespace ovrs
