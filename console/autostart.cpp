/*
 * Decides from a stored flag and the command line whether to start automatically.
 */
#include "console/autostart.h"

#include <algorithm>

bool autoStartWanted(bool isauto, const QStringList &arguments)
{
    if (isauto)
        return true;
    // "/AUTOrun" counts as well; "-auto" does not.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const QString &arg) { return arg.left(5).toLower() == QStringLiteral("/auto"); });
}
