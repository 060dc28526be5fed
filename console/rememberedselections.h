#pragma once

#include <QSqlDatabase>

// Stores the editors' remembered items and the plan selection of the base settings (reccj, recmg, recpost,
// recplan, recplansel) in table base; errors are ignored.
void saveRememberedSelections(QSqlDatabase baseDb);
