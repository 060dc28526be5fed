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
