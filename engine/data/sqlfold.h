#pragma once

#include <QSqlDatabase>

// SQLite's own lower() and LIKE fold only the letters A to Z. A search that folds case for every script
// ("Ä", "Ω", full-width Latin) calls ovlower(text) instead: the text lower-cased as QString::toLower does,
// NULL for NULL. The function belongs to one open connection; installing it again replaces it. False when
// the connection is not an open SQLite one.
bool InstallLowerFunction(const QSqlDatabase &db);
