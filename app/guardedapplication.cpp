/*
 * Passes events on to Qt and hands an exception that escapes a handler to the main window, or to
 * standard error while there is no window.
 */
#include "app/guardedapplication.h"

#include "console/frm_work.h"

#include <cstdio>

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        if (TFrm_work *window = TFrm_work::instance())
            window->TryExcepts(error);
        else
            std::fprintf(stderr, "OV3base: %s\n", error.what());
    } catch (...) {
        if (TFrm_work *window = TFrm_work::instance())
            window->TryExcepts(QStringLiteral("unknown"), QString());
    }
    // The event then counts as not handled.
    return false;
}
