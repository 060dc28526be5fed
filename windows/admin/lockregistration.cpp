#include "windows/admin/lockregistration.h"

#include "engine/data/lockpassword.h"
#include "engine/data/settings.h"
#include "engine/platform/prompts.h"

namespace LockRegistration {

bool isAcceptedCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'%' ||
           c == u'\'';
}

Outcome registerPassword(const QString &first, const QString &second)
{
    const QString password = first.trimmed();
    if (password.size() > MaxLength) {
        prompts().information(QStringLiteral("密码不能超过15位"));
        return Outcome::TooLong;
    }
    if (password != second.trimmed()) {
        prompts().information(QStringLiteral("两次输入密码不一致"));
        return Outcome::Mismatch;
    }
    bool ok = false;
    const QString value = LockPasswordValue(password, &ok);
    // A failed save keeps the window open and the program as it was: an unsaved password must not lock
    // this run either, nor an unsaved removal unlock the next one.
    if (!ok || !StoreLockPassword(value)) {
        prompts().warning(QStringLiteral("锁定密码保存失败"));
        return Outcome::SaveFailed;
    }
    BaseSettings.lockpwd = value;
    if (value.isEmpty()) {
        DataConfig.islock = false;
        return Outcome::Removed;
    }
    return Outcome::Stored;
}

} // namespace LockRegistration
