#include "engine/net/update.h"

// The updater's command line and its start belong to the update check, which is not built yet; until then the
// restart after the event loop does nothing.
void LaunchUpdater(int mode, const QString &updaterFile, const QString &programWord,
                   const QString &extraArgument)
{
    Q_UNUSED(mode);
    Q_UNUSED(updaterFile);
    Q_UNUSED(programWord);
    Q_UNUSED(extraArgument);
}
