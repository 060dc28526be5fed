#pragma once

#include <functional>

// What the program adds to the parts its tests link as well: parts with heavy dependencies of their own
// (the login browser on Qt WebEngine), which only the executable links.
struct ProgramParts
{
    std::function<void()> beforeApplication{}; // before the application object exists
    std::function<void()> install{};           // once it exists, before the first window
    std::function<void()> uninstall{};         // after the event loop, while it still exists
};

// The entry of the main program: the start window and its checks, the main window and the event loop, and
// the restart through the updater afterwards. Returns the process's exit code.
int ProgramStart(int argc, char *argv[], const ProgramParts &parts = {});
