#pragma once

#include <QStringList>

// Automatic start: wanted by the setting (BaseSettings.isauto), or by a command-line argument whose first
// five characters are "/auto" in any case.
bool autoStartWanted(bool isauto, const QStringList &arguments);
