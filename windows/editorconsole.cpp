/*
 * Adds two callbacks to an editor's spec; the console service is looked up when they run.
 */
#include "windows/editorconsole.h"

#include "run/consoleservice.h"

RuleEditorSpec withConsoleRows(RuleEditorSpec spec)
{
    spec.closePendingRows = [] { consoleService().closePendingRows(); };
    spec.reopenPendingRows = [](const QString &planId) { consoleService().reloadPendingRows(planId); };
    return spec;
}
