#pragma once

#include "gui/ruleeditorframe.h"

// The work console's part in every rule editor: its pending-row grid is closed while the editor is open and
// reopened on the current plan's rows when the editor closes (through the console service, so the windows
// never include the console).
RuleEditorSpec withConsoleRows(RuleEditorSpec spec);
