/*
 * Passes window registration, window lookup and lock password questions on to the shared
 * services() object.
 */
#include "console/configwindows.h"

#include "engine/platform/services.h"

void registerConfigWindow(const QString &menuItem, ConfigWindowOpener opener)
{
    services().configWindows.insert(menuItem, std::move(opener));
}

ConfigWindowOpener configWindowOpener(const QString &menuItem)
{
    // An item without a window yields an empty opener, which callers must test before calling it.
    return services().configWindows.value(menuItem);
}

bool lockPasswordMatches(const QString &typed, const QString &stored)
{
    const auto &matches = services().lockPasswordMatches;
    return matches && matches(typed, stored);
}

std::optional<QString> askForLockPassword()
{
    const auto &ask = services().askLockPassword;
    return ask ? ask() : std::nullopt;
}
