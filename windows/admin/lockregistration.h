#pragma once

#include <QString>

// "确定" of the lock settings window ("锁定设置"), without the window: the two typed texts checked, the
// lock password stored in its current form or removed. Boxes go through Prompts.
namespace LockRegistration {

enum class Outcome
{
    TooLong,    // "密码不能超过15位": nothing stored
    Mismatch,   // "两次输入密码不一致": nothing stored
    SaveFailed, // "锁定密码保存失败": nothing stored, nothing changed in memory
    Stored,
    Removed
};

inline constexpr int MaxLength = 15;
// Whether a typed character may go into the password fields: digits, ASCII letters, "%" and "'".
bool isAcceptedCharacter(QChar c);

// Checks and stores; on Stored and Removed BaseSettings.lockpwd holds the new value (and Removed clears
// DataConfig.islock).
Outcome registerPassword(const QString &first, const QString &second);

} // namespace LockRegistration
