#pragma once

#include <QString>
#include <QStringList>

// Dotted versions ("3.0.13", "1.0.9.0") and whole version numbers ("3038"), as both programs compare them.

// Four parts split at "."; missing parts are "0", empty parts stay empty.
QStringList SplitVersion(const QString &version);

// 1 when a is newer than b, 0 when equal, -1 when older. When a part of either is not a number, the sign of a
// plain character comparison of the two whole texts.
int CompareVersion(const QString &a, const QString &b);
