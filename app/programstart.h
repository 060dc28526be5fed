#pragma once

// The entry of the main program: the start window and its checks, the main window and the event loop, and
// the restart through the updater afterwards. Returns the process's exit code.
int ProgramStart(int argc, char *argv[]);
