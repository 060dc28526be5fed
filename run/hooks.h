#pragma once

#include <QString>

#include <functional>

// Steps of the run pipeline whose routines the program plugs in when it starts (app/), so the pipeline
// builds and is tested without them. A hook gives back its value together with whether the step did its
// work; a step never passes for work it did not do. A hook nobody connected is empty: a step that is
// switched on and finds its hook empty fails with a red line.
struct HookResult
{
    QString value;
    bool ok = false;
};

// Translates one value: mode (0 Google, 1 Youdao, 3 local simplified/traditional), source and target
// language, the text, the wait before every attempt in seconds, and the target site's code page.
using TranslateHook = std::function<HookResult(int mode, const QString &source, const QString &target,
                                               const QString &text, int delaySeconds, int codePage)>;
TranslateHook &translateHook();

// Arms the restart through the updater that the program performs once its event loop has ended; true when a
// restart was armed. Empty until the update check is connected: then no restart is ever armed and the
// program keeps running.
using RequestRestartHook = std::function<bool()>;
RequestRestartHook &requestRestartHook();
// The hook's answer; false (no restart armed) while it is empty.
bool restartArmedByHook();

// Checks the update server and starts the updater when a newer version is listed: mode (1 automatic, 2 by
// the user), the updater's extra argument and the program word. Empty until the update check is connected:
// then a check does nothing.
using CheckForUpdateHook =
    std::function<bool(int mode, const QString &extraArgument, const QString &programWord)>;
CheckForUpdateHook &checkForUpdateHook();
// The hook's answer; false, and nothing done, while it is empty.
bool checkForUpdateByHook(int mode, const QString &extraArgument, const QString &programWord);
