#pragma once

#include <functional>

// The configuration lock: true at once when it is off; otherwise asks for the password, and a right one
// lifts the lock until it is switched on again. A wrong one shows "您输入的密码错误".
bool AskLockPassword();

enum class GuardOutcome
{
    AlreadyOpen, // another configuration window is open: nothing happens
    Working,     // a step is working, pending or running: refused with the working message
    Locked,      // the lock password was not given
    Opened
};
struct GuardSteps
{
    bool refuseWhileWorking = true;
    bool askLockPassword = true;
};
// The guard every configuration menu goes through; ConfigWindowOpen is set while open() runs and cleared
// on every way out, also when open() throws.
GuardOutcome runConfigGuard(const std::function<void()> &open, GuardSteps steps = {});
