#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// Inserts one row with the given column values (NULL where a value is a null QVariant) and returns its
// id, or 0 when the insert failed. Column names are the test's own, values are bound.
int insertTestRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values);
