#pragma once

#include <QString>

#include <functional>
#include <optional>

// The configuration windows that the work console's menus open. Each area registers the window it builds
// under the menu item's object name ("N1", "N4", "N12", ...); the console enables the items that have one.
// The opener creates the window when needed and shows it modally; mode is "import" or "backup" for N18/N19.
using ConfigWindowOpener = std::function<void(const QString &mode)>;

void registerConfigWindow(const QString &menuItem, ConfigWindowOpener opener);
ConfigWindowOpener configWindowOpener(const QString &menuItem);

// The lock password check of the configuration lock (the lockPasswordMatches service): the console asks
// for the password, this tells whether it matches the stored form. Without the service nothing matches.
bool lockPasswordMatches(const QString &typed, const QString &stored);

// Asks for the lock password through the askLockPassword service; nullopt when the user cancelled or no
// asker is installed.
std::optional<QString> askForLockPassword();
