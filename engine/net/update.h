#pragma once

#include <QString>

// Starts the updater ovrs of the program folder without waiting: mode 0 waits for this program to end and
// starts it again, 1 is an automatic update, 2 an interactive one.
void LaunchUpdater(int mode, const QString &updaterFile, const QString &programWord,
                   const QString &extraArgument);
