#include "console/configguard.h"

#include "console/configwindows.h"
#include "engine/data/settings.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "gui/dlg_inputmsg.h"
#include "run/runcontrol.h"

bool AskLockPassword()
{
    if (!DataConfig.islock)
        return true;
    const std::optional<QString> typed = askForLockPassword();
    if (!typed)
        return false;
    const bool matches = lockPasswordMatches(*typed, BaseSettings.lockpwd);
    // The input dialog leaves what was typed in its result; the password must not stay there.
    DialogResultText.clear();
    if (!matches) {
        prompts().warning(QStringLiteral("您输入的密码错误"));
        return false;
    }
    DataConfig.islock = false;
    return true;
}

GuardOutcome runConfigGuard(const std::function<void()> &open, GuardSteps steps)
{
    if (runState().ConfigWindowOpen)
        return GuardOutcome::AlreadyOpen;
    runState().ConfigWindowOpen = true;
    struct ClearOnExit
    {
        ~ClearOnExit() { runState().ConfigWindowOpen = false; }
    } clear;
    // A step that is queued or still unwinding uses the rules and plans an editor would change.
    if (steps.refuseWhileWorking && runControl().isBusy()) {
        prompts().information(WorkingMessage);
        return GuardOutcome::Working;
    }
    if (steps.askLockPassword && !AskLockPassword())
        return GuardOutcome::Locked;
    open();
    return GuardOutcome::Opened;
}
