#include "console/configwindows.h"

#include <QHash>

namespace {
QHash<QString, ConfigWindowOpener> &openers()
{
    static QHash<QString, ConfigWindowOpener> map;
    return map;
}
LockPasswordMatcher &matcher()
{
    static LockPasswordMatcher m;
    return m;
}
LockPasswordAsker &asker()
{
    static LockPasswordAsker a;
    return a;
}
} // namespace

void registerConfigWindow(const QString &menuItem, ConfigWindowOpener opener)
{
    openers().insert(menuItem, std::move(opener));
}

ConfigWindowOpener configWindowOpener(const QString &menuItem)
{
    return openers().value(menuItem);
}

void registerLockPasswordMatcher(LockPasswordMatcher m)
{
    matcher() = std::move(m);
}

bool lockPasswordMatches(const QString &typed, const QString &stored)
{
    return matcher() && matcher()(typed, stored);
}

void registerLockPasswordAsker(LockPasswordAsker a)
{
    asker() = std::move(a);
}

std::optional<QString> askForLockPassword()
{
    return asker() ? asker()() : std::nullopt;
}
